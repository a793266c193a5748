/*
 * Builds the messages the windows show; nothing is displayed here, and the caller hands the
 * returned value to whatever asks the user. Text reaches a message by one of three ways: paths go
 * through Quoted, reasons through Sentence, and the file's own bytes and the core's byte texts
 * through Latin1ToUtf8. Each piece must be converted exactly once, or characters outside ASCII
 * come out garbled. For a failed command, ForError comes first; when it returns nothing, the
 * caller picks one of the messages that name the file and the cause.
 */
#include "forms/messages.h"

#include <cctype>

#include "core/edit/archive.h"
#include "core/format/byte_text.h"

namespace corvatel::forms::messages {
namespace {

// "\"PATH\"": a path as a UTF-8 text shows it (PathText).
std::string Quoted(const std::string& path) { return "\"" + PathText(path) + "\""; }

// Defined at namespace scope, so it is filled during static initialisation: no static object of
// another source file may build a message in its constructor.
const std::string kBreak(kLineBreak);

// A reason on a line of its own: the core's reasons are clauses ("the file
// is too large ..."), the system's words have no full stop; either is shown
// as a sentence. A reason may name a file: it is shown as a path is.
std::string Sentence(const std::string& said) {
    // Converted before the tests below, so that they look at the text as it will be shown.
    std::string reason = PathText(said);
    // Must come before reason[0] is changed and back() is called: back() on an empty string is
    // undefined.
    if (reason.empty()) return reason;
    // Only ASCII letters are raised, so the first byte of a longer UTF-8 character is left intact.
    // "the file is too large" becomes "The file is too large."
    if (reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    const char last = reason.back();
    if (last != '.' && last != '!' && last != '?') reason += '.';
    return reason;
}

}  // namespace

// Only the text is given here and in the next five: buttons, icon and default answer stay as
// Message itself presets them.
Message AccessError() { return {AccessErrorText(kLineBreak)}; }
Message DiskFull() { return {std::string(kDiskFullText)}; }
Message VersionKnown() { return {std::string(kVersionKnownText)}; }
Message SelectExeType() { return {std::string(kSelectExeTypeText)}; }
Message FilenameNotFound() { return {std::string(kFilenameNotFoundText)}; }
Message NoArchive() { return {std::string(kNoArchiveText)}; }

// The core's text quotes both paths as their bytes: the whole text is shown
// as a path is.
Message Imported(const std::string& archive, const std::string& exe) {
    return {PathText(ImportedText(archive, exe))};
}

// cut is joined on before the conversion, so it has to come as Latin-1 bytes, not as UTF-8. When
// it is empty no line break is added, and the question ends the text.
Message ConfirmRemove(const std::string& cut) {
    std::string text = RemoveQuestionText(kLineBreak);
    if (!cut.empty()) text += kBreak + cut;
    return {Latin1ToUtf8(text), Buttons::YesNo, Icon::Exclamation, Answer::No};
}

// The two halves are converted apart: source is a path, while the core's text, with failure inside
// it, is bytes.
Message ImportedUnopened(const std::string& source, const std::string& failure) {
    return {Quoted(source) + ": " + Latin1ToUtf8(ImportedUnopenedText(failure)), Buttons::Ok,
            Icon::Exclamation};
}

Message ConfirmImportOverGameArchive(const GameArchive& game) {
    // The core's text is a clause; the message begins with it as a sentence.
    std::string text = GameLoadsOtherText(game);
    // The cast to unsigned char is needed because toupper is undefined for a negative char, which
    // a byte above 127 can be.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return {Latin1ToUtf8(text + "." + kBreak + "Import it all the same?"), Buttons::YesNo,
            Icon::Exclamation, Answer::No};
}

Message SaveArchiveIntoNewExe() {
    return {std::string(kSaveArchiveQuestionText), Buttons::YesNo, Icon::Question, Answer::Yes};
}

// Takes the caller's word that length is no multiple of 512 and that padded is the larger: the
// subtraction is unsigned and would wrap to a huge count otherwise. With length 1000 and padded
// 1024 it offers 24 zero bytes.
Message PadForArchive(const std::string& exe, std::uint64_t length, std::uint64_t padded) {
    return {Quoted(exe) + " is " + std::to_string(length) +
                " bytes long, not a multiple of 512: an archive imported behind its last byte "
                "would not be found once the file is opened again." +
                kBreak + "Pad the file with " + std::to_string(padded - length) +
                " zero bytes to " + std::to_string(padded) + " bytes first?",
            Buttons::YesNo, Icon::Question, Answer::Yes};
}

// The file is named from error.path, so the error has to carry the table's path.
Message TableNotWritten(const Error& error) {
    return {"The version table " + Quoted(error.path) + " could not be written." + kBreak +
                Sentence(ReasonText(error)),
            Buttons::Ok, Icon::Exclamation};
}

Message TableKept(const std::string& table, const std::string& keptAs) {
    return {"The version table " + Quoted(table) + " could not be read when the program started." +
                kBreak + "Its bytes were kept as " + Quoted(keptAs) + ".",
            Buttons::Ok, Icon::Exclamation};
}

Message CannotRun(const std::string& file, const std::string& reason) {
    std::string text = Quoted(file) + " could not be started.";
    // A start can fail without a stated reason: the message is then the first sentence alone, with
    // no empty line under it.
    if (!reason.empty()) text += kBreak + Sentence(reason);
    return {text, Buttons::Ok, Icon::Exclamation};
}

Message CannotOpen(const std::string& file, const std::string& reason) {
    return {Quoted(file) + " could not be opened." + kBreak + Sentence(reason), Buttons::Ok,
            Icon::Exclamation};
}

Message TableUnreadable(const std::string& file, const std::string& reason) {
    return {"The version table " + Quoted(file) + " could not be read." + kBreak +
                Sentence(reason) + kBreak + "Only the built-in versions are known.",
            Buttons::Ok, Icon::Exclamation};
}

Message TableEntriesSkipped(const std::string& file, const std::vector<SkippedEntry>& skipped) {
    std::string text = "Entries of the version table " + Quoted(file) +
                       " are not used: a save would damage the files they name.";
    // A crafted table may have thousands: the box must still fit the screen.
    constexpr std::size_t kListed = 10;
    // At most ten entries are written out, each on its own line. Label and reason are bytes and
    // are converted piece by piece, since the text already holds the UTF-8 path.
    for (std::size_t i = 0; i < skipped.size() && i < kListed; ++i)
        text += kBreak + "Entry " + std::to_string(skipped[i].index) + " \"" +
                Latin1ToUtf8(skipped[i].label) + "\": " + Latin1ToUtf8(skipped[i].reason);
    // With 13 skipped entries ten are listed and this line says "... and 3 more."; with exactly
    // ten it is left out.
    if (skipped.size() > kListed)
        text += kBreak + "... and " + std::to_string(skipped.size() - kListed) + " more.";
    text += kBreak + "The other entries are used.";
    return {text, Buttons::Ok, Icon::Exclamation};
}

Message SaveFailed(const std::string& file, const std::string& reason) {
    return {Quoted(file) + " could not be saved." + kBreak + Sentence(reason), Buttons::Ok,
            Icon::Exclamation};
}

Message CannotRead(const std::string& file, const std::string& reason) {
    return {Quoted(file) + " could not be read." + kBreak + Sentence(reason), Buttons::Ok,
            Icon::Exclamation};
}

Message FileChanged(const std::string& file) {
    return {Quoted(file) + " has been changed by another program since it was opened here." +
                kBreak + "Nothing was written. Open the file again to go on.",
            Buttons::Ok, Icon::Exclamation};
}

Message FileGone(const std::string& file) {
    return {Quoted(file) +
                " no longer exists: it was deleted or moved away since it was opened here." +
                kBreak + "Nothing was written.",
            Buttons::Ok, Icon::Exclamation};
}

// failed is put into the middle of a sentence, so it must be a participle such as "imported". The
// reason follows the file name on the same line, after a colon, and therefore goes through
// PathText alone, without the capital and full stop that Sentence would add.
Message ArchiveFailed(const std::string& failed, const std::string& file,
                      const std::string& reason) {
    return {"The archive could not be " + failed + "." + kBreak + Quoted(file) + ": " +
                PathText(reason),
            Buttons::Ok, Icon::Exclamation};
}

Message SaveChanges(const std::string& file) {
    return {"Save changes to " + Quoted(file) + "?", Buttons::YesNoCancel, Icon::Question,
            Answer::Yes};
}

Message CommandStopped(const std::string& reason) {
    return {"The command was stopped and nothing more was done." + kBreak + Sentence(reason),
            Buttons::Ok, Icon::Exclamation};
}

Message CannotList(const std::string& folder, const std::string& reason) {
    return {"The folder " + Quoted(folder) + " could not be read." + kBreak + Sentence(reason),
            Buttons::Ok, Icon::Exclamation};
}

Message FileNotFound(const std::string& file) {
    return {Quoted(file) + " was not found." + kBreak + "Check the file name and try again.",
            Buttons::Ok, Icon::Exclamation};
}

// No is the default, so confirming without choosing leaves the existing file alone.
Message ConfirmReplace(const std::string& file) {
    return {Quoted(file) + " already exists." + kBreak + "Do you want to replace it?",
            Buttons::YesNo, Icon::Exclamation, Answer::No};
}

// Returned unconverted: the messages that take it as their reason convert it themselves, and doing
// it here as well would convert it twice.
std::string ReasonText(const Error& error) { return error.reason; }

// The switch has no default case, so a compiler can warn when a new ErrorKind is not handled. An
// empty result asks the caller for a message of its own.
std::optional<Message> ForError(const Error& error) {
    switch (error.kind) {
        case ErrorKind::Access: return AccessError();
        case ErrorKind::DiskFull: return DiskFull();
        case ErrorKind::Other: return std::nullopt;
    }
    // Reached only by a value that is none of the enumerators.
    return std::nullopt;
}

}  // namespace corvatel::forms::messages
