// What the file layer's platform parts share; used by core/file_io*.cpp only.
#pragma once

#include <string>

#include "core/file_io.h"

namespace corvatel::io::detail {

// Counts one call of kind op. The errno value it is to fail with (also left
// in errno), or 0 when it is to go ahead.
int injected(Op op);

// The name of the temporary file that replaces target: beside it, hidden,
// and unique to this process and serial.
std::string tempNameFor(const std::string& target, unsigned long process, unsigned serial);

#ifdef _WIN32
// An error from a Win32 error code (a DWORD), classified as Error::fromErrno
// classifies errno values.
Error systemError(unsigned long code, std::string path);
#endif

}  // namespace corvatel::io::detail
