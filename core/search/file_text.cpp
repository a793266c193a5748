#include "core/search/file_text.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

namespace corvatel {

namespace {

// The file opened for its text, refused when it is too long to search.
Result<io::File> OpenText(const std::string& path, std::uint64_t& length) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    auto size = file->size();
    if (!size) return size.error();
    if (*size > static_cast<std::uint64_t>(std::numeric_limits<FilePos>::max()))
        return Error::other(path, "the file is too large to search: names are found only in "
                                  "files of up to 2,147,483,647 bytes");
    length = *size;
    return file;
}

}  // namespace

FileText::FileText(std::string_view bytes)
    : copy_(std::make_unique_for_overwrite<char[]>(bytes.size())), size_(bytes.size()) {
    std::memcpy(copy_.get(), bytes.data(), bytes.size());
}

Result<FileText> FileText::read(const std::string& path) {
    std::uint64_t length = 0;
    auto file = OpenText(path, length);
    if (!file) return file.error();
    // Not cleared first: every byte kept is one read.
    FileText text;
    text.copy_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(length));
    CORVATEL_TRY(
        file->readExact(0, std::span<char>(text.copy_.get(), static_cast<std::size_t>(length))));
    text.size_ = static_cast<std::size_t>(length);
    CORVATEL_TRY(file->close());
    return text;
}

Result<FileText> FileText::map(const std::string& path) {
    std::uint64_t length = 0;
    auto file = OpenText(path, length);
    if (!file) return file.error();
    auto map = io::Mapping::map(*file);
    if (!map) return read(path);
    // Fewer bytes than the file had when it was measured: cut meanwhile.
    if (map->bytes().size() < length) return io::Shortened(path);
    FileText text;
    text.map_ = std::move(*map);
    CORVATEL_TRY(file->close());
    return text;
}

}  // namespace corvatel
