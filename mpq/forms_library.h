// The archive library the forms ask (forms/archive_library.h), over this
// layer: what both windows, the Qt one and the native one, hand their main
// form. A build without the library (Windows) reads an archive's header
// only: its files are not listed, and the summary says so.
#pragma once

#include "forms/archive_library.h"

namespace corvatel::mpq {

class FormsLibrary : public forms::ArchiveLibrary {
public:
    Result<forms::ArchiveOpening> tryOpen(const std::string& path, std::uint64_t start) override;
    Result<forms::ArchiveListing> list(const std::string& path, std::uint64_t start) override;
};

}  // namespace corvatel::mpq
