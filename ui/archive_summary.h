// The summary of the appended archive that the "Embedded MPQ Archive" label
// shows as its tooltip. Reading it opens the archive with the archive
// library, which may copy it to a file of its own first: the window makes it
// on a worker thread, when the tooltip is first asked for.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace corvatel::ui {

// "N files, M bytes, format V" for the archive that starts at offset start
// of the file at path, or why the archive could not be read. Touches nothing
// but the file: safe on any thread.
QString ArchiveSummary(const std::string& path, std::uint64_t start);

// What the tooltip shows while the summary is being made.
QString ArchiveSummaryPending();

}  // namespace corvatel::ui
