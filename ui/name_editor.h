// The "Mpq Filename Editor" window: finds names inside the current file,
// renames them in place within the room they have, and keeps name lists in
// files. Opened modally from the main window's "Edit mpq filenames" button.
#pragma once

#include <QDialog>
#include <optional>

#include "core/edit/current_exe.h"
#include "core/edit/name_editor.h"
#include "ui/questions.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace corvatel::ui {

class Mpq : public QDialog {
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
    bool ready() const { return editor_.has_value(); }
    FileDialog& fileDialog() { return CD; }

    QLineEdit* addText() const { return AddText; }
    QPushButton* addButton() const { return Command1; }
    QListWidget* list() const { return MpqList; }
    QLineEdit* nameText() const { return NameText; }
    QPushButton* loadButton() const { return Command2; }
    QPushButton* saveButton() const { return Command3; }

    // The commands of the buttons.
    void addCommand();
    void loadListCommand();
    void saveListCommand();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void fillList();
    void selectItem(int row);
    // The selected item, -1 when none is.
    int selectedRow() const;
    void nameTyped(const QString& text);

    Session& session_;
    UserQuestions& questions_;
    std::optional<NameEditor> editor_;
    std::optional<Error> readError_;
    FileDialog CD;
    bool closed_ = false;
    bool selecting_ = false;  // the rename box is being filled from the list

    QLabel* Label2 = nullptr;
    QLineEdit* AddText = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* MpqList = nullptr;
    QLineEdit* NameText = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
};

}  // namespace corvatel::ui
