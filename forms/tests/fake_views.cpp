/*
 * Gives the forms' tests an archive library whose answers are set in advance, reading only a
 * file's size from disk. tryOpen records the call, then takes the bytes from start to the file's
 * end as the length. list goes through tryOpen, so it too adds to calls. A set openFailure travels
 * inside the result; only a file error makes the result an error.
 */
#include "forms/tests/fake_views.h"

#include "core/io/file_io.h"

namespace corvatel::forms::test {

Result<ArchiveOpening> FakeLibrary::tryOpen(const std::string& path, std::uint64_t start) {
    calls.emplace_back(path, start);
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    auto size = file->size();
    if (!size) return size.error();
    return ArchiveOpening{*size - start, openFailure};
}

Result<ArchiveListing> FakeLibrary::list(const std::string& path, std::uint64_t start) {
    auto opening = tryOpen(path, start);
    if (!opening) return opening.error();
    ArchiveListing listing;
    listing.length = opening->length;
    listing.format = 0;
    if (openFailure)
        listing.failure = *openFailure;
    else
        listing.files = files;
    return listing;
}

}  // namespace corvatel::forms::test
