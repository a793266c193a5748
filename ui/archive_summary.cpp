/*
 * Turns one read of an archive into a single line of text for the user, either its figures or the
 * reason it could not be read.
 */
#include "ui/archive_summary.h"

#include "mpq/archive_reader.h"
#include "ui/messages.h"
#include "ui/text.h"

namespace corvatel::ui {

QString ArchiveSummary(const std::string& path, std::uint64_t start) {
    auto report = mpq::ReadArchive(path, start);
    if (!report)
        return QStringLiteral("The archive could not be read: %1")
            .arg(messages::ReasonText(report.error()));
    // The read itself succeeded but gave no file list, so the reason comes from the report.
    if (!report->files)
        return QStringLiteral("The archive could not be read: %1")
            .arg(QString::fromLocal8Bit(report->failure));
    const auto files = report->files->size();
    // One file of 2048 bytes in format 0 reads "1 file, 2048 bytes, format 0"; a missing format
    // also shows as 0.
    return QStringLiteral("%1 %2, %3 bytes, format %4")
        .arg(files)
        .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
        .arg(report->length)
        .arg(report->header.format.value_or(0));
}

QString ArchiveSummaryPending() { return QStringLiteral("Reading the archive..."); }

}  // namespace corvatel::ui
