#include "mpq/archive_reader.h"

#include <StormLib.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string_view>

#include "core/io/copy.h"
#include "core/io/file_io.h"
#include "mpq/archive_head.h"

namespace corvatel::mpq {
namespace {

// The library looks for an archive header only in the first 128 MiB of a
// file (kLibrarySearchEnd), at every multiple of 512, and takes the first
// header it meets: a header of a later format or a user-data header (which
// points further on) before the core's archive, or an archive beyond that
// limit, gives it another archive or none.

// The library is opened on first use, not linked: it brings five more
// libraries (zlib, bzip2, tomcrypt, gmp, tommath) that the commands which
// never read an archive's tables would load and relocate at every start.
// Its header still gives the types and the constants.
#ifndef CORVATEL_STORMLIB_SONAME
#define CORVATEL_STORMLIB_SONAME "libstorm.so"
#endif

struct Library {
    decltype(&::SFileOpenArchive) openArchive = nullptr;
    decltype(&::SFileCloseArchive) closeArchive = nullptr;
    decltype(&::SFileGetFileInfo) getFileInfo = nullptr;
    decltype(&::SFileFindFirstFile) findFirstFile = nullptr;
    decltype(&::SFileFindNextFile) findNextFile = nullptr;
    decltype(&::SFileFindClose) findClose = nullptr;
    decltype(&::SFileHasFile) hasFile = nullptr;
    decltype(&::GetLastError) getLastError = nullptr;
    decltype(&::SetLastError) setLastError = nullptr;
    std::string failure;  // why it could not be loaded; empty once it is
};

// Reads symbol name of handle into to; false when the library lacks it.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& to) {
    void* symbol = ::dlsym(handle, name);
    if (!symbol) return false;
    to = reinterpret_cast<Function>(symbol);
    return true;
}

// The library, loaded by the first caller; kept for the process's life.
const Library& Storm() {
    static const Library library = [] {
        Library l;
        void* handle = ::dlopen(CORVATEL_STORMLIB_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            l.failure = std::string("the archive library (" CORVATEL_STORMLIB_SONAME
                                    ") cannot be loaded: ") +
                        (why ? why : "unknown reason");
            return l;
        }
        const bool all = Resolve(handle, "SFileOpenArchive", l.openArchive) &&
                         Resolve(handle, "SFileCloseArchive", l.closeArchive) &&
                         Resolve(handle, "SFileGetFileInfo", l.getFileInfo) &&
                         Resolve(handle, "SFileFindFirstFile", l.findFirstFile) &&
                         Resolve(handle, "SFileFindNextFile", l.findNextFile) &&
                         Resolve(handle, "SFileFindClose", l.findClose) &&
                         Resolve(handle, "SFileHasFile", l.hasFile) &&
                         Resolve(handle, "GetLastError", l.getLastError) &&
                         Resolve(handle, "SetLastError", l.setLastError);
        if (!all) {
            ::dlclose(handle);
            l = Library{};
            l.failure = "the archive library (" CORVATEL_STORMLIB_SONAME
                        ") lacks a function this program calls";
        }
        return l;
    }();
    return library;
}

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
        if (h_) Storm().closeArchive(h_);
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
    if (!Storm().openArchive(path.c_str(), 0, flags, archive.out())) {
        *archive.out() = nullptr;
        return false;
    }
    ULONGLONG at = ~0ull;
    if (Storm().getFileInfo(archive.get(), SFileMpqHeaderOffset, &at, sizeof at, nullptr) &&
        at == headerAt)
        return true;
    archive.close();
    return false;
}

// The folder the library's copy of an archive goes to.
std::string TempFolder() {
    std::error_code ec;
    std::string folder = std::filesystem::temp_directory_path(ec).string();
    if (ec || folder.empty()) folder = "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string RandomSuffix() {
    static std::mt19937_64 gen{std::random_device{}()};
    static std::mutex lock;
    const std::lock_guard<std::mutex> held(lock);
    constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 10; ++i) s.push_back(kChars[gen() % (sizeof kChars - 1)]);
    return s;
}

// A failure to make or write the copy is the temporary folder's: it names
// that folder, not the file the archive comes from.
Error InTempFolder(const std::string& folder, const Error& error, std::uint64_t length) {
    return Error{error.kind, folder,
                 "the temporary folder cannot take the copy of the archive (" +
                     std::to_string(length) +
                     " bytes) that the archive library reads: " + error.reason,
                 error.code, Side::Write};
}

// Opens a copy of the archive's bytes alone, in a temporary file that is
// removed again at once: the library then has nothing else to choose from.
Result<bool> OpenCopy(const std::string& path, std::uint64_t start, std::uint64_t length,
                      Archive& archive) {
    auto in = io::File::open(path, io::Mode::Read);
    if (!in) return in.error();
    const std::string folder = TempFolder();
    std::string name;
    io::File out;
    for (int attempt = 0;; ++attempt) {
        name = folder + "/corvatel-archive." + RandomSuffix();
        auto made = io::File::open(name, io::Mode::Create);
        if (made) {
            out = std::move(*made);
            break;
        }
        if (made.error().code == EEXIST && attempt < 100) continue;
        return InTempFolder(folder, made.error(), length);
    }
    Status copied = CopyRange(*in, start, out, 0, length);
    if (copied) copied = out.close();
    (void)in->close();
    if (!copied) {
        (void)out.close();
        (void)io::Remove(name);
        if (copied.error().side == Side::Write) return InTempFolder(folder, copied.error(), length);
        return copied.error();
    }
    const bool opened =
        Storm().openArchive(name.c_str(), 0, MPQ_OPEN_READ_ONLY | MPQ_OPEN_NO_HEADER_SEARCH,
                            archive.out());
    const DWORD err = opened ? ERROR_SUCCESS : Storm().getLastError();
    (void)io::Remove(name);  // the library holds its own descriptor
    if (!opened) *archive.out() = nullptr;
    Storm().setLastError(err);
    return opened;
}

std::vector<ArchiveFile> ListFiles(const Archive& archive) {
    std::vector<ArchiveFile> files;
    SFILE_FIND_DATA found;
    HANDLE find = Storm().findFirstFile(archive.get(), "*", &found, nullptr);
    if (!find) return files;
    do {
        const std::string name = found.cFileName;
        if (std::find(kInternalNames.begin(), kInternalNames.end(), name) != kInternalNames.end())
            continue;
        files.push_back({name, found.dwFileSize, found.dwCompSize,
                         (found.dwFileFlags & MPQ_FILE_COMPRESS_MASK) != 0,
                         (found.dwFileFlags & MPQ_FILE_ENCRYPTED) != 0,
                         static_cast<std::uint16_t>(found.lcLocale)});
    } while (Storm().findNextFile(find, &found));
    Storm().findClose(find);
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
    if (const std::string& unloaded = Storm().failure; !unloaded.empty()) {
        report.failure = unloaded;
        return false;
    }
    const std::uint64_t start = report.start;
    // An archive at the start of the file is the library's first candidate;
    // anywhere else the library's own search may stop short of it.
    bool opened = start < kLibrarySearchEnd && OpenBySearch(path, start, report.headerAt, archive);
    if (!opened && start > 0) {
        // The archive's own bytes, as its header declares them, as far as
        // the file has them: not whatever follows it to the end of the file.
        const std::uint64_t own =
            report.header.declaredSize
                ? std::min<std::uint64_t>(report.length, (report.headerAt - report.start) +
                                                             *report.header.declaredSize)
                : report.length;
        auto copy = OpenCopy(path, start, own, archive);
        if (!copy) return copy.error();
        opened = *copy;
    }
    if (!opened) report.failure = LibraryReason(Storm().getLastError());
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
        head->listfile = Storm().hasFile(archive.get(), LISTFILE_NAME);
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
