// The "Mpq Filename Editor" window: finds names inside the current file,
// renames them in place within the room they have, and keeps name lists in
// files. Opened modally from the main window's "Edit mpq filenames" button.
#pragma once

#include <optional>

#include "core/edit/current_exe.h"
#include "core/edit/name_editor.h"
#include "forms/controls.h"
#include "forms/questions.h"
#include "forms/view.h"

namespace corvatel::forms {

// The window's controls as it opens: the focus in the search box, "Add" the
// default button (Enter in the search box runs it).
WindowLayout NameEditorLayout();

class NameEditorForm {
public:
    // Reads the current file of the session whole; the list shows the names
    // found so far.
    NameEditorForm(Session& session, UserQuestions& questions, FormView& view);

    const WindowLayout& layout() const { return layout_; }
    FileDialog& fileDialog() { return CD; }
    // The file could be read: the window can work.
    bool ready() const { return editor_.has_value(); }

    // The window is about to be shown. When the current file could not be
    // read, says so and returns false: the window is not shown, and nothing
    // found so far is touched.
    bool open();
    // The window closes (its close button, Esc, or the view closing it): the
    // renamed names go into the found names, padded to their old length, and
    // the version table is read again. Once only.
    void close();

    // The user's doings, as the view's controls report them.
    void typeSearch(std::string text);  // AddText, bytes
    void select(int row);               // MpqList; -1 when no row is selected
    void typeName(std::string text);    // NameText, bytes: renames the selected item

    // The commands of the buttons.
    void add();       // "Add" (Command1)
    void loadList();  // "Load List" (Command2)
    void saveList();  // "Save List" (Command3)

private:
    void fillList();
    // The list's items: the names found, each on one line.
    std::vector<std::string> shownItems() const;

    Session& session_;
    UserQuestions& questions_;
    FormView& view_;
    std::optional<NameEditor> editor_;
    std::optional<Error> readError_;
    FileDialog CD;
    bool closed_ = false;
    WindowLayout layout_ = NameEditorLayout();
};

}  // namespace corvatel::forms
