// File > Add EXE Data...: the user picks an executable the program does not
// know yet, and the "Add Exe Data" dialog (AddVer) asks for its kind and
// version text before the new entry is written to the version table.
#pragma once

#include <functional>
#include <string>

#include "core/edit/current_exe.h"
#include "forms/controls.h"
#include "forms/questions.h"
#include "forms/view.h"

namespace corvatel::forms {

// The dialog's controls, each opening fresh: no kind selected, an empty
// version box, the focus on "&Add".
WindowLayout AddVersionLayout();

class AddVersionForm {
public:
    // exePath: the file to capture (a core path).
    AddVersionForm(Session& session, UserQuestions& questions, FormView& view, std::string exePath);

    const WindowLayout& layout() const { return layout_; }
    const std::string& exePath() const { return exePath_; }

    // The user's choices, as the view's controls change.
    void selectKind(int item);           // ExeType; -1 for none
    void typeVersion(std::string text);  // SVer, bytes

    // "&Add" (cAdd, Enter): without a kind says so and stays open; otherwise
    // adds the entry and closes.
    void add();
    // "&Cancel" (cCancel, Esc) or the window's close button: closes; nothing changes.
    void cancel();

private:
    void addCommand();

    Session& session_;
    UserQuestions& questions_;
    FormView& view_;
    std::string exePath_;
    WindowLayout layout_ = AddVersionLayout();
};

// Shows the Add Exe Data dialog for the file chosen (a core path), modally;
// the program's view runs it, tests drive it.
using ShowAddVersion = std::function<void(const std::string& exePath)>;

// The menu command. The main window's dialog state is borrowed: its FileName,
// the current file, is put back whatever happens. A known file is said to be
// known; any other error examining it ends the command silently.
void AddExeData(Session& session, FileDialog& cd, UserQuestions& questions,
                const ShowAddVersion& show);

}  // namespace corvatel::forms
