// The buttons beside "Embedded MPQ Archive": Import (Command2), Extract
// (Command3) and Remove (Command4), with their dialogs and messages. They work
// on the main window's session and borrow its file dialog, putting back all
// of its state on every way out.
#pragma once

#include <QString>

#include "core/edit/current_exe.h"
#include "ui/questions.h"

class QWidget;

namespace corvatel::ui {

inline const QString kImportFilter =
    QStringLiteral("MPQ Archives (*.mpq;*.exe;*.snp;*.scm;*.scx)|*.mpq;*.exe;*.snp;*.scm;*.scx|"
                   "All Files (*.*)|*.*");
inline const QString kExtractFilter =
    QStringLiteral("MPQ Archive (*.mpq)|*.mpq;*.exe;*.snp;*.scm;*.scx");
inline const QString kArchiveDefaultExt = QStringLiteral("*.mpq");

// The name Extract proposes: the executable's name with "mpq" in place of its
// last three characters.
QString ProposedArchiveName(const QString& exePath);

// True when the current file is still as this program left it (Unchanged);
// otherwise tells the user that another program changed it, or that it is no
// longer there (deleted or moved away). A command that
// writes, or reads the archive at ExeLength, runs only on true.
bool CheckUnchanged(const CurrentExe& exe, UserQuestions& questions, QWidget* parent);

class ArchiveCommands {
public:
    ArchiveCommands(Session& session, FileDialog& dialog, UserQuestions& questions, QWidget* parent)
        : session_(session), CD(dialog), questions_(questions), parent_(parent) {}

    // Each updates session.exe (ExeLength and HasArchive); the window shows
    // the enabling of the three buttons afterwards.
    void importCommand();
    void extractCommand();
    void removeCommand();

private:
    void report(const Error& error, const QString& failed);

    Session& session_;
    FileDialog& CD;
    UserQuestions& questions_;
    QWidget* parent_;
};

}  // namespace corvatel::ui
