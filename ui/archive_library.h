// The archive library the forms ask (forms/archive_library.h), over mpq/.
#pragma once

#include "forms/archive_library.h"

namespace corvatel::ui {

class MpqLibrary : public forms::ArchiveLibrary {
public:
    Result<forms::ArchiveOpening> tryOpen(const std::string& path, std::uint64_t start) override;
    Result<forms::ArchiveListing> list(const std::string& path, std::uint64_t start) override;
};

}  // namespace corvatel::ui
