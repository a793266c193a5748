// Run EXE on a POSIX system: starts a program as the user would from its
// folder, with its path kept as the file system's bytes (the toolkit's
// process class takes only strings, which lose a name that is not UTF-8).
#pragma once

#include <string>
#include <vector>

#include "core/io/error.h"

namespace corvatel::ui {

// Starts file (the core's bytes) detached, its folder the working directory
// (this program's when the path names none); a Windows program ("MZ")
// through wine, found on PATH, when wine is there. Does not wait for it.
// When it cannot be started, the error gives the system's reason.
Status StartProgram(const std::string& file);

// Starts arguments[0] with those arguments, detached, in folder (where this
// program is when empty). The reason it could not be started is empty when
// it started.
std::string StartDetached(const std::vector<std::string>& arguments, const std::string& folder);

}  // namespace corvatel::ui
