// What the file layer's platform parts share; used by core/io/file_io*.cpp only.
#pragma once

#include <cstddef>
#include <string>

#include "core/io/file_io.h"

namespace corvatel::io::detail {

// Counts one call of kind op. The errno value it is to fail with (also left
// in errno), or 0 when it is to go ahead.
int Injected(Op op);
// The same for a read or a mapping: also sets limit to the bytes it may
// give, all of them unless shortenAt chose this call.
int Injected(Op op, std::uint64_t& limit);

// Gives up one holder's share of the write lock in slot of this process's
// table of held locks; the last one to give it up lets go of the lock.
void ReleaseHeldLock(std::size_t slot);

// Eight random bytes as hex: a file name part nobody can guess beforehand.
std::string RandomSuffix();

#ifdef _WIN32
// An error from a Win32 error code (a DWORD), classified as Error::fromErrno
// classifies errno values.
// The code is kept as the error's number.
Error SystemError(unsigned long code, std::string path, Side side = Side::None);
#endif

}  // namespace corvatel::io::detail
