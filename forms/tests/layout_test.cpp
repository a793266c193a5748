// The windows' controls as data: what a view draws before any command runs.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "forms/add_version_form.h"
#include "forms/main_form.h"
#include "forms/name_editor_form.h"

namespace corvatel::forms {
namespace {

// What a view needs to place and show one control. Properties that only some controls have, such
// as a length limit or a default button, are checked apart in each test.
struct Shape {
    const char* name;
    ControlKind kind;
    Rect rect;
    const char* text;
    bool visible;
};

// The sizes must agree first, so a control missing from the expected list is noticed as well. The
// ASSERT leaves only this function, and the calling test goes on with its other checks.
void ExpectShapes(const WindowLayout& w, const std::vector<Shape>& shapes) {
    ASSERT_EQ(w.controls.size(), shapes.size()) << w.name;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::string(w.name) + "." + s.name);
        // Looks the control up by name, so the list here need not follow the window's order; an
        // unknown name throws and ends the test.
        const Control& c = w.control(s.name);
        EXPECT_EQ(c.kind, s.kind);
        EXPECT_EQ(c.rect, s.rect);
        EXPECT_EQ(c.text, s.text);
        EXPECT_EQ(c.visible, s.visible);
        // The palette follows from the kind, so no shape states it: buttons keep the system's
        // colours, and every other kind is white on black.
        EXPECT_EQ(c.palette,
                  s.kind == ControlKind::Button ? Palette::System : Palette::WhiteOnBlack);
    }
}

// Every name in the focus order is a control, and each control once.
void ExpectTabOrderOfControls(const WindowLayout& w) {
    std::set<std::string> names;
    // insert reports false for a name already in the set, which is how a control defined twice is
    // found.
    for (const Control& c : w.controls) EXPECT_TRUE(names.insert(c.name).second) << c.name;
    for (const std::string& n : w.tabOrder) EXPECT_EQ(names.count(n), 1u) << n;
    // A window may leave its initial focus empty; only a name that is set has to be a control.
    if (!w.initialFocus.empty()) {
        EXPECT_EQ(names.count(w.initialFocus), 1u);
    }
}

TEST(LayoutTest, TheMainWindowBeforeAnyOpen) {
    const WindowLayout w = MainWindowLayout();
    EXPECT_EQ(w.name, "EXEEdit");
    EXPECT_EQ(w.caption, "Corvatel Edit");
    EXPECT_EQ(w.rect, (Rect{2010, 2475, 4920, 2280}));
    EXPECT_EQ(w.border, Border::FixedSingle);
    using K = ControlKind;
    // Before a file is open only SVersion is visible, and it is still empty. The fields, their
    // labels and the buttons exist but are hidden, so opening a file has to reveal them.
    ExpectShapes(w,
                 {
                     {"SVersion", K::Label, {120, 120, 3375, 255}, "", true},
                     {"Label1", K::Label, {120, 360, 1425, 195}, "First MPQ Searched", false},
                     {"Text1", K::TextBox, {120, 600, 1455, 285}, "", false},
                     {"Label2", K::Label, {120, 960, 1695, 195}, "Second MPQ Searched", false},
                     {"Text2", K::TextBox, {120, 1200, 1455, 285}, "", false},
                     {"Label3", K::Label, {120, 1560, 1500, 195}, "Third MPQ Searched", false},
                     {"Text3", K::TextBox, {120, 1800, 1455, 285}, "", false},
                     {"Label4", K::Label, {2040, 360, 705, 195}, "Install.exe", false},
                     {"Text4", K::TextBox, {2040, 600, 1455, 285}, "", false},
                     {"Label5", K::Label, {2040, 960, 540, 195}, "StarEdit", false},
                     {"Text5", K::TextBox, {2040, 1200, 1455, 285}, "", false},
                     {"Command1", K::Button, {1920, 1680, 1575, 375}, "Edit mpq filenames", false},
                     {"Label8", K::Label, {3600, 120, 1335, 495}, "Embedded MPQ Archive", false},
                     {"Command2", K::Button, {3600, 600, 1215, 375}, "Import", false},
                     {"Command3", K::Button, {3600, 1080, 1215, 375}, "Extract", false},
                     {"Command4", K::Button, {3600, 1560, 1215, 375}, "Remove", false},
                 });
    EXPECT_EQ(w.control("SVersion").align, Align::Centre);
    EXPECT_TRUE(w.control("Label1").autoSize);
    EXPECT_TRUE(w.control("Label8").wordWrap);
    // Every field box holds at most 16 characters and refuses dropped files at this stage, while
    // it is still hidden.
    for (std::string_view box : kFieldBoxes) {
        EXPECT_EQ(w.control(box).maxLength, 16) << box;
        EXPECT_FALSE(w.control(box).acceptsDrops) << box;
    }
    // The left column of boxes comes first, then the right one, then the buttons; labels take no
    // focus and are left out.
    EXPECT_EQ(w.tabOrder,
              (std::vector<std::string>{"Text1", "Text2", "Text3", "Text4", "Text5", "Command1",
                                        "Command2", "Command3", "Command4"}));
    ExpectTabOrderOfControls(w);

    // The menus: captions with their access keys, shortcuts and enabling.
    ASSERT_EQ(w.menus.size(), 2u);
    EXPECT_EQ(w.menus[0].caption, "&File");
    struct Item {
        const char* name;
        const char* caption;
        std::string shortcut;
        bool enabled;
    };
    // Save and Save As start disabled because there is no file to save. Open, Add EXE Data and
    // Exit need none and are enabled from the start. A separator is an entry with an empty caption
    // and no shortcut.
    const std::vector<Item> items{{"mnuFOpen", "&Open...", "Ctrl+O", true},
                                  {"mnuFSave", "&Save", "Ctrl+S", false},
                                  {"mnuFSaveAs", "Save &As...", "Ctrl+Shift+S", false},
                                  {"mnuFSep1", "", "", true},
                                  {"mnuFAdd", "Add &EXE Data...", "", true},
                                  {"mnuFSep2", "", "", true},
                                  {"mnuFExit", "E&xit", "Ctrl+Q", true}};
    // ASSERT, because the loop below indexes the window's items by the expected count.
    ASSERT_EQ(w.menus[0].items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& m = w.menus[0].items[i];
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(m.name, items[i].name);
        EXPECT_EQ(m.caption, items[i].caption);
        // Ties the two together: an entry is a separator exactly when its caption is empty.
        EXPECT_EQ(m.separator, m.caption.empty());
        EXPECT_EQ(m.shortcut.text(), items[i].shortcut);
        EXPECT_EQ(m.enabled, items[i].enabled);
    }
    EXPECT_EQ(w.menus[1].name, "mnuRun");
    EXPECT_EQ(w.menus[1].caption, "&Run EXE");
    // This menu has no items, so its caption is itself the command, and like Save it starts
    // disabled.
    EXPECT_TRUE(w.menus[1].items.empty());
    EXPECT_FALSE(w.menus[1].enabled);
}

TEST(LayoutTest, TheNameEditor) {
    const WindowLayout w = NameEditorLayout();
    EXPECT_EQ(w.caption, "Mpq Filename Editor");
    EXPECT_EQ(w.rect, (Rect{1365, 2355, 6015, 2850}));
    EXPECT_EQ(w.border, Border::FixedTool);
    EXPECT_TRUE(w.modal);
    using K = ControlKind;
    // The controls fill the window to its edges: NameText ends at 3120 + 2895 = 6015, the window's
    // width, and MpqList at 840 + 2010 = 2850, its height. A change to the window's size needs new
    // numbers here too.
    ExpectShapes(w, {
                        {"Label2", K::Label, {120, 0, 1455, 255}, "Filename", true},
                        {"AddText", K::TextBox, {0, 240, 3015, 285}, "", true},
                        {"Command1", K::Button, {3120, 240, 735, 255}, "Add", true},
                        {"Label1", K::Label, {120, 600, 1455, 255}, "Mpq Filenames", true},
                        {"MpqList", K::ListBox, {0, 840, 3015, 2010}, "", true},
                        {"NameText", K::TextBox, {3120, 840, 2895, 285}, "", true},
                        {"Command2", K::Button, {3120, 1200, 1215, 375}, "Load List", true},
                        {"Command3", K::Button, {3120, 1680, 1215, 375}, "Save List", true},
                    });
    // Pressing Enter in the window adds the name typed in AddText, which also has the initial
    // focus.
    EXPECT_TRUE(w.control("Command1").defaultButton);
    EXPECT_EQ(w.tabOrder, (std::vector<std::string>{"AddText", "Command1", "MpqList", "NameText",
                                                    "Command2", "Command3"}));
    EXPECT_EQ(w.initialFocus, "AddText");
    ExpectTabOrderOfControls(w);
}

TEST(LayoutTest, TheAddExeDataDialog) {
    const WindowLayout w = AddVersionLayout();
    EXPECT_EQ(w.caption, "Add Exe Data");
    EXPECT_EQ(w.rect, (Rect{3120, 2925, 2775, 1215}));
    EXPECT_EQ(w.border, Border::FixedTool);
    using K = ControlKind;
    // The right edges line up: cAdd ends at 1440 + 1212 = 2652 and SVer at 1920 + 732 = 2652.
    // Moving or resizing one means adjusting the other.
    ExpectShapes(w, {
                        {"cCancel", K::Button, {120, 120, 1212, 372}, "&Cancel", true},
                        {"cAdd", K::Button, {1440, 120, 1212, 372}, "&Add", true},
                        {"Label1", K::Label, {120, 600, 1212, 252}, "Exe Type", true},
                        {"Label2", K::Label, {1920, 600, 852, 252}, "Version", true},
                        {"ExeType", K::DropDownList, {120, 840, 1692, 288}, "", true},
                        {"SVer", K::TextBox, {1920, 840, 732, 288}, "", true},
                    });
    // Enter goes to cAdd and Escape to cCancel; neither key may share the other's button.
    EXPECT_TRUE(w.control("cAdd").defaultButton);
    EXPECT_FALSE(w.control("cAdd").cancelButton);
    EXPECT_TRUE(w.control("cCancel").cancelButton);
    // The order matters as well as the texts, because the form selects a kind by its index here: 0
    // is "Starcraft" and 2 is "Starcraft (BW)".
    EXPECT_EQ(w.control("ExeType").items,
              (std::vector<std::string>{"Starcraft", "StarEdit", "Starcraft (BW)",
                                        "StarEdit (BW)"}));
    // -1 means that nothing is selected, so the user has to pick a kind before an entry can be
    // added.
    EXPECT_EQ(w.control("ExeType").selected, -1);
    EXPECT_EQ(w.control("SVer").maxLength, 4);
    EXPECT_EQ(w.tabOrder, (std::vector<std::string>{"cAdd", "cCancel", "ExeType", "SVer"}));
    EXPECT_EQ(w.initialFocus, "cAdd");
    ExpectTabOrderOfControls(w);
}

// The letter after the '&' of a caption, in lower case; 0 without one ("&&"
// is a '&' shown).
char AccessKey(const std::string& caption) {
    // Written as i + 1 < size so that an empty caption does not wrap around below zero, and so
    // that a '&' at the very end, with no letter after it, is passed over.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Together with the loop's own step this skips both characters of "&&". In "R&&D
            // &Tools" the pair is at 1 and 2, the scan goes on at 3, and the '&' at 5 gives 't'.
            ++i;
            continue;
        }
        // tolower is undefined for negative values other than EOF, and a plain char may be
        // negative for a byte above 127, hence the cast.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

// Checks one level of a menu and then, by recursion, the items below each entry. The map is new
// for each call, so the same letter may serve in two different menus but not twice within one.
void ExpectUniqueKeys(const std::string& where, const std::vector<MenuItem>& items) {
    std::map<char, std::string> keys;
    for (const MenuItem& m : items) {
        if (m.separator) continue;
        const char key = AccessKey(m.caption);
        EXPECT_NE(key, 0) << where << ": " << m.caption << " has no access key";
        // emplace leaves an existing entry alone and returns it, so on a clash the message can
        // name both the new caption and the one that took the letter first.
        const auto [at, fresh] = keys.emplace(key, m.caption);
        EXPECT_TRUE(fresh) << where << ": " << m.caption << " and " << at->second << " share "
                           << key;
        ExpectUniqueKeys(m.name, m.items);
    }
}

// Alt and a letter reaches one item of a menu, or one control of a window.
TEST(LayoutTest, AccessKeysAreUniqueInEachMenuAndWindow) {
    for (const WindowLayout& w : {MainWindowLayout(), NameEditorLayout(), AddVersionLayout()}) {
        ExpectUniqueKeys(w.name, w.menus);
        // Controls and menu titles answer to Alt in the same window, so the titles are compared
        // with the controls' letters here, while ExpectUniqueKeys compares them with each other.
        std::map<char, std::string> keys;
        for (const Control& c : w.controls) {
            const char key = AccessKey(c.text);
            // Unlike a menu item, a control may do without an access key, as "Import" does.
            // Skipping these also keeps 0 out of the map, or two such controls would count as a
            // clash.
            if (key == 0) continue;
            const auto [at, fresh] = keys.emplace(key, c.name);
            EXPECT_TRUE(fresh) << w.name << ": " << c.name << " and " << at->second;
        }
        for (const MenuItem& m : w.menus) {
            const auto at = keys.find(AccessKey(m.caption));
            EXPECT_TRUE(at == keys.end()) << w.name << ": " << m.caption << " and " << at->second;
        }
    }
    EXPECT_EQ(AccessKey("Save &As..."), 'a');
    EXPECT_EQ(AccessKey("R&&D &Tools"), 't');
    EXPECT_EQ(AccessKey("Import"), 0);
}

// A screen reader names every control: a text box, list or drop-down by the
// label beside it, the others by their captions.
TEST(LayoutTest, EveryControlHasAnAccessibleName) {
    // Accessible names carry no '&': the button "&Add" is read as "Add". They also fill in where
    // the window shows no text: SVersion starts empty but reads "No file open", and NameText, with
    // no label of its own, reads "New name".
    const struct {
        WindowLayout layout;
        std::vector<std::pair<const char*, const char*>> named;  // control, its name
    } windows[] = {
        {MainWindowLayout(),
         {{"Text1", "First MPQ Searched"},
          {"Text2", "Second MPQ Searched"},
          {"Text3", "Third MPQ Searched"},
          {"Text4", "Install.exe"},
          {"Text5", "StarEdit"},
          {"SVersion", "No file open"},
          {"Command1", "Edit mpq filenames"}}},
        {NameEditorLayout(),
         {{"AddText", "Filename"}, {"MpqList", "Mpq Filenames"}, {"NameText", "New name"}}},
        {AddVersionLayout(),
         {{"ExeType", "Exe Type"}, {"SVer", "Version"}, {"cAdd", "Add"}, {"cCancel", "Cancel"}}},
    };
    for (const auto& w : windows) {
        // Every control must have some name, while only those listed are held to an exact text.
        for (const Control& c : w.layout.controls)
            EXPECT_FALSE(c.accessibleName.empty()) << w.layout.name << "." << c.name;
        for (const auto& [name, accessible] : w.named)
            EXPECT_EQ(w.layout.control(name).accessibleName, accessible)
                << w.layout.name << "." << name;
    }
}

// control and menuItem are for names that must exist and throw std::logic_error otherwise.
// findMenuItem is the lookup for a name that may be absent: it returns a null pointer, which the
// caller has to check.
TEST(LayoutTest, AnUnknownNameIsAFaultOfTheProgram) {
    const WindowLayout w = MainWindowLayout();
    EXPECT_THROW((void)w.control("Text6"), std::logic_error);
    EXPECT_THROW((void)w.menuItem("mnuFPrint"), std::logic_error);
    EXPECT_EQ(w.findMenuItem("mnuFPrint"), nullptr);
    EXPECT_EQ(w.findMenuItem("mnuFExit")->caption, "E&xit");
}

}  // namespace
}  // namespace corvatel::forms
