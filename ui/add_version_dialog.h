// File > Add EXE Data...: the user picks an executable the program does not
// know yet, and the "Add Exe Data" dialog (AddVer) asks for its kind and
// version text before the new entry is written to the version table.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "core/edit/current_exe.h"
#include "ui/questions.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvatel::ui {

class AddVer : public QDialog {
    Q_OBJECT
public:
    // exePath: the file to capture. Each dialog starts fresh.
    AddVer(Session& session, UserQuestions& questions, QString exePath, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void add();

    QPushButton* cCancel;
    QPushButton* cAdd;
    QLabel* Label1;
    QLabel* Label2;
    QComboBox* ExeType;
    QLineEdit* SVer;
    Session& session_;
    UserQuestions& questions_;
    QString exePath_;
};

// How the dialog is shown; the program runs it modally, tests drive it.
using ShowAddVer = std::function<void(AddVer&)>;

// The menu command. The main window's dialog state is borrowed: its FileName,
// the current file, is put back whatever happens.
void AddExeData(
    QWidget* parent, Session& session, FileDialog& cd, UserQuestions& questions,
    const ShowAddVer& show = [](AddVer& dialog) { dialog.exec(); });

}  // namespace corvatel::ui
