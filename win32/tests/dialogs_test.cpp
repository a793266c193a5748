// The name editor and the Add Exe Data dialog of corvatel-edit.exe, modal
// over the main window, driven from inside their own message loop with the
// messages a user's input gives.
#include <windows.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/format/versions.h"
#include "win32/tests/window_support.h"
#include "win32/text.h"

namespace corvatel::win32 {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using corvatel::test::PaddedToArchive;
using test::Named;
using test::Place;
using test::TextOf;
using test::WhenShown;

void SetText(HWND control, const std::wstring& text) {
    ::SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }

// A list's selection made as the user makes it: the list tells its window.
void Select(HWND window, HWND list, int row, bool combo) {
    ::SendMessageW(list, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    const auto id = static_cast<WORD>(::GetDlgCtrlID(list));
    // CBN_SELCHANGE and LBN_SELCHANGE are the one code.
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
}

// A key pressed on the control that has the focus, through the window's loop.
void Key(WPARAM key) {
    HWND focus = ::GetFocus();
    ::PostMessageW(focus, WM_KEYDOWN, key, 1);
    ::PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

std::vector<std::wstring> Items(HWND list, bool combo = false) {
    std::vector<std::wstring> items;
    const auto n = ::SendMessageW(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t text[256]{};
        ::SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

// The window's frame: its client size, its place, and a tool window's
// style (no minimise or maximise button, not in the task bar).
void ExpectToolWindow(HWND w, int width, int height, int x, int y) {
    RECT client{}, frame{};
    ::GetClientRect(w, &client);
    ::GetWindowRect(w, &frame);
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    EXPECT_EQ(frame.left, x);
    EXPECT_EQ(frame.top, y);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(w, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(w, GWL_EXSTYLE));
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
}

class NameEditorWindowTest : public test::NativeWindowTest {};

TEST_F(NameEditorWindowTest, FindsANameAndRenamesItForTheNextSave) {
    open(write("game.exe", PaddedToArchive(BuiltinGameExe(0))));
    int steps = 0;
    WhenShown(L"Mpq Filename Editor", [&](HWND w) {
        ++steps;
        ExpectToolWindow(w, 401, 190, 91, 157);
        EXPECT_TRUE(::IsWindowEnabled(main()) == FALSE);  // modal
        EXPECT_EQ(::GetFocus(), Named(w, "AddText"));
        // Each box after its label; the rename box waits for a row.
        EXPECT_EQ(::GetWindow(Named(w, "AddText"), GW_HWNDPREV), Named(w, "Label2"));
        EXPECT_EQ(::GetWindow(Named(w, "MpqList"), GW_HWNDPREV), Named(w, "Label1"));
        EXPECT_FALSE(::IsWindowEnabled(Named(w, "NameText")));
        EXPECT_EQ(test::PlaceOf(Named(w, "MpqList")), (Place{0, 56, 201, 134}));
        EXPECT_EQ(TextOf(Named(w, "Command2")), L"Load List");
        // Enter in the search box runs Add.
        SetText(Named(w, "AddText"), L"stardat.mpq");
        Key(VK_RETURN);
        WhenShown(L"Mpq Filename Editor", [&](HWND w2) {
            ++steps;
            HWND list = Named(w2, "MpqList");
            EXPECT_EQ(Items(list), std::vector<std::wstring>{L"Stardat.mpq"});
            Select(w2, list, 0, false);
            HWND name = Named(w2, "NameText");
            EXPECT_EQ(TextOf(name), L"Stardat.mpq");
            EXPECT_EQ(::SendMessageW(name, EM_GETLIMITTEXT, 0, 0), 11);
            SetText(name, L"Mydat.mpq");
            EXPECT_EQ(Items(list), std::vector<std::wstring>{L"Mydat.mpq"});
            // Esc closes the editor.
            ::SetFocus(name);
            Key(VK_ESCAPE);
        });
    });
    click("Command1");
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(::IsWindowEnabled(main()) != FALSE);
    choose("mnuFSave");
    EXPECT_SAME_BYTES(read("game.exe"),
                      PaddedToArchive(
                          BuiltinGameExe(0, {"\\patch_rt.mpq", "\\Broodat.mpq", "\\Mydat.mpq"})));
    // The fields show what the file now holds.
    EXPECT_EQ(TextOf(control("Text3")), L"\\Mydat.mpq");
    EXPECT_TRUE(questions.messages.empty());
}

TEST_F(NameEditorWindowTest, ANameNotFoundIsSaidAndListsAreCancelledWithNothingChanged) {
    open(write("game.exe", PaddedToArchive(BuiltinGameExe(0))));
    WhenShown(L"Mpq Filename Editor", [&](HWND w) {
        SetText(Named(w, "AddText"), L"nothing like it");
        Click(Named(w, "Command1"));
        EXPECT_TRUE(Items(Named(w, "MpqList")).empty());
        questions.chooseFile(std::nullopt);
        Click(Named(w, "Command2"));
        questions.chooseFile(std::nullopt);
        Click(Named(w, "Command3"));
        ::SendMessageW(w, WM_CLOSE, 0, 0);
    });
    click("Command1");
    ASSERT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(questions.messages[0].text, "Filename not found.");
    ASSERT_EQ(questions.dialogs.size(), 3u);  // Open, Load List, Save List
    EXPECT_EQ(questions.dialogs[1].state.Filter, "TBL Files (*.tbl)|*.tbl");
    EXPECT_FALSE(questions.dialogs[1].save);
    EXPECT_TRUE(questions.dialogs[2].save);
    EXPECT_TRUE(session.exe.FoundNames.empty() || session.exe.FoundNames[0].empty());
}

class AddVersionWindowTest : public test::NativeWindowTest {
protected:
    void SetUp() override {
        NativeWindowTest::SetUp();
        std::filesystem::create_directories(dir_ / "app");
    }
};

TEST_F(AddVersionWindowTest, LearnsAVersionOfTheKindAndTextChosen) {
    ExeBuilder exe(4000);
    exe.put(10, "Starcraft")
        .put(100, B("\\patch_rt.mpq\0\0\0"))
        .put(200, B("\\Broodat.mpq\0\0\0\0"))
        .put(300, B("StarEdit.exe\0\0\0"));
    const std::string learnt = write("new.exe", exe.bytes());
    const std::string current = write("game.exe", PaddedToArchive(BuiltinGameExe(0)));
    open(current);
    int steps = 0;
    WhenShown(L"Add Exe Data", [&](HWND w) {
        ++steps;
        ExpectToolWindow(w, 185, 81, 208, 195);
        EXPECT_EQ(::GetFocus(), Named(w, "cAdd"));
        HWND kinds = Named(w, "ExeType");
        EXPECT_EQ(Items(kinds, true),
                  (std::vector<std::wstring>{L"Starcraft", L"StarEdit", L"Starcraft (BW)",
                                             L"StarEdit (BW)"}));
        EXPECT_EQ(::SendMessageW(kinds, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(::SendMessageW(Named(w, "SVer"), EM_GETLIMITTEXT, 0, 0), 4);
        EXPECT_EQ(TextOf(Named(w, "cCancel")), L"&Cancel");
        EXPECT_EQ(::GetWindow(kinds, GW_HWNDPREV), Named(w, "Label1"));
        EXPECT_EQ(::GetWindow(Named(w, "SVer"), GW_HWNDPREV), Named(w, "Label2"));
        // Without a kind it says so and stays open.
        Click(Named(w, "cAdd"));
        EXPECT_TRUE(::IsWindowVisible(w));
        Select(w, kinds, 2, true);
        SetText(Named(w, "SVer"), L"1.07");
        // Enter answers the default button, Add.
        ::SetFocus(Named(w, "SVer"));
        Key(VK_RETURN);
    });
    questions.chooseFile(learnt);
    choose("mnuFAdd");
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(questions.messages[0].text, "Please select an Exe type.");
    ASSERT_EQ(EntryCount(session.table), 1);
    EXPECT_EQ(EntryLabel(session.table, 0), "Starcraft (BW) v1.07");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "app/ExeData.tbl"));
    // The file being edited stays the current one.
    EXPECT_EQ(window->form().fileDialog().FileName, current);
    EXPECT_EQ(TextOf(control("SVersion")), L"Starcraft (BW) v1.04");

    // Esc cancels; a known version is said to be known and shows no dialog.
    WhenShown(L"Add Exe Data", [&](HWND) { Key(VK_ESCAPE); });
    write("other.exe", ExeBuilder(4000).put(20, "Starcraft").bytes());
    questions.chooseFile(path("other.exe"));
    choose("mnuFAdd");
    EXPECT_EQ(EntryCount(session.table), 1);
    questions.chooseFile(current);
    choose("mnuFAdd");
    ASSERT_EQ(questions.messages.size(), 2u);
    EXPECT_EQ(questions.messages[1].text, "This version is already in the version list.");
}

}  // namespace
}  // namespace corvatel::win32
