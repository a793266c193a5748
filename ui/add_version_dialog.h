// File > Add EXE Data...: the user picks an executable the program does not
// know yet, and the "Add Exe Data" dialog (AddVer) asks for its kind and
// version text before the new entry is written to the version table. The
// dialog draws the form of forms/add_version_form.h.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/edit/current_exe.h"
#include "forms/add_version_form.h"
#include "ui/form_widgets.h"
#include "ui/questions.h"

namespace corvatel::ui {

class AddVer : public QDialog, private forms::FormView {
    Q_OBJECT
public:
    // exePath: the file to capture (a core path). Each dialog starts fresh.
    AddVer(Session& session, UserQuestions& questions, std::string exePath,
           QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // forms::FormView
    void refresh() override;
    void focus(std::string_view control) override;
    void closeWindow(bool accepted) override;

    forms::AddVersionForm form_;
    std::unique_ptr<FormWidgets> widgets_;
};

// How the dialog is shown; the program runs it modally, tests drive it.
using ShowAddVer = std::function<void(AddVer&)>;

// The menu command (forms::AddExeData) with this dialog. The main window's
// dialog state is borrowed: its FileName, the current file, is put back
// whatever happens.
void AddExeData(
    QWidget* parent, Session& session, FileDialog& cd, UserQuestions& questions,
    const ShowAddVer& show = [](AddVer& dialog) { dialog.exec(); });

}  // namespace corvatel::ui
