// The window's own file dialog on POSIX: draws a forms::FileChooser and hands
// it what the user does. The toolkit's dialog decodes every name as UTF-8 and
// loses the files whose names are not; here each row keeps its bytes and is
// shown as well as it can be (UTF-8 as UTF-8, any other byte as its Latin-1
// character). A "Look in" box of the folder and those above it with an Up
// button, the folder's list, the "File name" box, the "Files of type" box and
// the accept and Cancel buttons.
#pragma once

#include <QDialog>

#include "forms/file_chooser.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace corvatel::ui {

class FileChooserDialog : public QDialog {
    Q_OBJECT
public:
    // Titled "Open" or "Save As" as chooser opens or saves; once accepted,
    // chooser.chosen() holds the file.
    FileChooserDialog(forms::FileChooser& chooser, QWidget* parent = nullptr);

protected:
    // Enter on the list activates its current row, and only that: the
    // accept button does not take the key as well.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows what the chooser holds now.
    void refresh();
    void activate(int row);
    void acceptName();

    forms::FileChooser& chooser_;
    QComboBox* lookIn_;
    QToolButton* up_;
    QListWidget* files_;
    QLineEdit* name_;
    QComboBox* types_;
    QPushButton* accept_;
    QPushButton* cancel_;
};

}  // namespace corvatel::ui
