// The archive library the forms ask (forms/archive_library.h), over mpq/. The
// Windows build has no StormLib: an archive's header is read, its files are
// not listed, and the summary says so.
#pragma once

#include "forms/archive_library.h"

namespace corvatel::win32 {

class MpqLibrary : public forms::ArchiveLibrary {
public:
    Result<forms::ArchiveOpening> tryOpen(const std::string& path, std::uint64_t start) override;
    Result<forms::ArchiveListing> list(const std::string& path, std::uint64_t start) override;
};

}  // namespace corvatel::win32
