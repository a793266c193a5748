// The "Mpq Filename Editor" window: finds names inside the current file,
// renames them in place within the room they have, and keeps name lists in
// files. Opened modally from the main window's "Edit mpq filenames" button.
// It draws the name editor's form (forms/name_editor_form.h) and hands it
// what the user does.
#pragma once

#include <QDialog>
#include <memory>

#include "core/edit/current_exe.h"
#include "forms/name_editor_form.h"
#include "ui/form_widgets.h"
#include "ui/questions.h"

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace corvatel::ui {

class Mpq : public QDialog, private forms::FormView {
    Q_OBJECT
public:
    // Reads the current file of the session whole; the list shows the names
    // found so far.
    Mpq(Session& session, UserQuestions& questions, QWidget* parent = nullptr);

    // Shows the window modally. When the current file could not be read, says
    // so and returns at once: nothing found so far is touched.
    int exec() override;
    // Closing, by the close button or Esc: the renamed names go into the
    // found names, padded to their old length, and the version table is read
    // again.
    void done(int result) override;

    // The file could be read: the window can work.
    bool ready() const { return form_.ready(); }
    FileDialog& fileDialog() { return form_.fileDialog(); }

    QLineEdit* addText() const;
    QPushButton* addButton() const;
    QListWidget* list() const;
    QLineEdit* nameText() const;
    QPushButton* loadButton() const;
    QPushButton* saveButton() const;

    // The commands of the buttons.
    void addCommand() { form_.add(); }
    void loadListCommand() { form_.loadList(); }
    void saveListCommand() { form_.saveList(); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // forms::FormView
    void refresh() override;
    void focus(std::string_view control) override;
    void closeWindow(bool accepted) override;

    // The row selected, -1 when none is.
    int selectedRow() const;

    forms::NameEditorForm form_;
    std::unique_ptr<FormWidgets> widgets_;
};

}  // namespace corvatel::ui
