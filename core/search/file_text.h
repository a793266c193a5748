// The text of a whole file for the name search: the program's own copy or
// the file's pages mapped read-only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/format/versions.h"
#include "core/io/error.h"
#include "core/io/file_io.h"

namespace corvatel {

// The whole current file as the name search sees it. Position 1 is the first
// byte, as for FilePos. Either the program's own copy (the name editor's
// window keeps one while it is open, so the file cannot change under it) or
// the file's pages mapped read-only (the command line, which reads each byte
// once). A file longer than the largest FilePos is refused before anything
// is read: its positions could not be stored.
class FileText {
public:
    FileText() = default;
    explicit FileText(std::string_view bytes);

    // The program's own copy of the file.
    static Result<FileText> read(const std::string& path);
    // The file mapped, or read into a copy where it cannot be mapped.
    static Result<FileText> map(const std::string& path);

    std::string_view bytes() const {
        return map_.bytes().empty() ? std::string_view(copy_.get(), size_) : map_.bytes();
    }
    std::size_t size() const { return bytes().size(); }
    // Fails when the mapped file was shortened while its bytes were used:
    // what was found there may be zeros standing in for lost bytes.
    Status check() const { return map_.check(); }

private:
    std::unique_ptr<char[]> copy_;
    std::size_t size_ = 0;
    io::Mapping map_;
};

}  // namespace corvatel
