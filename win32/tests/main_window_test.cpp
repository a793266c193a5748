// The main window of corvatel-edit.exe as Windows draws it: its controls,
// places, captions, enabling, focus and tab order, its menus and keys, and
// its commands run through the menu and the buttons with scripted answers.
#include <windows.h>
// After windows.h, whose types they use.
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "core/format/string_table.h"
#include "forms/messages.h"
#include "win32/questions.h"
#include "win32/tests/window_support.h"
#include "win32/text.h"

namespace corvatel::win32 {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinEditorExe;
using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using corvatel::test::kGameArchiveAt;
using corvatel::test::PaddedToArchive;
using forms::Answer;
using test::Enabled;
using test::Place;
using test::PlaceOf;
using test::Pump;
using test::Shown;
using test::TextOf;

// The archive window_test.sh made with smpq: two files.
std::string RealArchive() {
    const char* path = std::getenv("CORVATEL_REAL_MPQ");
    EXPECT_TRUE(path) << "CORVATEL_REAL_MPQ names no archive (window_test.sh makes one)";
    // A function that returns a value cannot use ASSERT, so a missing variable is recorded as a
    // failure by EXPECT and the caller goes on with an empty string.
    if (!path) return {};
    auto bytes = io::ReadAll(path);
    EXPECT_TRUE(bytes.ok());
    return bytes ? *bytes : std::string();
}

// Adds nothing to its base: the window, the session, the scripted questions and helpers such as
// open, choose and click are not defined by this class.
class MainWindowTest : public test::NativeWindowTest {};

// The described places, in pixels at 96 DPI (twips / 15).
struct Described {
    const char* name;
    Place place;
};
// Each place is x, y, width, height in the client area. Text1's 8, 40, 97, 19 stand for 120, 600,
// 1455, 285 twips.
const Described kPlaces[] = {
    {"SVersion", {8, 8, 225, 17}},     {"Text1", {8, 40, 97, 19}},
    {"Text2", {8, 80, 97, 19}},        {"Text3", {8, 120, 97, 19}},
    {"Text4", {136, 40, 97, 19}},      {"Text5", {136, 80, 97, 19}},
    {"Command1", {128, 112, 105, 25}}, {"Label8", {240, 8, 89, 33}},
    {"Command2", {240, 40, 81, 25}},   {"Command3", {240, 72, 81, 25}},
    {"Command4", {240, 104, 81, 25}},
};
// The labels that take the size of their text keep their described place.
const Described kLabelPlaces[] = {
    {"Label1", {8, 24, 0, 0}},   {"Label2", {8, 64, 0, 0}},   {"Label3", {8, 104, 0, 0}},
    {"Label4", {136, 24, 0, 0}}, {"Label5", {136, 64, 0, 0}},
};

TEST_F(MainWindowTest, BeforeAnyFileOnlyTheVersionCaptionShowsAndSaveAndRunAreOff) {
    EXPECT_EQ(TextOf(main()), L"Corvatel Edit");
    RECT client{};
    ::GetClientRect(main(), &client);
    EXPECT_EQ(client.right, 328);
    EXPECT_EQ(client.bottom, 152);
    RECT frame{};
    ::GetWindowRect(main(), &frame);
    EXPECT_EQ(frame.left, 134);
    EXPECT_EQ(frame.top, 165);
    // The frame is checked by its style bits: a minimize box, but no maximize box and no sizing
    // border, so the user cannot change the client size checked above.
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(main(), GWL_STYLE));
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_NE(::SendMessageW(main(), WM_GETICON, ICON_BIG, 0), 0);

    EXPECT_TRUE(Shown(control("SVersion")));
    // The caption control is shown but still empty. Tests below use this empty text as the sign
    // that no file is open.
    EXPECT_EQ(TextOf(control("SVersion")), L"");
    for (const char* name :
         {"Label1", "Text1", "Text5", "Command1", "Label8", "Command2", "Command4"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Shown(control(name)));
    }
    openFileMenu();
    EXPECT_FALSE(menuEnabled("mnuFSave"));
    EXPECT_FALSE(menuEnabled("mnuFSaveAs"));
    EXPECT_TRUE(menuEnabled("mnuFOpen"));
    EXPECT_TRUE(menuEnabled("mnuFAdd"));
    EXPECT_FALSE(menuEnabled("mnuRun"));
    // The menus' captions and keys.
    HMENU file = ::GetSubMenu(::GetMenu(main()), 0);
    wchar_t caption[64];
    ::GetMenuStringW(::GetMenu(main()), 0, caption, 64, MF_BYPOSITION);
    EXPECT_STREQ(caption, L"&File");
    ::GetMenuStringW(::GetMenu(main()), 1, caption, 64, MF_BYPOSITION);
    EXPECT_STREQ(caption, L"&Run EXE");
    const wchar_t* items[] = {L"&Open...\tCtrl+O",
                              L"&Save\tCtrl+S",
                              L"Save &As...\tCtrl+Shift+S",
                              L"",
                              L"Add &EXE Data...",
                              L"",
                              L"E&xit\tCtrl+Q"};
    // Stops the test on another count, since the loop below pairs menu positions with the entries
    // of items one to one.
    ASSERT_EQ(::GetMenuItemCount(file), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // The buffer is emptied first, so that a separator cannot be compared against the caption
        // of the item before it. At index 3, text left from Save As would otherwise be able to
        // fail the check for an empty caption.
        caption[0] = L'\0';
        ::GetMenuStringW(file, static_cast<UINT>(i), caption, 64, MF_BYPOSITION);
        EXPECT_STREQ(caption, items[i]);
    }
}

// Opens a game and an editor file of both versions, with and without an archive. The editor flag
// decides the fourth label, the fifth box and the text limit; the archive flag decides which of
// the three archive buttons are enabled.
TEST_F(MainWindowTest, EachBuiltinVersionShowsItsFieldsInTheirPlacesAndTabOrder) {
    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* caption;
        bool editor;
        bool archive;
    } cases[] = {
        {"game v1.04 with an archive",
         ExeBuilder(0).put(1, BuiltinGameExe(0)).archiveAt(kGameArchiveAt, 5000).bytes(),
         L"Starcraft (BW) v1.04", false, true},
        {"game v1.05", BuiltinGameExe(1), L"Starcraft (BW) v1.05", false, false},
        {"editor v1.04", BuiltinEditorExe(0), L"StarEdit (BW) v1.04", true, false},
        {"editor v1.05 with an archive",
         ExeBuilder(0).put(1, BuiltinEditorExe(1)).archiveAt(kGameArchiveAt, 5000).bytes(),
         L"StarEdit (BW) v1.05", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(write("x.exe", c.bytes));
        EXPECT_EQ(TextOf(control("SVersion")), c.caption);
        // Hidden controls are measured too: in the two editor cases Text5 is expected to be
        // hidden, yet it must still stand at 136, 80.
        for (const auto& d : kPlaces) {
            SCOPED_TRACE(d.name);
            EXPECT_EQ(PlaceOf(control(d.name)), d.place);
        }
        for (const auto& d : kLabelPlaces) {
            SCOPED_TRACE(d.name);
            const Place p = PlaceOf(control(d.name));
            EXPECT_EQ(p.x, d.place.x);
            EXPECT_EQ(p.y, d.place.y);
            // The width follows from the text and the font, so it is not fixed here. A label that
            // was never sized to its text would show up as zero.
            EXPECT_GT(p.width, 0);
        }
        const std::pair<const char*, const wchar_t*> captions[] = {
            {"Label1", L"First MPQ Searched"},
            {"Label2", L"Second MPQ Searched"},
            {"Label3", L"Third MPQ Searched"},
            {"Label4", c.editor ? L"CHK file" : L"Install.exe"},
            {"Command1", L"Edit mpq filenames"},
            {"Label8", L"Embedded MPQ Archive"},
            {"Command2", L"Import"},
            {"Command3", L"Extract"},
            {"Command4", L"Remove"},
        };
        for (const auto& [name, text] : captions) {
            SCOPED_TRACE(name);
            EXPECT_EQ(TextOf(control(name)), text);
            EXPECT_TRUE(Shown(control(name)));
        }
        // Label5 and Text5 belong to game files alone, which is why Label5 is left out of the
        // captions above, where everything listed must be shown.
        EXPECT_EQ(Shown(control("Label5")), !c.editor);
        EXPECT_EQ(Shown(control("Text5")), !c.editor);
        EXPECT_EQ(::SendMessageW(control("Text1"), EM_GETLIMITTEXT, 0, 0), 16);
        // The fourth box holds a different field in each kind of file: Install.exe with at most 16
        // characters in a game, the CHK file with at most 24 in an editor.
        EXPECT_EQ(::SendMessageW(control("Text4"), EM_GETLIMITTEXT, 0, 0), c.editor ? 24 : 16);
        EXPECT_EQ(TextOf(control("Text3")), L"\\Stardat.mpq");
        EXPECT_EQ(Enabled(control("Command2")), !c.archive);
        EXPECT_EQ(Enabled(control("Command3")), c.archive);
        EXPECT_EQ(Enabled(control("Command4")), c.archive);

        // Text1 has the focus; Tab goes through the boxes and the buttons,
        // passing over what is hidden or disabled.
        EXPECT_EQ(::GetFocus(), control("Text1"));
        // The expected round is built from the two flags. A game with an archive has eight stops,
        // Text1 to Text5, Command1, Command3 and Command4; an editor without one has six, Text1 to
        // Text4, Command1 and Command2.
        std::vector<std::string> order{"Text1", "Text2", "Text3", "Text4"};
        if (!c.editor) order.push_back("Text5");
        order.push_back("Command1");
        if (c.archive) {
            order.push_back("Command3");
            order.push_back("Command4");
        } else {
            order.push_back("Command2");
        }
        HWND at = control("Text1");
        // Runs one step past the last stop to check that Tab wraps round. With eight stops, i = 8
        // gives order[0], so the step after Command4 must lead back to Text1.
        for (std::size_t i = 1; i <= order.size(); ++i) {
            at = ::GetNextDlgTabItem(main(), at, FALSE);
            EXPECT_EQ(at, control(order[i % order.size()])) << "after " << order[i - 1];
        }
        openFileMenu();
        EXPECT_TRUE(menuEnabled("mnuFSave"));
        EXPECT_TRUE(menuEnabled("mnuFSaveAs"));
        EXPECT_TRUE(menuEnabled("mnuRun"));
    }
}

TEST_F(MainWindowTest, TheWindowScalesWithTheMonitorsDpi) {
    open(write("x.exe", BuiltinGameExe(0)));
    // 144 DPI is 1.5 times 96, so the client area of 328 by 152 becomes 492 by 228. The layout is
    // called directly, which needs no monitor of that DPI.
    window->window().layOut(144);
    RECT client{};
    ::GetClientRect(main(), &client);
    EXPECT_EQ(client.right, 492);
    EXPECT_EQ(client.bottom, 228);
    // 1.5 pixels a twip-pixel, to the nearest pixel.
    EXPECT_EQ(PlaceOf(control("Text1")), (Place{12, 60, 146, 29}));
    // Halves go up: the width 105 becomes 157.5 and then 158, the height 25 becomes 37.5 and then
    // 38. The same rule makes Text1's 97 by 19 into 146 by 29 above.
    EXPECT_EQ(PlaceOf(control("Command1")), (Place{192, 168, 158, 38}));
    // Going back must give the described numbers exactly, so the rounding done at 144 DPI may not
    // stay behind in the places.
    window->window().layOut(96);
    EXPECT_EQ(PlaceOf(control("Text1")), (Place{8, 40, 97, 19}));
}

TEST_F(MainWindowTest, AFieldTypedAndSavedThroughTheMenuIsWrittenPadded) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    open(game);
    type("Text1", L"\\caf\u00e9.mpq");
    choose("mnuFSave");
    // The accented letter U+00E9 must be written as the single byte E9, not as its two bytes in
    // UTF-8. The whole file is compared, so a change outside the field fails as well.
    EXPECT_SAME_BYTES(read("StarCraft.exe"), BuiltinGameExe(0, {B("\\caf\xe9.mpq")}));
    EXPECT_TRUE(questions.messages.empty());
}

TEST_F(MainWindowTest, ACharacterNoByteHoldsIsNotTaken) {
    open(write("StarCraft.exe", BuiltinGameExe(0)));
    // U+20AC and U+0401 lie above FF and must be dropped, while the six characters around them
    // stay in order. The euro sign has a byte in Windows code page 1252, but these fields do not
    // take it.
    type("Text1", L"\\\u20ACx\u0401.mpq");
    EXPECT_EQ(TextOf(control("Text1")), L"\\x.mpq");
    choose("mnuFSave");
    EXPECT_SAME_BYTES(read("StarCraft.exe"), BuiltinGameExe(0, {"\\x.mpq"}));
}

TEST_F(MainWindowTest, SaveAsWithAndWithoutTheArchive) {
    const std::string archive = RealArchive();
    const std::string game = PaddedToArchive(BuiltinGameExe(0)) + archive;
    struct Case {
        const char* name;
        Answer answer;
        // The whole content expected in the copy. Without the archive the file still keeps its
        // padding up to the place where an archive would begin.
        std::string copy;
    } cases[] = {
        {"with", Answer::Yes, game},
        {"without", Answer::No, PaddedToArchive(BuiltinGameExe(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written and opened afresh for each answer, because after the first Save As the copy is
        // the current file and no longer game.exe.
        open(write("game.exe", game));
        const std::string copy = path(std::string("copy ") + c.name + ".exe");
        questions.chooseFile(copy);
        questions.answer(c.answer);
        choose("mnuFSaveAs");
        EXPECT_SAME_BYTES(read(std::string("copy ") + c.name + ".exe"), c.copy);
        EXPECT_SAME_BYTES(read("game.exe"), game);
        // Must stop the test here, as back() on an empty list is undefined.
        ASSERT_FALSE(questions.messages.empty());
        EXPECT_EQ(questions.messages.back().text,
                  "Do you want to save the MPQ archive into the new exe?");
        // The copy is the file shown from now on.
        EXPECT_EQ(window->form().fileDialog().FileName, copy);
        // Emptied so that the next round sees its own question. Otherwise the one left from this
        // round would satisfy the checks even if nothing was asked.
        questions.messages.clear();
    }
}

// Goes through one file's whole cycle: import adds the archive, extract copies it out unchanged,
// remove restores the first content. The steps depend on each other, since the archive buttons are
// enabled or disabled by the step before.
TEST_F(MainWindowTest, ImportExtractAndRemoveARealArchive) {
    const std::string archive = RealArchive();
    // Already padded to the place of the archive, so the import has nothing to fill and the
    // expected result is simply this content followed by the archive.
    const std::string plain = PaddedToArchive(BuiltinGameExe(0));
    write("maps.mpq", archive);
    open(write("game.exe", plain));

    questions.chooseFile(path("maps.mpq"));
    click("Command2");
    EXPECT_SAME_BYTES(read("game.exe"), plain + archive);
    ASSERT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(questions.messages[0].text, "\"" + path("maps.mpq") + "\" was imported into \"" +
                                              path("game.exe") + "\" successfully.");
    EXPECT_FALSE(Enabled(control("Command2")));
    EXPECT_TRUE(Enabled(control("Command3")));
    EXPECT_TRUE(Enabled(control("Command4")));
    // The current file is put back in the dialog after it chose the archive.
    EXPECT_EQ(window->form().fileDialog().FileName, path("game.exe"));

    questions.chooseFile(path("out.mpq"));
    click("Command3");
    EXPECT_SAME_BYTES(read("out.mpq"), archive);

    // No keeps it; Yes cuts it off.
    questions.answer(Answer::No);
    click("Command4");
    EXPECT_SAME_BYTES(read("game.exe"), plain + archive);
    // Two messages in all, the import's report and this question, so the extraction in between
    // must have said nothing.
    ASSERT_EQ(questions.messages.size(), 2u);
    EXPECT_EQ(questions.messages[1].buttons, forms::Buttons::YesNo);
    // No is the default button, so a stray Return does not cut the archive off.
    EXPECT_EQ(questions.messages[1].defaultButton, Answer::No);
    questions.answer(Answer::Yes);
    click("Command4");
    EXPECT_SAME_BYTES(read("game.exe"), plain);
    EXPECT_TRUE(Enabled(control("Command2")));
    EXPECT_FALSE(Enabled(control("Command3")));
}

TEST_F(MainWindowTest, ACancelledDialogChangesNothing) {
    // The file carries an archive because Extract is enabled only with one. Import needs the
    // opposite and so has its own file after the loop.
    const std::string game =
        PaddedToArchive(BuiltinGameExe(0)) + ExeBuilder(0).archiveAt(0, 3000).bytes();
    write("maps.mpq", ExeBuilder(0).archiveAt(0, 2000).bytes());
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"Open", [&] { choose("mnuFOpen"); }},
        {"Save As", [&] { choose("mnuFSaveAs"); }},
        {"Add EXE Data", [&] { choose("mnuFAdd"); }},
        {"Extract", [&] { click("Command3"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(write("game.exe", game));
        // Both are copies taken after the file was opened and before the command, so they can be
        // compared with the live state afterwards.
        const CurrentExe before = session.exe;
        const forms::FileDialog dialog = window->form().fileDialog();
        // Having no file name stands for the user pressing Cancel in the next dialog.
        questions.chooseFile(std::nullopt);
        c.run();
        EXPECT_TRUE(session.exe == before);
        // The commands share one dialog state, so a cancelled one must put back the file name and
        // settings it changed for its own use.
        EXPECT_TRUE(window->form().fileDialog() == dialog);
        EXPECT_SAME_BYTES(read("game.exe"), game);
        // A cancel is not an error and gives no message. For Save As it also means that the
        // question about the archive is not asked once the dialog was cancelled.
        EXPECT_TRUE(questions.messages.empty());
        EXPECT_EQ(TextOf(control("SVersion")), L"Starcraft (BW) v1.04");
    }
    // Import, on a file without an archive.
    open(write("plain.exe", PaddedToArchive(BuiltinGameExe(0))));
    questions.chooseFile(std::nullopt);
    click("Command2");
    EXPECT_SAME_BYTES(read("plain.exe"), PaddedToArchive(BuiltinGameExe(0)));
    EXPECT_TRUE(questions.messages.empty());
}

TEST_F(MainWindowTest, TheDialogsAreAskedWithTheirFiltersAndFlags) {
    const std::string game = write("game.exe", PaddedToArchive(BuiltinGameExe(0)));
    open(game);
    questions.chooseFile(std::nullopt);
    choose("mnuFSaveAs");
    // The helper open goes through the Open dialog itself, so its request is the first on record
    // and that of Save As the second.
    ASSERT_EQ(questions.dialogs.size(), 2u);
    const forms::FileDialog& opened = questions.dialogs[0].state;
    const forms::FileDialog& saved = questions.dialogs[1].state;
    EXPECT_FALSE(questions.dialogs[0].save);
    EXPECT_TRUE(questions.dialogs[1].save);
    EXPECT_EQ(saved.FileName, game);  // the current file proposed
    // A filter is a list of pairs with a null after each string and one more at the end. The
    // length 55 is given because a plain literal would end at the first null; it counts all five
    // nulls. A changed filter needs a new count.
    EXPECT_EQ(FilterText(opened.Filter),
              std::wstring(L"StarCraft.exe; StarEdit.exe\0*.exe\0All Files (*.*)\0*.*\0\0", 55));
    EXPECT_EQ(opened.suffix(), "exe");
    // What the common dialogs are told: an open dialog takes an existing
    // file only, a save dialog asks before overwriting, neither shows the
    // read-only check box.
    const DWORD open = OpenFlags(opened.Flags);
    const DWORD save = SaveFlags(saved.Flags);
    EXPECT_TRUE(open & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(open & OFN_HIDEREADONLY);
    EXPECT_FALSE(open & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(save & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(save & OFN_HIDEREADONLY);
    EXPECT_FALSE(save & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(open & OFN_NOCHANGEDIR);
    EXPECT_TRUE(save & OFN_NOCHANGEDIR);
}

TEST_F(MainWindowTest, MessageBoxesHaveTheDescribedButtonsIconsAndDefault) {
    struct Case {
        const char* name;
        forms::Message message;
        // MB_OK and MB_DEFBUTTON1 are zero, so a bare MB_OK also demands that there is no icon and
        // that the first button is the default.
        UINT style;
    } cases[] = {
        {"known", forms::messages::VersionKnown(), MB_OK},
        {"no type", forms::messages::SelectExeType(), MB_OK},
        {"not found", forms::messages::FilenameNotFound(), MB_OK},
        {"no archive", forms::messages::NoArchive(), MB_OK},
        {"imported", forms::messages::Imported("a", "b"), MB_OK},
        {"access", forms::messages::AccessError(), MB_OK},
        {"disk full", forms::messages::DiskFull(), MB_OK},
        {"remove", forms::messages::ConfirmRemove(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2},
        {"save archive", forms::messages::SaveArchiveIntoNewExe(), MB_YESNO | MB_ICONQUESTION},
        {"pad", forms::messages::PadForArchive("x", 1000, 1024), MB_YESNO | MB_ICONQUESTION},
        {"save changes", forms::messages::SaveChanges("x"), MB_YESNOCANCEL | MB_ICONQUESTION},
        {"save changes, Cancel first",
         {"?", forms::Buttons::YesNoCancel, forms::Icon::None, Answer::Cancel},
         MB_YESNOCANCEL | MB_DEFBUTTON3},
    };
    // Limits the comparison to buttons, icon and default button. Other bits of the style, such as
    // those for modality, are free to differ.
    constexpr UINT kShown = MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageStyle(c.message) & kShown, c.style);
    }
}

TEST_F(MainWindowTest, TheMenusKeysRunTheirCommands) {
    const std::string game = write("game.exe", PaddedToArchive(BuiltinGameExe(0)));
    open(game);
    BYTE keys[256]{};
    // Presses a key without a real keyboard. TranslateAcceleratorW takes the key from the message
    // but Ctrl and Shift from the thread's keyboard state, so that state is set first. Returns
    // whether the accelerator table had an entry for the combination.
    auto press = [&](bool shift, char key) {
        keys[VK_CONTROL] = 0x80;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        MSG m{control("Text1"), WM_KEYDOWN, static_cast<WPARAM>(key), 1, 0, {}};
        const bool done = ::TranslateAcceleratorW(main(), window->window().accelerators(), &m) != 0;
        // The keys are released again before messages are pumped, so that text typed later in the
        // test does not meet a held Ctrl or Shift.
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        Pump();
        return done;
    };
    questions.chooseFile(std::nullopt);
    EXPECT_TRUE(press(false, 'O'));
    // One dialog came from opening the file at the start, the second from Ctrl+O.
    ASSERT_EQ(questions.dialogs.size(), 2u);
    EXPECT_FALSE(questions.dialogs[1].save);
    questions.chooseFile(std::nullopt);
    EXPECT_TRUE(press(true, 'S'));
    ASSERT_EQ(questions.dialogs.size(), 3u);
    EXPECT_TRUE(questions.dialogs[2].save);
    type("Text2", L"\\k.mpq");
    EXPECT_TRUE(press(false, 'S'));
    // The list fills the fields from the first on, so the unchanged text of Text1 has to be
    // repeated to reach the second.
    EXPECT_SAME_BYTES(read("game.exe"),
                      PaddedToArchive(BuiltinGameExe(0, {"\\patch_rt.mpq", "\\k.mpq"})));
    // The edit was saved just before, so the window can close without asking about changes.
    EXPECT_TRUE(press(false, 'Q'));
    EXPECT_FALSE(::IsWindow(main()));
}

// A shell drop of the given files on the window.
void Drop(HWND window, const std::vector<std::wstring>& files) {
    // The names lie one after another, each ended by a null, with one more null after the last:
    // two files a and b give a, null, b, null, null.
    std::wstring names;
    for (const std::wstring& f : files) names += f + L'\0';
    names += L'\0';
    // GHND gives movable memory filled with zeros, so the drop point and the other fields not set
    // below are zero. The block is not freed here: by the shell's convention the window that
    // receives WM_DROPFILES releases it with DragFinish.
    HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    // The offset of the names from the start of the block. It must agree with the copy below,
    // which writes right behind the structure.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(drop + 1));
    ::GlobalUnlock(memory);
    ::SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    Pump();
}

TEST_F(MainWindowTest, OneDroppedFileOpensAndSeveralDoNot) {
    const std::string game = write("\u661f\u9645 game.exe", BuiltinGameExe(0));
    const std::string editor = write("editor.exe", BuiltinEditorExe(0));
    // The drop of two files comes first, while nothing is open, so that an empty caption proves
    // neither was taken.
    Drop(main(), {FromUtf8(game), FromUtf8(editor)});
    EXPECT_EQ(TextOf(control("SVersion")), L"");
    Drop(main(), {FromUtf8(game)});
    EXPECT_EQ(TextOf(control("SVersion")), L"Starcraft (BW) v1.04");
    EXPECT_EQ(window->form().fileDialog().FileName, game);
    // The folder must be ignored without a message, and the file dropped before it stays the
    // current one.
    Drop(main(), {FromUtf8(path(""))});  // a folder
    EXPECT_EQ(window->form().fileDialog().FileName, game);
    EXPECT_TRUE(questions.messages.empty());
}

TEST_F(MainWindowTest, TooltipsNameTheFileAndSumUpTheArchiveHeader) {
    const std::string archive = RealArchive();
    const std::string game = write("game.exe", PaddedToArchive(BuiltinGameExe(0)) + archive);
    open(game);
    HWND tips = window->window().toolTips();
    // Asks for a tip's text as the tooltip control does just before it shows one, with the
    // control's window handle as the id. No mouse is needed. The text is copied at once into a
    // string of its own, as the pointer belongs to the window that answered.
    auto tip = [&](std::string_view name) {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = tips;
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(control(name));
        info.hdr.code = TTN_GETDISPINFOW;
        ::SendMessageW(main(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return std::wstring(info.lpszText ? info.lpszText : L"");
    };
    EXPECT_EQ(tip("SVersion"), FromUtf8(game));
    // The first request must answer at once with a placeholder, and the summary replaces it later.
    // That is why the loop below asks again.
    EXPECT_EQ(tip("Label8"), L"Reading the archive...");
    std::wstring summary;
    // Waits at most 200 times 20 ms, about 4 seconds, and handles the window's messages in
    // between. If the summary never comes, the comparison below fails and shows the placeholder.
    for (int i = 0; i < 200 && (summary = tip("Label8")) == L"Reading the archive..."; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Pump();
    }
    // Windows has no archive library: the header, and why the files are not listed.
    EXPECT_EQ(summary, std::to_wstring(archive.size()) +
                           L" bytes, format 0; this build of corvatel has no archive library, "
                           L"so the files inside the archive cannot be listed");
}

TEST_F(MainWindowTest, RunExeOnAFileThatCannotStartSaysSo) {
    const std::string game = write("game.exe", BuiltinGameExe(0));
    open(game);
    choose("mnuRun");
    ASSERT_EQ(questions.messages.size(), 1u);
    // With the system's reason on the next line.
    const std::string said = questions.messages[0].text;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the given text.
    EXPECT_EQ(said.rfind("\"" + game + "\" could not be started.\r\n", 0), 0u) << said;
    EXPECT_GT(said.size(), game.size() + 25);
    // It stays on once a file was opened.
    EXPECT_TRUE(menuEnabled("mnuRun"));
}

TEST_F(MainWindowTest, TheFileNamedAtStartOpensInTheWindow) {
    const std::string game = write("game.exe", BuiltinGameExe(1));
    // Starts over with an empty session, opens the file into it and only then makes the window.
    // The window must therefore show the file from the beginning, without an Open command.
    session = Session();
    (void)Startup(session, path("app"), game);
    makeWindow();
    EXPECT_EQ(TextOf(control("SVersion")), L"Starcraft (BW) v1.05");
    EXPECT_EQ(::GetFocus(), control("Text1"));
}

// A screen reader names a box, a list or a drop-down list by the label in
// front of it among the window's children; the labels take no focus.
TEST_F(MainWindowTest, EachBoxHasItsLabelInFrontOfIt) {
    open(write("x.exe", BuiltinGameExe(0)));
    for (int i = 1; i <= 5; ++i) {
        const std::string box = "Text" + std::to_string(i);
        SCOPED_TRACE(box);
        // The sibling just before the box in the window's order of children. A control created or
        // moved in between would take the label's place here.
        HWND label = ::GetWindow(control(box), GW_HWNDPREV);
        EXPECT_EQ(label, control("Label" + std::to_string(i)));
        EXPECT_EQ(TextOf(label), FromBytes(window->form().layout().control(box).accessibleName));
        EXPECT_FALSE(::GetWindowLongPtrW(label, GWL_STYLE) & WS_TABSTOP);
    }
}

TEST_F(MainWindowTest, LabelsAndBoxesAreWhiteOnBlackAndButtonsKeepTheSystemsColours) {
    open(write("x.exe", BuiltinGameExe(0)));
    HDC dc = ::CreateCompatibleDC(nullptr);
    struct Case {
        const char* name;
        UINT message;
        bool black;
    } cases[] = {
        {"SVersion", WM_CTLCOLORSTATIC, true}, {"Label1", WM_CTLCOLORSTATIC, true},
        {"Label8", WM_CTLCOLORSTATIC, true},   {"Text1", WM_CTLCOLOREDIT, true},
        {"Command2", WM_CTLCOLORBTN, false},
    };
    // Plays the part of a control about to be painted: the window gets a device context and sets
    // its colours there. The odd colours set beforehand differ from white and black, so a window
    // that sets nothing cannot pass for a dark one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetTextColor(dc, RGB(1, 2, 3));
        ::SetBkColor(dc, RGB(4, 5, 6));
        ::SendMessageW(main(), c.message, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(control(c.name)));
        if (c.black) {
            EXPECT_EQ(::GetTextColor(dc), RGB(255, 255, 255));
            EXPECT_EQ(::GetBkColor(dc), RGB(0, 0, 0));
        } else {
            // For a button it is enough that the text was not made white, as the remaining colours
            // are the system's choice.
            EXPECT_NE(::GetTextColor(dc), RGB(255, 255, 255));
        }
    }
    ::DeleteDC(dc);
}

TEST_F(MainWindowTest, ClosingWithWorkNotSavedAsksFirst) {
    const std::string game = write("game.exe", BuiltinGameExe(0));
    open(game);
    type("Text1", L"\\changed.mpq");
    // Cancel must keep the window open with the edit still unsaved, so that the second close below
    // has the same question to ask.
    questions.answer(Answer::Cancel);
    ::SendMessageW(main(), WM_CLOSE, 0, 0);
    Pump();
    // The rest of the test closes this window again, so it cannot go on without it.
    ASSERT_TRUE(::IsWindow(main()));
    ASSERT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(questions.messages[0].text, "Save changes to \"" + game + "\"?");
    EXPECT_EQ(questions.messages[0].buttons, forms::Buttons::YesNoCancel);
    questions.answer(Answer::No);
    ::SendMessageW(main(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(::IsWindow(main()));
    // After No the window is gone and the file still has its first content: the typed text was
    // dropped, not written.
    EXPECT_SAME_BYTES(read("game.exe"), BuiltinGameExe(0));
}

// Paths past the old limit of 260 characters, named beyond the code page.
TEST_F(MainWindowTest, AFileUnderALongPathOpensAndSaves) {
    // The path grows by folders of 40 letters until it has 300 bytes or more. Several short names
    // are needed because a single folder name may not exceed 255 characters.
    std::string folder = "\u661f\u9645";
    while (path(folder).size() < 300) folder += "\\" + std::string(40, 'd');
    std::filesystem::create_directories(corvatel::test::FsPath(path(folder)));
    const std::string game = write(folder + "\\StarCraft.exe", BuiltinGameExe(1));
    // Guards the premise of the test. The size is in UTF-8 bytes, where the folder's first two
    // characters count six instead of two, and the 300 leave room for that difference.
    ASSERT_GT(game.size(), std::size_t{MAX_PATH});
    open(game);
    EXPECT_EQ(TextOf(control("SVersion")), L"Starcraft (BW) v1.05");
    type("Text3", L"\\far.mpq");
    choose("mnuFSave");
    EXPECT_SAME_BYTES(read(folder + "\\StarCraft.exe"),
                      BuiltinGameExe(1, {"\\patch_rt.mpq", "\\Broodat.mpq", "\\far.mpq"}));
    // Reports the text of each message as a failure of its own, so that a failed open or save
    // tells its reason.
    for (const auto& m : questions.messages) ADD_FAILURE() << m.text;
}

}  // namespace
}  // namespace corvatel::win32
