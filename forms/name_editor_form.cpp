/*
 * Runs the name editor window between its view and the core's NameEditor. The view reports what
 * the user does; the form passes it to the editor, writes the outcome into layout_ and has the
 * view refresh. The constructor reads the file, open() then tells whether the window may be shown,
 * and close() hands the renamed names back once. Row numbers of MpqList are also item numbers of
 * the editor, so the two lists have to stay in step.
 */
#include "forms/name_editor_form.h"

#include <algorithm>
#include <climits>

#include "core/format/byte_text.h"
#include "forms/guard.h"
#include "forms/messages.h"

namespace corvatel::forms {
namespace {

// Clamped before the cast: a length above INT_MAX would not fit the int that a control's maxLength
// takes.
int MaxLength(std::size_t length) {
    return static_cast<int>(std::min<std::size_t>(length, INT_MAX));
}

}  // namespace

WindowLayout NameEditorLayout() {
    WindowLayout w;
    w.name = "Mpq";
    w.caption = "Mpq Filename Editor";
    w.rect = {1365, 2355, 6015, 2850};
    w.border = Border::FixedTool;
    w.modal = true;
    auto make = [](const char* name, ControlKind kind, const char* caption, Rect rect) {
        return MakeControl(name, kind, rect, caption);
    };
    // Made ahead of the list because defaultButton has to be set on it first.
    Control add = make("Command1", ControlKind::Button, "Add", {3120, 240, 735, 255});
    add.defaultButton = true;
    w.controls = {
        make("Label2", ControlKind::Label, "Filename", {120, 0, 1455, 255}),
        make("AddText", ControlKind::TextBox, "", {0, 240, 3015, 285}),
        add,
        make("Label1", ControlKind::Label, "Mpq Filenames", {120, 600, 1455, 255}),
        make("MpqList", ControlKind::ListBox, "", {0, 840, 3015, 2010}),
        make("NameText", ControlKind::TextBox, "", {3120, 840, 2895, 285}),
        make("Command2", ControlKind::Button, "Load List", {3120, 1200, 1215, 375}),
        make("Command3", ControlKind::Button, "Save List", {3120, 1680, 1215, 375}),
    };
    // Controls are looked up by name from here on, so this must follow the filling of w.controls.
    // The boxes and the list have no caption, hence a spoken name for each.
    w.control("AddText").accessibleName = "Filename";
    w.control("MpqList").accessibleName = "Mpq Filenames";
    w.control("NameText").accessibleName = "New name";
    // Typing in the rename box goes to the selected row: none is at first.
    w.control("NameText").enabled = false;
    w.tabOrder = {"AddText", "Command1", "MpqList", "NameText", "Command2", "Command3"};
    w.initialFocus = "AddText";
    return w;
}

// Leaves either editor_ or readError_ set, never both; open() relies on this when it reads the
// error. layout_ is already built by its member initialiser, so fillList can work on it here.
NameEditorForm::NameEditorForm(Session& session, UserQuestions& questions, FormView& view)
    : session_(session), questions_(questions), view_(view) {
    CD.DefaultExt = "*.tbl";
    CD.Filter = "TBL Files (*.tbl)|*.tbl";
    auto editor = NameEditor::open(session_);
    if (editor) {
        editor_.emplace(std::move(*editor));
        fillList();
    } else {
        readError_ = editor.error();
    }
}

bool NameEditorForm::open() {
    if (editor_) return true;
    // Without the file's text nothing can be searched; the names found so far
    // stay as they are and are still written at Save.
    const Error& e = *readError_;
    RunGuarded(questions_, [&] {
        // An error that names no file is reported against the session's current one.
        questions_.queryMessage(messages::CannotRead(e.path.empty() ? session_.exe.file : e.path,
                                                     messages::ReasonText(e)));
    });
    return false;
}

void NameEditorForm::close() {
    if (!editor_ || closed_) return;
    // Set before the work, so that a second call does nothing even when the first one failed.
    closed_ = true;
    // A version table that cannot be read again: the one the window was
    // opened with stays, so the main window knows what it knew before.
    (void)editor_->close();
}

// Needs editor_ to be set. Keeps the editor's order, one row for each item, with control
// characters escaped for display only.
std::vector<std::string> NameEditorForm::shownItems() const {
    std::vector<std::string> shown;
    shown.reserve(editor_->items().size());
    for (const std::string& item : editor_->items()) shown.push_back(EscapeControls(item));
    return shown;
}

// For a list replaced as a whole: the old selection would point at some other name, so it is
// dropped and the rename box is disabled until a row is chosen.
void NameEditorForm::fillList() {
    Control& list = layout_.control("MpqList");
    list.items = shownItems();
    ++list.itemsGeneration;
    list.selected = -1;
    layout_.control("NameText").enabled = false;
}

// Only recorded: the search itself starts in add(), which reads the text from here.
void NameEditorForm::typeSearch(std::string text) {
    layout_.control("AddText").text = std::move(text);
}

void NameEditorForm::select(int row) {
    Control& list = layout_.control("MpqList");
    Control& name = layout_.control("NameText");
    // -1 and a row past the end are treated alike: the selection is cleared and the rename box
    // disabled.
    if (!editor_ || row < 0 || row >= static_cast<int>(list.items.size())) {
        list.selected = -1;
        name.enabled = false;
        view_.refresh();
        return;
    }
    list.selected = row;
    name.enabled = true;
    const auto item = static_cast<std::size_t>(row);
    // The limit follows the room stored for this very item, so it is set anew with each selection.
    // The text comes from the editor, not from the list row, whose escapes would otherwise be
    // edited as part of the name.
    name.maxLength = MaxLength(editor_->storedLength(item));
    name.text = editor_->items()[item];
    view_.refresh();
}

void NameEditorForm::typeName(std::string text) {
    Control& name = layout_.control("NameText");
    // Copied, not moved: text is still needed for the editor below.
    name.text = text;
    Control& list = layout_.control("MpqList");
    // Nothing selected: the change goes nowhere.
    if (!editor_ || list.selected < 0) return;
    const auto row = static_cast<std::size_t>(list.selected);
    // The row is filled from what the editor now holds, not from what was typed. When the editor
    // refuses the text, the row stays as it was.
    if (editor_->setItemText(row, std::move(text))) {
        list.items[row] = EscapeControls(editor_->items()[row]);
        view_.refresh();
    }
}

void NameEditorForm::add() {
    RunGuarded(questions_, [this] {
        if (!editor_) return;
        const auto item = editor_->add(layout_.control("AddText").text);
        if (!item) {
            questions_.queryMessage(messages::FilenameNotFound());
            return;
        }
        // Unlike fillList, this keeps the selection and itemsGeneration, so the selected row stays
        // valid only while the names already listed keep their places.
        layout_.control("MpqList").items = shownItems();
    });
    // Also reached after the early returns above, which leave only the lambda.
    view_.refresh();
}

void NameEditorForm::loadList() {
    RunGuarded(questions_, [this] {
        if (!editor_) return;
        // Set before each dialog, since Load and Save share CD. They share its FileName too, so a
        // name chosen in one is still there when the other opens.
        CD.Flags = FileDialog::kStandardFlags;
        if (!questions_.queryOpenFile(CD)) return;
        // An unreadable list ends the command silently with nothing changed.
        if (!editor_->loadList(CD.FileName)) return;
        // Only after a successful load: the old rows no longer match the editor's items.
        fillList();
    });
    view_.refresh();
}

void NameEditorForm::saveList() {
    RunGuarded(questions_, [this] {
        if (!editor_) return;
        CD.Flags = FileDialog::kStandardFlags;
        if (!questions_.querySaveFile(CD)) return;
        // A list that cannot be written ends the command silently.
        (void)editor_->saveList(CD.FileName);
    });
    view_.refresh();
}

}  // namespace corvatel::forms
