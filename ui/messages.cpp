#include "ui/messages.h"

#include <cctype>

#include "core/archive.h"

namespace corvatel::ui::messages {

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

Message ConfirmRemove() {
    return {FromBytes(RemoveQuestionText(kLineBreak)), Buttons::YesNo, Icon::Exclamation,
            Answer::No};
}

Message ConfirmImportOverGameArchive(const GameArchive& game) {
    // The core's text is a clause; the message begins with it as a sentence.
    std::string text = GameLoadsOtherText(game);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return {FromBytes(text + "." + std::string(kLineBreak) + "Import it all the same?"),
            Buttons::YesNo, Icon::Exclamation, Answer::No};
}

Message SaveArchiveIntoNewExe() {
    return {FromBytes(kSaveArchiveQuestionText), Buttons::YesNo, Icon::Question, Answer::Yes};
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

Message SaveFailed(const QString& file, const QString& reason) {
    return {QStringLiteral("\"%1\" could not be saved.\r\n%2").arg(file, reason), Buttons::Ok,
            Icon::Exclamation};
}

Message CannotRead(const QString& file, const QString& reason) {
    return {QStringLiteral("\"%1\" could not be read.\r\n%2").arg(file, reason), Buttons::Ok,
            Icon::Exclamation};
}

Message FileChanged(const QString& file) {
    return {QStringLiteral("\"%1\" has been changed by another program since it was opened "
                           "here.\r\nNothing was written. Open the file again to go on.")
                .arg(file),
            Buttons::Ok, Icon::Exclamation};
}

Message ArchiveFailed(const QString& failed, const QString& file, const QString& reason) {
    return {QStringLiteral("The archive could not be %1.\r\n\"%2\": %3").arg(failed, file, reason),
            Buttons::Ok, Icon::Exclamation};
}

QString ReasonText(const Error& error) { return QString::fromLocal8Bit(error.reason); }

std::optional<Message> ForError(const Error& error) {
    switch (error.kind) {
        case ErrorKind::Access: return AccessError();
        case ErrorKind::DiskFull: return DiskFull();
        case ErrorKind::Other: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace corvatel::ui::messages

namespace corvatel::ui::messages {

Message CommandStopped(const QString& reason) {
    return {QStringLiteral("The command was stopped and nothing more was done.\r\n%1").arg(reason),
            Buttons::Ok, Icon::Exclamation};
}

}  // namespace corvatel::ui::messages
