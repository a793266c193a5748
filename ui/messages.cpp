#include "ui/messages.h"

namespace corvatel::ui::messages {

Message AccessError() {
    return {QStringLiteral("Cannot write to file.\r\nThe file is being used by another program.")};
}
Message DiskFull() { return {QStringLiteral("Disk full.")}; }
Message VersionKnown() { return {QStringLiteral("This version is already in the version list.")}; }
Message SelectExeType() { return {QStringLiteral("Please select an Exe type.")}; }
Message FilenameNotFound() { return {QStringLiteral("Filename not found.")}; }
Message NoArchive() { return {QStringLiteral("This file does not contain an mpq archive.")}; }

Message Imported(const QString& archive, const QString& exe) {
    return {QStringLiteral("\"%1\" was imported into \"%2\" successfully.").arg(archive, exe)};
}

Message ConfirmRemove() {
    return {QStringLiteral("Are you sure you want to permanently\r\n"
                           "remove the MPQ archive from this file?"),
            Buttons::YesNo, Icon::Exclamation, Answer::No};
}

Message SaveArchiveIntoNewExe() {
    return {QStringLiteral("Do you want to save the MPQ archive into the new exe?"), Buttons::YesNo,
            Icon::Question, Answer::Yes};
}

Message ArchiveFailed(const QString& failed, const QString& file, const QString& reason) {
    return {QStringLiteral("The archive could not be %1.\r\n\"%2\": %3").arg(failed, file, reason),
            Buttons::Ok, Icon::Exclamation};
}

std::optional<Message> ForError(const Error& error) {
    switch (error.kind) {
        case ErrorKind::Access: return AccessError();
        case ErrorKind::DiskFull: return DiskFull();
        case ErrorKind::Other: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace corvatel::ui::messages
