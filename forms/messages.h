// The texts the windows tell the user, with their buttons and icons. Texts
// are UTF-8: paths are quoted as the core has them, bytes of the file (labels,
// names) as Latin-1 characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/edit/current_exe.h"
#include "core/edit/texts.h"
#include "core/format/archive_header.h"
#include "core/format/versions.h"
#include "core/io/error.h"
#include "forms/questions.h"

namespace corvatel::forms::messages {

// The title of every message box and of the main window.
inline const std::string kTitle(kTitleText);

// The tooltip of a box whose field's position the version does not know.
inline const std::string kUnknownPositionTip =
    "This version's position of the field is not known: it is shown empty and never saved.";
// What a text box says of a character it cannot hold: each is one byte.
inline const std::string kLatin1OnlyTip =
    "This box holds only Latin-1 characters (one byte each): the character was not taken.";

Message AccessError();    // "Cannot write to file." / "The file is being used by another program."
Message DiskFull();       // "Disk full."
Message VersionKnown();   // "This version is already in the version list."
Message SelectExeType();  // "Please select an Exe type."
Message FilenameNotFound();  // "Filename not found."
Message NoArchive();         // "This file does not contain an mpq archive."
// Names both files as the core has them.
Message Imported(const std::string& archive, const std::string& exe);
// Yes/No, exclamation, No default; what is cut (RemoveCutText) on the lines
// after the question.
Message ConfirmRemove(const std::string& cut = {});
// After Imported: the archive library cannot open the archive imported from
// source, for the reason failure.
Message ImportedUnopened(const std::string& source, const std::string& failure);
// Import into a file whose other archive the game would load first (see
// GameLoadsOtherText): whether to import all the same. Yes/No, exclamation,
// No default.
Message ConfirmImportOverGameArchive(const GameArchive& game);
Message SaveArchiveIntoNewExe();  // Yes/No, question
// Import into an executable of length bytes, not a multiple of 512: the
// archive would not be found; Yes pads it to padded bytes first. Yes/No,
// question, Yes default.
Message PadForArchive(const std::string& exe, std::uint64_t length, std::uint64_t padded);

// The version table could not be written: names the file and the cause.
Message TableNotWritten(const Error& error);
// An unreadable version table was kept under another name before a new one
// was written.
Message TableKept(const std::string& table, const std::string& keptAs);
// The window's own reports, each naming the file concerned (core paths).
// Run EXE could not start file, for reason.
Message CannotRun(const std::string& file, const std::string& reason);
Message CannotOpen(const std::string& file, const std::string& reason);  // the file named at start
Message TableUnreadable(const std::string& file, const std::string& reason);
// Entries of the version table in file that are not used: each of the first
// ten by its number, label and reason, then how many more there are.
Message TableEntriesSkipped(const std::string& file, const std::vector<SkippedEntry>& skipped);
Message SaveFailed(const std::string& file, const std::string& reason);  // neither access nor disk
Message CannotRead(const std::string& file, const std::string& reason);  // the name editor's file
// The current file is no longer as this program left it: nothing was written.
Message FileChanged(const std::string& file);
// The current file is no longer where it was opened (deleted or moved away):
// nothing was written.
Message FileGone(const std::string& file);
// An archive command that failed for a cause other than access or a full
// disk: what failed ("imported", "extracted"), the file and the cause.
Message ArchiveFailed(const std::string& failed, const std::string& file,
                      const std::string& reason);
// Before the window closes or another file opens, with work not saved in
// file: Yes saves it, No discards it, Cancel goes back. Question, Yes default.
Message SaveChanges(const std::string& file);
// A command stopped by an error nobody expected (out of memory, ...): the cause.
Message CommandStopped(const std::string& reason);

// The file dialog's reports. The folder could not be read, for reason.
Message CannotList(const std::string& folder, const std::string& reason);
// The file named for opening is not there.
Message FileNotFound(const std::string& file);
// Before a save replaces file: Yes/No, exclamation, No default.
Message ConfirmReplace(const std::string& file);

// An error's reason as the messages show it.
std::string ReasonText(const Error& error);

// The shared message for an access error or a full disk; none for other errors.
std::optional<Message> ForError(const Error& error);

}  // namespace corvatel::forms::messages
