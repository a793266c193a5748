#include "mpq/archive_reader.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <StormLib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/file_io.h"
#include "mpq/archive_head.h"

namespace corvatel::mpq {
namespace {

// The library looks for an archive header only in the first 128 MiB of a
// file (kLibrarySearchEnd), at every multiple of 512, and takes the first
// header it meets: a header of a later format or a user-data header (which
// points further on) before the core's archive, or an archive beyond that
// limit, gives it another archive or none.

// Archive files that hold the archive's own bookkeeping, not content.
constexpr std::array<std::string_view, 4> kInternalNames{LISTFILE_NAME, ATTRIBUTES_NAME,
                                                         SIGNATURE_NAME, PATCH_METADATA_NAME};

class Archive {
public:
    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive() { close(); }
    HANDLE* out() { return &h_; }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void close() {
        if (h_) SFileCloseArchive(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

std::string LibraryReason(DWORD err) {
    std::string what;
    switch (err) {
        case ERROR_BAD_FORMAT:
            what = "its header or tables are not in a form the library reads";
            break;
        case ERROR_FILE_CORRUPT: what = "it is damaged"; break;
        case ERROR_HANDLE_EOF: what = "it ends before its own tables"; break;
        case ERROR_FILE_INCOMPLETE: what = "parts of it are missing"; break;
        case ERROR_AVI_FILE: what = "the file is a video, not an archive"; break;
        case ERROR_NOT_SUPPORTED: what = "it uses something the library does not support"; break;
        default: what = err < 1000 ? std::strerror(static_cast<int>(err)) : "unknown error"; break;
    }
    return "the archive library cannot open the archive: " + what + " (StormLib error " +
           std::to_string(err) + ")";
}

// Opens path with the library's own search, and keeps what it opened only
// when that is the archive starting at start, its header at headerAt.
bool OpenBySearch(const std::string& path, std::uint64_t start, std::uint64_t headerAt,
                  Archive& archive) {
    DWORD flags = MPQ_OPEN_READ_ONLY;
    if (start == 0) flags |= MPQ_OPEN_NO_HEADER_SEARCH;
    if (!SFileOpenArchive(path.c_str(), 0, flags, archive.out())) {
        *archive.out() = nullptr;
        return false;
    }
    ULONGLONG at = ~0ull;
    if (SFileGetFileInfo(archive.get(), SFileMpqHeaderOffset, &at, sizeof at, nullptr) &&
        at == headerAt)
        return true;
    archive.close();
    return false;
}

// Copies length bytes at offset from of in to the start of out, inside the
// kernel: copy_file_range, which shares the blocks where the file system can,
// or sendfile between file systems.
Status CopyBytes(int in, std::uint64_t from, int out, std::uint64_t length,
                 const std::string& path) {
    auto inPos = static_cast<off_t>(from);
    while (length > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
        const ssize_t n = ::copy_file_range(in, &inPos, out, nullptr, piece, 0);
        if (n > 0) {
            length -= static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0) return Error::other(path, "the file is shorter than when it was opened");
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return Error::fromErrno(errno, path);
        // copy_file_range does not work between these files: sendfile reads
        // at an offset and writes at the output's position.
        const ssize_t s = ::sendfile(out, in, &inPos, piece);
        if (s > 0) {
            length -= static_cast<std::uint64_t>(s);
            continue;
        }
        if (s == 0) return Error::other(path, "the file is shorter than when it was opened");
        if (errno != EINTR) return Error::fromErrno(errno, path);
    }
    return {};
}

// Opens a copy of the archive's bytes alone, in a temporary file that is
// removed again at once: the library then has nothing else to choose from.
Result<bool> OpenCopy(const std::string& path, std::uint64_t start, std::uint64_t length,
                      Archive& archive) {
    std::error_code ec;
    std::string name =
        (std::filesystem::temp_directory_path(ec) / "corvatel-archive.XXXXXX").string();
    if (ec) name = "/tmp/corvatel-archive.XXXXXX";
    const int out = ::mkstemp(name.data());
    if (out < 0) return Error::fromErrno(errno, name);
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Status copied =
        in < 0 ? Status(Error::fromErrno(errno, path)) : CopyBytes(in, start, out, length, path);
    if (in >= 0) ::close(in);
    ::close(out);
    bool opened = false;
    if (copied)
        opened = SFileOpenArchive(name.c_str(), 0, MPQ_OPEN_READ_ONLY | MPQ_OPEN_NO_HEADER_SEARCH,
                                  archive.out());
    const DWORD err = opened ? ERROR_SUCCESS : GetLastError();
    ::unlink(name.c_str());  // the library holds its own descriptor
    if (!copied) return copied.error();
    if (!opened) *archive.out() = nullptr;
    SetLastError(err);
    return opened;
}

std::vector<ArchiveFile> ListFiles(const Archive& archive) {
    std::vector<ArchiveFile> files;
    SFILE_FIND_DATA found;
    HANDLE find = SFileFindFirstFile(archive.get(), "*", &found, nullptr);
    if (!find) return files;
    do {
        const std::string name = found.cFileName;
        if (std::find(kInternalNames.begin(), kInternalNames.end(), name) != kInternalNames.end())
            continue;
        files.push_back({name, found.dwFileSize, found.dwCompSize,
                         (found.dwFileFlags & MPQ_FILE_COMPRESS_MASK) != 0,
                         (found.dwFileFlags & MPQ_FILE_ENCRYPTED) != 0,
                         static_cast<std::uint16_t>(found.lcLocale)});
    } while (SFileFindNextFile(find, &found));
    SFileFindClose(find);
    std::sort(files.begin(), files.end(), [](const ArchiveFile& a, const ArchiveFile& b) {
        return a.name != b.name ? a.name < b.name : a.locale < b.locale;
    });
    return files;
}

// Opens the archive of report (as ReadArchiveHead read it) with the library,
// after checking that its header is safe to hand over. False, with
// report.failure saying why, when it cannot be opened.
Result<bool> OpenArchive(const std::string& path, ArchiveReport& report, Archive& archive) {
    if (auto why =
            UnreadableHeader(report.header, report.length - (report.headerAt - report.start))) {
        report.failure =
            "the archive cannot be read: " + *why + "; the archive library is not given it";
        return false;
    }
    const std::uint64_t start = report.start;
    // An archive at the start of the file is the library's first candidate;
    // anywhere else the library's own search may stop short of it.
    bool opened = start < kLibrarySearchEnd && OpenBySearch(path, start, report.headerAt, archive);
    if (!opened && start > 0) {
        auto copy = OpenCopy(path, start, report.length, archive);
        if (!copy) return copy.error();
        opened = *copy;
    }
    if (!opened) report.failure = LibraryReason(GetLastError());
    return opened;
}

}  // namespace

Result<ArchiveReport> ReadArchive(const std::string& path, std::uint64_t start) {
    auto head = ReadArchiveHead(path, start);
    if (!head) return head;
    Archive archive;
    auto opened = OpenArchive(path, *head, archive);
    if (!opened) return opened.error();
    if (*opened) {
        head->files = ListFiles(archive);
        head->listfile = SFileHasFile(archive.get(), LISTFILE_NAME);
    }
    return head;
}

Result<LibraryOpen> TryOpenArchive(const std::string& path, std::uint64_t start) {
    auto head = ReadArchiveHead(path, start);
    if (!head) return head.error();
    Archive archive;
    auto opened = OpenArchive(path, *head, archive);
    if (!opened) return opened.error();
    LibraryOpen result{head->length, std::nullopt};
    if (!*opened) result.failure = head->failure;
    return result;
}

}  // namespace corvatel::mpq
