// The file layer on Windows, through the Win32 API: paths are UTF-8 in the
// program and UTF-16 at the calls, reads and writes take 64-bit offsets of
// their own (no file position, no text mode), and a replacement moves over
// its target in one step.
//
// A File keeps its handle as a C runtime descriptor (_open_osfhandle), so the
// class looks the same on every platform.
#include <windows.h>
#include <winioctl.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "core/file_io.h"
#include "core/file_io_internal.h"
#include "core/wide.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L  // missing from mingw's winerror.h
#endif

namespace corvatel::io {
namespace {

using detail::injected;
using detail::systemError;

// The system's text for code, in the byte text of the program's messages
// (Latin-1). English when Windows has it; a character beyond Latin-1 shows
// as '?'.
std::string reasonOf(DWORD code) {
    constexpr DWORD kFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t* text = nullptr;
    auto format = [&](DWORD language) {
        return ::FormatMessageW(kFlags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0,
                                nullptr);
    };
    DWORD n = format(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (n == 0) n = format(0);
    std::string out;
    for (DWORD i = 0; i < n; ++i) out.push_back(text[i] < 0x100 ? static_cast<char>(text[i]) : '?');
    if (text) ::LocalFree(text);
    // One line without the closing full stop, as the C library words its reasons.
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ' ||
                            out.back() == '.'))
        out.pop_back();
    if (out.empty()) out = "Windows error " + std::to_string(code);
    return out;
}

}  // namespace

Error detail::systemError(DWORD code, std::string path) {
    ErrorKind kind = ErrorKind::Other;
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:  // open in a program that shares no writing: a running game
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_USER_MAPPED_FILE:  // mapped by a running program
            kind = ErrorKind::Access;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_QUOTA_EXCEEDED:
            kind = ErrorKind::DiskFull;
            break;
        default:
            break;
    }
    return Error{kind, std::move(path), reasonOf(code)};
}

namespace {

Error lastError(const std::string& path) { return systemError(::GetLastError(), path); }

// The path for a Win32 call. Past the length the plain form allows it becomes
// the full "\\?\" form, which has no such limit.
std::optional<std::wstring> nativePath(const std::string& path) {
    auto w = wide::FromUtf8(path);
    if (!w) return std::nullopt;
    constexpr std::size_t kPlainLimit = MAX_PATH - 12;  // what CreateDirectory takes
    if (w->size() < kPlainLimit || w->starts_with(L"\\\\?\\") || w->starts_with(L"\\\\.\\")) return w;
    const DWORD need = ::GetFullPathNameW(w->c_str(), 0, nullptr, nullptr);
    if (need == 0) return w;
    std::wstring full(need, L'\0');
    const DWORD n = ::GetFullPathNameW(w->c_str(), need, full.data(), nullptr);
    if (n == 0 || n >= need) return w;
    full.resize(n);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

Error badName(const std::string& path) { return systemError(ERROR_NO_UNICODE_TRANSLATION, path); }

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

// ReadFile and WriteFile move at most this much in one call.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
// Offsets are signed 64-bit numbers in Win32.
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max());

DWORD attributesOf(const std::string& path) {
    auto p = nativePath(path);
    return p ? ::GetFileAttributesW(p->c_str()) : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// --- File -------------------------------------------------------------------

File::File(File&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), earlyWriteback_(other.earlyWriteback_) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::_close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        earlyWriteback_ = other.earlyWriteback_;
        other.fd_ = -1;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::_close(fd_);
}

Result<File> File::open(const std::string& path, Mode mode) {
    if (int err = injected(Op::Open)) return Error::fromErrno(err, path);
    auto native = nativePath(path);
    if (!native) return badName(path);
    // Readers let everyone else in. A writer lets others read only: one
    // writer at a time, and a running program's file cannot be written.
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
        case Mode::Read: break;
        case Mode::ReadWrite:
            access |= GENERIC_WRITE;
            share = FILE_SHARE_READ;
            break;
        case Mode::Create:
            access |= GENERIC_WRITE;
            share = FILE_SHARE_READ;
            disposition = CREATE_NEW;
            break;
    }
    HANDLE h = ::CreateFileW(native->c_str(), access, share, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder cannot be opened as a file; Windows calls that "access denied".
        const DWORD attrs = ::GetFileAttributesW(native->c_str());
        if (code == ERROR_ACCESS_DENIED && attrs != INVALID_FILE_ATTRIBUTES &&
            (attrs & FILE_ATTRIBUTE_DIRECTORY))
            return Error::fromErrno(EISDIR, path);
        return systemError(code, path);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h),
                                     _O_BINARY | (mode == Mode::Read ? _O_RDONLY : _O_RDWR));
    if (fd < 0) {
        ::CloseHandle(h);
        return Error::fromErrno(EMFILE, path);
    }
    return File(fd, path);
}

Result<std::uint64_t> File::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(fd_), &size)) return lastError(path_);
    return static_cast<std::uint64_t>(size.QuadPart);
}

Result<std::size_t> File::readAt(std::uint64_t offset, std::span<char> buf) const {
    if (int err = injected(Op::Read)) return Error::fromErrno(err, path_);
    if (offset > kMaxOffset - buf.size()) return std::size_t{0};
    std::size_t got = 0;
    while (got < buf.size()) {
        const auto want = static_cast<DWORD>(std::min(buf.size() - got, kMaxTransfer));
        OVERLAPPED ov = at(offset + got);
        DWORD n = 0;
        if (!::ReadFile(handleOf(fd_), buf.data() + got, want, &n, &ov)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return lastError(path_);
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

Result<std::uint64_t> File::nextData(std::uint64_t offset) const {
    auto length = size();
    if (!length) return length.error();
    if (offset >= *length) return *length;
    FILE_ALLOCATED_RANGE_BUFFER query{};
    query.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
    query.Length.QuadPart = static_cast<LONGLONG>(*length - offset);
    FILE_ALLOCATED_RANGE_BUFFER first{};
    DWORD bytes = 0;
    if (!::DeviceIoControl(handleOf(fd_), FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, &first,
                           sizeof first, &bytes, nullptr) &&
        ::GetLastError() != ERROR_MORE_DATA)
        return offset;  // the file system cannot tell: assume data
    if (bytes < sizeof first) return *length;  // only holes follow
    const auto start = static_cast<std::uint64_t>(first.FileOffset.QuadPart);
    return start > offset ? start : offset;
}

Status File::writeAt(std::uint64_t offset, std::span<const char> data) {
    if (int err = injected(Op::Write)) return Error::fromErrno(err, path_);
    if (offset > kMaxOffset - data.size()) return Error::fromErrno(EFBIG, path_);
    std::size_t done = 0;
    while (done < data.size()) {
        const auto want = static_cast<DWORD>(std::min(data.size() - done, kMaxTransfer));
        OVERLAPPED ov = at(offset + done);
        DWORD n = 0;
        if (!::WriteFile(handleOf(fd_), data.data() + done, want, &n, &ov)) return lastError(path_);
        if (n == 0) return systemError(ERROR_DISK_FULL, path_);
        done += n;
    }
    return {};
}

Status File::resize(std::uint64_t length) {
    if (int err = injected(Op::Resize)) return Error::fromErrno(err, path_);
    if (length > kMaxOffset) return Error::fromErrno(EFBIG, path_);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFileInformationByHandle(handleOf(fd_), FileEndOfFileInfo, &end, sizeof end))
        return lastError(path_);
    return {};
}

Status File::sync() {
    if (int err = injected(Op::Sync)) return Error::fromErrno(err, path_);
    if (!::FlushFileBuffers(handleOf(fd_))) return lastError(path_);
    return {};
}

Status File::close() {
    if (fd_ < 0) return {};
    const int fd = fd_;
    fd_ = -1;
    if (int err = injected(Op::Close)) {
        ::_close(fd);
        return Error::fromErrno(err, path_);
    }
    if (::_close(fd) != 0) return systemError(static_cast<DWORD>(_doserrno), path_);
    return {};
}

// --- whole-file operations --------------------------------------------------------

bool exists(const std::string& path) {
    const DWORD attrs = attributesOf(path);
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// What names a file on Windows: its volume and its number there. Every
// spelling of a path (case, '/' or '\', short 8.3 names, hard links) gives
// the same identity.
struct Identity {
    ULONGLONG volume = 0;
    FILE_ID_128 id{};
};

std::optional<Identity> identityOf(const std::string& path) {
    auto native = nativePath(path);
    if (!native) return std::nullopt;
    HANDLE h = ::CreateFileW(native->c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<Identity> result;
    FILE_ID_INFO idInfo{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandleEx(h, FileIdInfo, &idInfo, sizeof idInfo)) {
        result = Identity{idInfo.VolumeSerialNumber, idInfo.FileId};
    } else if (::GetFileInformationByHandle(h, &info)) {
        // File systems with 64-bit numbers only.
        Identity ident;
        ident.volume = info.dwVolumeSerialNumber;
        const ULONGLONG index = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        std::memcpy(ident.id.Identifier, &index, sizeof index);
        result = ident;
    }
    ::CloseHandle(h);
    return result;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    const auto ia = identityOf(a);
    const auto ib = identityOf(b);
    return ia && ib && ia->volume == ib->volume &&
           std::memcmp(ia->id.Identifier, ib->id.Identifier, sizeof ia->id.Identifier) == 0;
}

Status rename(const std::string& from, const std::string& to) {
    if (int err = injected(Op::Rename)) return Error::fromErrno(err, to);
    auto nativeFrom = nativePath(from);
    auto nativeTo = nativePath(to);
    if (!nativeFrom) return badName(from);
    if (!nativeTo) return badName(to);
    if (!::MoveFileExW(nativeFrom->c_str(), nativeTo->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastError(to);
    return {};
}

Status remove(const std::string& path) {
    if (int err = injected(Op::Remove)) return Error::fromErrno(err, path);
    auto native = nativePath(path);
    if (!native) return badName(path);
    if (!::DeleteFileW(native->c_str())) return lastError(path);
    return {};
}

// --- Replacement --------------------------------------------------------------

namespace {

// The attributes a replaced file keeps, as Linux keeps the permission bits.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

Result<Replacement> Replacement::begin(const std::string& target, const std::string& modeOf) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = detail::tempNameFor(target, ::GetCurrentProcessId(), ++serial);
        errno = 0;
        auto file = File::open(temp, Mode::Create);
        if (!file) {
            if (errno == EEXIST || attributesOf(temp) != INVALID_FILE_ATTRIBUTES) continue;
            // The error names the file the user chose, not our temporary name.
            return Error{file.error().kind, target, file.error().reason};
        }
        DWORD attrs = attributesOf(target);
        if (attrs == INVALID_FILE_ATTRIBUTES && !modeOf.empty()) attrs = attributesOf(modeOf);
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & kKeptAttributes)) {
            FILE_BASIC_INFO basic{};  // times of zero stay as they are
            basic.FileAttributes = attrs & kKeptAttributes;
            (void)::SetFileInformationByHandle(handleOf(file->fd_), FileBasicInfo, &basic,
                                               sizeof basic);
        }
        // Errors while writing name the file the user chose.
        file->path_ = target;
        file->earlyWriteback_ = true;
        return Replacement(std::move(*file), std::move(temp), target);
    }
    return Error::fromErrno(EEXIST, target);
}

Replacement::~Replacement() {
    if (done_ || temp_.empty()) return;
    (void)file_.close();
    if (auto native = nativePath(temp_)) {
        // A read-only file cannot be deleted.
        ::SetFileAttributesW(native->c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(native->c_str());
    }
}

Status Replacement::commit() {
    CORVATEL_TRY(file_.sync());
    CORVATEL_TRY(file_.close());
    CORVATEL_TRY(rename(temp_, target_));
    done_ = true;
    return {};
}

// --- File stamps ------------------------------------------------------------

Result<FileStamp> stamp(const std::string& path) {
    auto native = nativePath(path);
    if (!native) return badName(path);
    HANDLE h = ::CreateFileW(native->c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError(path);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = ::GetFileInformationByHandle(h, &info);
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (!got) return systemError(err, path);
    // FILETIME counts 100 ns from 1601; 11,644,473,600 seconds lie before 1970.
    constexpr std::int64_t kTicksTo1970 = 116'444'736'000'000'000;
    const auto ticks = static_cast<std::int64_t>((ULONGLONG{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                                 info.ftLastWriteTime.dwLowDateTime);
    return FileStamp{info.dwVolumeSerialNumber,
                     (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                     (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                     (ticks - kTicksTo1970) * 100};
}

}  // namespace corvatel::io
