// Run EXE: starts a program as the user would from its folder.
#pragma once

#include <string>

#include "core/io/error.h"

namespace corvatel::win32 {

// Starts the program file (a UTF-8 path) in a normal, focused window, its
// folder (the path up to its last separator, the drive included) the
// working directory; the folder of this program stays as it is when the
// path has none. Does not wait for it. When it cannot be started, the
// error gives the system's reason.
Status StartProgram(const std::string& file);

}  // namespace corvatel::win32
