// The texts the program tells the user, with their buttons and icons.
#pragma once

#include <optional>

#include "core/archive_header.h"
#include "core/error.h"
#include "core/texts.h"
#include "ui/questions.h"
#include "ui/text.h"

namespace corvatel::ui::messages {

inline const QString kTitle = FromBytes(kTitleText);

Message AccessError();    // "Cannot write to file." / "The file is being used by another program."
Message DiskFull();       // "Disk full."
Message VersionKnown();   // "This version is already in the version list."
Message SelectExeType();  // "Please select an Exe type."
Message FilenameNotFound();  // "Filename not found."
Message NoArchive();         // "This file does not contain an mpq archive."
// Names both files as the core has them.
Message Imported(const std::string& archive, const std::string& exe);
Message ConfirmRemove();  // Yes/No, exclamation, No default
// Import into a file whose other archive the game would load first (see
// GameLoadsOtherText): whether to import all the same. Yes/No, exclamation,
// No default.
Message ConfirmImportOverGameArchive(const GameArchive& game);
Message SaveArchiveIntoNewExe();  // Yes/No, question

// The version table could not be written: names the file and the cause.
Message TableNotWritten(const Error& error);
// An unreadable version table was kept under another name before a new one
// was written.
Message TableKept(const QString& table, const QString& keptAs);
// The window's own reports, each naming the file concerned.
Message CannotRun(const QString& file);                          // Run EXE could not start it
Message CannotOpen(const QString& file, const QString& reason);  // the file named at start
Message TableUnreadable(const QString& file, const QString& reason);
Message SaveFailed(const QString& file, const QString& reason);  // neither access nor disk
Message CannotRead(const QString& file, const QString& reason);  // the name editor's file
// The current file is no longer as this program left it: nothing was written.
Message FileChanged(const QString& file);
// An archive command that failed for a cause other than access or a full
// disk: what failed ("imported", "extracted"), the file and the cause.
Message ArchiveFailed(const QString& failed, const QString& file, const QString& reason);

// An error's reason as the messages show it: the system's texts are in the
// locale's encoding.
QString ReasonText(const Error& error);

// The shared message for an access error or a full disk; none for other errors.
std::optional<Message> ForError(const Error& error);

}  // namespace corvatel::ui::messages

namespace corvatel::ui::messages {

// A command stopped by an error nobody expected (out of memory, ...): the cause.
Message CommandStopped(const QString& reason);

}  // namespace corvatel::ui::messages
