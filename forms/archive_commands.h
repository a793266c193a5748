// The buttons beside "Embedded MPQ Archive": Import (Command2), Extract
// (Command3) and Remove (Command4), with their dialogs and messages. They work
// on the main window's session and borrow its file dialog, putting back all
// of its state on every way out.
#pragma once

#include <string>

#include "core/edit/current_exe.h"
#include "forms/archive_library.h"
#include "forms/questions.h"

namespace corvatel::forms {

inline const std::string kImportFilter =
    "MPQ Archives (*.mpq;*.exe;*.snp;*.scm;*.scx)|*.mpq;*.exe;*.snp;*.scm;*.scx|"
    "All Files (*.*)|*.*";
inline const std::string kExtractFilter = "MPQ Archive (*.mpq)|*.mpq;*.exe;*.snp;*.scm;*.scx";
inline const std::string kArchiveDefaultExt = "*.mpq";

// The name Extract proposes: the executable's name with "mpq" in place of its
// last three characters.
std::string ProposedArchiveName(const std::string& exePath);

// True when the current file is still as this program left it (Unchanged);
// otherwise tells the user that another program changed it, or that it is no
// longer there (deleted or moved away). A command that writes, or reads the
// archive at ExeLength, runs only on true.
bool CheckUnchanged(const CurrentExe& exe, UserQuestions& questions);

class ArchiveCommands {
public:
    ArchiveCommands(Session& session, FileDialog& dialog, UserQuestions& questions,
                    ArchiveLibrary& library)
        : session_(session), CD(dialog), questions_(questions), library_(library) {}

    // Each updates session.exe (ExeLength and HasArchive); the window shows
    // the enabling of the three buttons afterwards.
    void importCommand();
    void extractCommand();
    void removeCommand();

private:
    void report(const Error& error, const std::string& failed);

    Session& session_;
    FileDialog& CD;
    UserQuestions& questions_;
    ArchiveLibrary& library_;
};

}  // namespace corvatel::forms
