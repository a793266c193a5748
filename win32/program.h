// Run EXE: starts a program as the user would from its folder.
#pragma once

#include <string>

namespace corvatel::win32 {

// Starts the program file (a UTF-8 path) in a normal, focused window, its
// folder (the path up to its last separator, the drive included) the
// working directory; the folder of this program stays as it is when the
// path has none. Does not wait for it. False when it cannot be started.
bool StartProgram(const std::string& file);

}  // namespace corvatel::win32
