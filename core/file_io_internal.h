// What the file layer's platform parts share; used by core/file_io*.cpp only.
#pragma once

#include <string>

#include "core/file_io.h"

namespace corvatel::io::detail {

// Counts one call of kind op. The errno value it is to fail with (also left
// in errno), or 0 when it is to go ahead.
int injected(Op op);

// Eight random bytes as hex: a file name part nobody can guess beforehand.
std::string randomSuffix();

#ifdef _WIN32
// An error from a Win32 error code (a DWORD), classified as Error::fromErrno
// classifies errno values.
// The code is kept as the error's number.
Error systemError(unsigned long code, std::string path, Side side = Side::None);
#endif

}  // namespace corvatel::io::detail
