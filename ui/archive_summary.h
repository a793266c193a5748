// The summary of the appended archive that the "Embedded MPQ Archive" label
// shows as its tooltip.
#pragma once

#include <QString>

#include "core/current_exe.h"

namespace corvatel::ui {

// "N files, M bytes, format V" for the archive the core found in the current
// file, or why the archive could not be read; empty when there is none.
QString ArchiveSummary(const CurrentExe& exe);

}  // namespace corvatel::ui
