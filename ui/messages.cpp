/*
 * Builds the contents of the program's message boxes: each function fills a Message from a fixed
 * text or from its arguments and returns it, so showing the box and acting on the answer are left
 * to the caller. Short texts and some questions come from the core as bytes and are converted
 * here; the others are patterns whose numbered places take file names, numbers and causes. An
 * Error is split by ForError: access and full-disk errors get a shared text, and for other errors
 * the caller has to choose a message, with ReasonText supplying the cause.
 */
#include "ui/messages.h"

#include <cctype>

#include "core/edit/archive.h"

namespace corvatel::ui::messages {

// This and the next five give only the text; buttons, icon and default answer are whatever Message
// itself starts with.
Message AccessError() { return {FromBytes(AccessErrorText(kLineBreak))}; }
Message DiskFull() { return {FromBytes(kDiskFullText)}; }
Message VersionKnown() { return {FromBytes(kVersionKnownText)}; }
Message SelectExeType() { return {FromBytes(kSelectExeTypeText)}; }
Message FilenameNotFound() { return {FromBytes(kFilenameNotFoundText)}; }
Message NoArchive() { return {FromBytes(kNoArchiveText)}; }

// The paths in the text are the file system's bytes: the whole text is read
// as a path is.
Message Imported(const std::string& archive, const std::string& exe) {
    return {PathFromCore(ImportedText(archive, exe))};
}

Message ConfirmRemove(const std::string& cut) {
    std::string text = RemoveQuestionText(kLineBreak);
    // With nothing in cut the question stands alone, without a trailing line break.
    if (!cut.empty()) text += std::string(kLineBreak) + cut;
    return {FromBytes(text), Buttons::YesNo, Icon::Exclamation, Answer::No};
}

// The two parts are decoded differently, the source as a path and the failure as the core's text.
// Both go into one arg call, which fills the places in a single pass: a "%2" within the file name
// stays as it is.
Message ImportedUnopened(const std::string& source, const std::string& failure) {
    return {QStringLiteral("\"%1\": %2")
                .arg(PathFromCore(source), FromBytes(ImportedUnopenedText(failure))),
            Buttons::Ok, Icon::Exclamation};
}

Message ConfirmImportOverGameArchive(const GameArchive& game) {
    // The core's text is a clause; the message begins with it as a sentence.
    std::string text = GameLoadsOtherText(game);
    // toupper is defined only for unsigned char values and EOF, so a byte above 127 must not reach
    // it as a negative char. An empty text would be harmless: text[0] is then the terminating
    // null, which toupper leaves alone.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return {FromBytes(text + "." + std::string(kLineBreak) + "Import it all the same?"),
            Buttons::YesNo, Icon::Exclamation, Answer::No};
}

Message SaveArchiveIntoNewExe() {
    return {FromBytes(kSaveArchiveQuestionText), Buttons::YesNo, Icon::Question, Answer::Yes};
}

// padded must not be less than length, since the unsigned difference would wrap to a huge count.
// For 1000 bytes padded to 1024, the question offers 24 zero bytes.
Message PadForArchive(const QString& exe, std::uint64_t length, std::uint64_t padded) {
    return {QStringLiteral("\"%1\" is %2 bytes long, not a multiple of 512: an archive imported "
                           "behind its last byte would not be found once the file is opened "
                           "again.\r\nPad the file with %3 zero bytes to %4 bytes first?")
                .arg(exe)
                .arg(length)
                .arg(padded - length)
                .arg(padded),
            Buttons::YesNo, Icon::Question, Answer::Yes};
}

Message TableNotWritten(const Error& error) {
    return {QStringLiteral("The version table \"%1\" could not be written.\r\n%2")
                .arg(PathFromCore(error.path), ReasonText(error)),
            Buttons::Ok, Icon::Exclamation};
}

Message TableKept(const QString& table, const QString& keptAs) {
    return {QStringLiteral("The version table \"%1\" could not be read when the program "
                           "started.\r\nIts bytes were kept as \"%2\".")
                .arg(table, keptAs),
            Buttons::Ok, Icon::Exclamation};
}

Message CannotRun(const QString& file) {
    return {QStringLiteral("\"%1\" could not be started.").arg(file), Buttons::Ok,
            Icon::Exclamation};
}

Message CannotOpen(const QString& file, const QString& reason) {
    return {QStringLiteral("\"%1\" could not be opened.\r\n%2").arg(file, reason), Buttons::Ok,
            Icon::Exclamation};
}

Message TableUnreadable(const QString& file, const QString& reason) {
    return {QStringLiteral("The version table \"%1\" could not be read.\r\n%2\r\n"
                           "Only the built-in versions are known.")
                .arg(file, reason),
            Buttons::Ok, Icon::Exclamation};
}

Message TableEntriesSkipped(const QString& file, const std::vector<SkippedEntry>& skipped) {
    QString text = QStringLiteral("Entries of the version table \"%1\" are not used: a save "
                                  "would damage the files they name.")
                       .arg(file);
    // A crafted table may have thousands: the box must still fit the screen.
    constexpr std::size_t kListed = 10;
    // The index is made a string so that all three values go into one arg call; a label containing
    // "%3" is then not filled with the reason.
    for (std::size_t i = 0; i < skipped.size() && i < kListed; ++i)
        text += QStringLiteral("\r\nEntry %1 \"%2\": %3")
                    .arg(QString::number(skipped[i].index), FromBytes(skipped[i].label),
                         FromBytes(skipped[i].reason));
    // With 12 skipped entries, ten are listed and "... and 2 more." follows; with exactly ten this
    // line is left out.
    if (skipped.size() > kListed)
        text += QStringLiteral("\r\n... and %1 more.").arg(skipped.size() - kListed);
    text += QStringLiteral("\r\nThe other entries are used.");
    return {text, Buttons::Ok, Icon::Exclamation};
}

Message SaveFailed(const QString& file, const QString& reason) {
    return {QStringLiteral("\"%1\" could not be saved.\r\n%2").arg(file, reason), Buttons::Ok,
            Icon::Exclamation};
}

Message CannotRead(const QString& file, const QString& reason) {
    return {QStringLiteral("\"%1\" could not be read.\r\n%2").arg(file, reason), Buttons::Ok,
            Icon::Exclamation};
}

// Says that nothing was written, so it fits only when the change is noticed before the first
// write; the same holds for FileGone.
Message FileChanged(const QString& file) {
    return {QStringLiteral("\"%1\" has been changed by another program since it was opened "
                           "here.\r\nNothing was written. Open the file again to go on.")
                .arg(file),
            Buttons::Ok, Icon::Exclamation};
}

Message FileGone(const QString& file) {
    return {QStringLiteral("\"%1\" no longer exists: it was deleted or moved away since it was "
                           "opened here.\r\nNothing was written.")
                .arg(file),
            Buttons::Ok, Icon::Exclamation};
}

Message ArchiveFailed(const QString& failed, const QString& file, const QString& reason) {
    return {QStringLiteral("The archive could not be %1.\r\n\"%2\": %3").arg(failed, file, reason),
            Buttons::Ok, Icon::Exclamation};
}

QString ReasonText(const Error& error) { return QString::fromLocal8Bit(error.reason); }

// The shared texts name neither the file nor the system's reason. An empty result means that the
// caller must report both itself, for example with SaveFailed.
std::optional<Message> ForError(const Error& error) {
    switch (error.kind) {
        case ErrorKind::Access: return AccessError();
        case ErrorKind::DiskFull: return DiskFull();
        case ErrorKind::Other: return std::nullopt;
    }
    // Reached only by a value that is none of the enumerators; it is treated like Other.
    return std::nullopt;
}

}  // namespace corvatel::ui::messages

namespace corvatel::ui::messages {

Message CommandStopped(const QString& reason) {
    return {QStringLiteral("The command was stopped and nothing more was done.\r\n%1").arg(reason),
            Buttons::Ok, Icon::Exclamation};
}

}  // namespace corvatel::ui::messages
