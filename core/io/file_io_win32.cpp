// The file layer on Windows, through the Win32 API: paths are UTF-8 in the
// program and UTF-16 at the calls, reads and writes take 64-bit offsets of
// their own (no file position, no text mode), and a replacement moves over
// its target in one step.
//
// A File keeps its handle as a C runtime descriptor (_open_osfhandle), so the
// class looks the same on every platform.
#include <windows.h>
#include <winioctl.h>
// After windows.h, whose types it uses.
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/io/file_io.h"
#include "core/io/file_io_internal.h"
#include "core/io/paths.h"
#include "core/io/wide.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L  // missing from mingw's winerror.h
#endif

namespace corvatel::io {
namespace {

using detail::Injected;
using detail::SystemError;

// The system's text for code, in the byte text of the program's messages
// (Latin-1). English when Windows has it; a character beyond Latin-1 shows
// as '?'.
std::string ReasonOf(DWORD code) {
    constexpr DWORD kFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t* text = nullptr;
    auto format = [&](DWORD language) {
        return ::FormatMessageW(kFlags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text),
                                0, nullptr);
    };
    DWORD n = format(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (n == 0) n = format(0);
    std::string out;
    for (DWORD i = 0; i < n; ++i) out.push_back(text[i] < 0x100 ? static_cast<char>(text[i]) : '?');
    if (text) ::LocalFree(text);
    // One line without the closing full stop, as the C library words its reasons.
    while (!out.empty() &&
           (out.back() == '\r' || out.back() == '\n' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    if (out.empty()) out = "Windows error " + std::to_string(code);
    return out;
}

// The final path of the open file h (GetFinalPathNameByHandleW with flags),
// however long: the room is grown until it fits. Some systems count the
// closing zero in the room they ask for and some do not, so one more is
// given each time. None when the system cannot say; GetLastError says why.
std::optional<std::wstring> FinalPathOf(HANDLE h, DWORD flags) {
    std::wstring full(MAX_PATH, L'\0');
    for (int tries = 0; tries < 8; ++tries) {
        const DWORD n =
            ::GetFinalPathNameByHandleW(h, full.data(), static_cast<DWORD>(full.size()), flags);
        if (n == 0) return std::nullopt;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(static_cast<std::size_t>(n) + 1);
    }
    return std::nullopt;
}

}  // namespace

Error detail::SystemError(DWORD code, std::string path, Side side) {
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
        case ERROR_DISK_QUOTA_EXCEEDED: kind = ErrorKind::DiskFull; break;
        default: break;
    }
    return Error{kind, std::move(path), ReasonOf(code), static_cast<int>(code), side};
}

namespace {

Error LastError(const std::string& path, Side side) {
    return SystemError(::GetLastError(), path, side);
}

// The path for a Win32 call. Past the length the plain form allows it becomes
// the full "\\?\" form, which has no such limit.
std::optional<std::wstring> NativePath(const std::string& path) {
    auto w = wide::FromUtf8(path);
    if (!w) return std::nullopt;
    constexpr std::size_t kPlainLimit = MAX_PATH - 12;  // what CreateDirectory takes
    if (w->size() < kPlainLimit || w->starts_with(L"\\\\?\\") || w->starts_with(L"\\\\.\\"))
        return w;
    const DWORD need = ::GetFullPathNameW(w->c_str(), 0, nullptr, nullptr);
    if (need == 0) return w;
    std::wstring full(need, L'\0');
    const DWORD n = ::GetFullPathNameW(w->c_str(), need, full.data(), nullptr);
    if (n == 0 || n >= need) return w;
    full.resize(n);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

Error BadName(const std::string& path, Side side) {
    return SystemError(ERROR_NO_UNICODE_TRANSLATION, path, side);
}

// The refusal of something that is not a file on a disk, by what it is.
Error NotRegular(const std::string& path, DWORD type, Side side) {
    const char* what = type == FILE_TYPE_PIPE   ? "a named pipe"
                       : type == FILE_TYPE_CHAR ? "a device"
                                                : "not a file";
    return Error::other(path,
                        std::string("not a regular file but ") + what +
                            ": it is neither read nor written",
                        side);
}

HANDLE HandleOf(int fd) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C library hands the handle over as a number
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

OVERLAPPED OverlappedAt(std::uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

// ReadFile and WriteFile move at most this much in one call.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
// Offsets are signed 64-bit numbers in Win32.
constexpr std::uint64_t kMaxOffset =
    static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max());

DWORD AttributesOf(const std::string& path) {
    auto p = NativePath(path);
    return p ? ::GetFileAttributesW(p->c_str()) : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// --- File -------------------------------------------------------------------

void File::release() noexcept {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
}

Result<File> File::open(const std::string& path, Mode mode) {
    const Side side = mode == Mode::Read ? Side::Read : Side::Write;
    if (int err = Injected(Op::Open)) return Error::fromErrno(err, path, side);
    auto native = NativePath(path);
    if (!native) return BadName(path, side);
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
            // With the right to delete it through the handle, where granted:
            // a replacement's new file is marked to go when its handle closes.
            access |= GENERIC_WRITE | DELETE;
            share = FILE_SHARE_READ;
            disposition = CREATE_NEW;
            break;
    }
    auto create = [&] {
        return ::CreateFileW(native->c_str(), access, share, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE h = create();
    if (h == INVALID_HANDLE_VALUE && (access & DELETE) && ::GetLastError() == ERROR_ACCESS_DENIED) {
        access &= ~DWORD{DELETE};
        h = create();
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder cannot be opened as a file; Windows calls that "access denied".
        const DWORD attrs = ::GetFileAttributesW(native->c_str());
        if (code == ERROR_ACCESS_DENIED && attrs != INVALID_FILE_ATTRIBUTES &&
            (attrs & FILE_ATTRIBUTE_DIRECTORY))
            return Error::fromErrno(EISDIR, path, side);
        return SystemError(code, path, side);
    }
    // Nothing but a file on a disk is read or written: not a device (NUL,
    // CON, COM1), not a pipe.
    const DWORD type = ::GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return NotRegular(path, type, side);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h),
                                     _O_BINARY | (mode == Mode::Read ? _O_RDONLY : _O_RDWR));
    if (fd < 0) {
        ::CloseHandle(h);
        return Error::fromErrno(EMFILE, path, side);
    }
    File file(fd, path);
    file.side_ = side;
    return file;
}

Result<std::uint64_t> File::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(HandleOf(fd_), &size)) return LastError(path_, side_);
    return static_cast<std::uint64_t>(size.QuadPart);
}

namespace {

// Reads up to buf.size() bytes of h at offset: fewer only at the end.
Result<std::size_t> ReadRaw(int fd, const std::string& path, Side side, std::uint64_t offset,
                            std::span<char> buf) {
    if (offset > kMaxOffset - buf.size()) return std::size_t{0};
    std::size_t got = 0;
    while (got < buf.size()) {
        const auto want = static_cast<DWORD>(std::min(buf.size() - got, kMaxTransfer));
        OVERLAPPED ov = OverlappedAt(offset + got);
        DWORD n = 0;
        if (!::ReadFile(HandleOf(fd), buf.data() + got, want, &n, &ov)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return LastError(path, side);
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

Status WriteRaw(int fd, const std::string& path, std::uint64_t offset, std::span<const char> data) {
    if (offset > kMaxOffset - data.size()) return Error::fromErrno(EFBIG, path, Side::Write);
    std::size_t done = 0;
    while (done < data.size()) {
        const auto want = static_cast<DWORD>(std::min(data.size() - done, kMaxTransfer));
        OVERLAPPED ov = OverlappedAt(offset + done);
        DWORD n = 0;
        if (!::WriteFile(HandleOf(fd), data.data() + done, want, &n, &ov))
            return LastError(path, Side::Write);
        if (n == 0) return SystemError(ERROR_DISK_FULL, path, Side::Write);
        done += n;
    }
    return {};
}

}  // namespace

Result<std::size_t> File::readAt(std::uint64_t offset, std::span<char> buf) const {
    std::uint64_t limit = 0;
    if (int err = Injected(Op::Read, limit)) return Error::fromErrno(err, path_, side_);
    if (limit < buf.size()) buf = buf.first(static_cast<std::size_t>(limit));
    return ReadRaw(fd_, path_, side_, offset, buf);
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
    if (!::DeviceIoControl(HandleOf(fd_), FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query,
                           &first, sizeof first, &bytes, nullptr) &&
        ::GetLastError() != ERROR_MORE_DATA)
        return offset;                         // the file system cannot tell: assume data
    if (bytes < sizeof first) return *length;  // only holes follow
    const auto start = static_cast<std::uint64_t>(first.FileOffset.QuadPart);
    return start > offset ? start : offset;
}

Status File::writeAt(std::uint64_t offset, std::span<const char> data) {
    if (int err = Injected(Op::Write)) return Error::fromErrno(err, path_, Side::Write);
    return WriteRaw(fd_, path_, offset, data);
}

Result<std::uint64_t> File::copyThroughBuffer(const File& source, std::uint64_t from,
                                              std::uint64_t to, std::uint64_t length) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 20));
    std::vector<char> buf(size);
    std::uint64_t done = 0;
    while (done < length) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - done));
        auto got = ReadRaw(source.fd_, source.path_, source.side_, from + done,
                           std::span<char>(buf.data(), piece));
        if (!got) return got.error();
        if (*got == 0) break;  // the source ended
        CORVATEL_TRY(WriteRaw(fd_, path_, to + done, std::span<const char>(buf.data(), *got)));
        done += *got;
    }
    return done;
}

// Windows copies whole files in the kernel, never a range of one into
// another at an offset: the bytes pass through a buffer.
Result<std::uint64_t> File::copyFrom(const File& source, std::uint64_t from, std::uint64_t to,
                                     std::uint64_t length) {
    std::uint64_t limit = 0;
    if (int err = Injected(Op::Read, limit))
        return Error::fromErrno(err, source.path_, source.side_);
    if (int err = Injected(Op::Write)) return Error::fromErrno(err, path_, Side::Write);
    return copyThroughBuffer(source, from, to, std::min(length, limit));
}

Status File::resize(std::uint64_t length) {
    if (int err = Injected(Op::Resize)) return Error::fromErrno(err, path_, Side::Write);
    if (length > kMaxOffset) return Error::fromErrno(EFBIG, path_, Side::Write);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFileInformationByHandle(HandleOf(fd_), FileEndOfFileInfo, &end, sizeof end))
        return LastError(path_, Side::Write);
    return {};
}

Status File::sync() {
    if (int err = Injected(Op::Sync)) return Error::fromErrno(err, path_, Side::Write);
    if (!::FlushFileBuffers(HandleOf(fd_))) return LastError(path_, Side::Write);
    return {};
}

Status File::close() {
    if (fd_ < 0) return {};
    const int fd = fd_;
    fd_ = -1;
    if (int err = Injected(Op::Close)) {
        ::_close(fd);
        return Error::fromErrno(err, path_, side_);
    }
    if (::_close(fd) != 0) return SystemError(static_cast<DWORD>(_doserrno), path_, side_);
    return {};
}

// --- whole-file operations --------------------------------------------------------

Result<bool> Exists(const std::string& path) {
    if (int err = Injected(Op::Stat)) return Error::fromErrno(err, path, Side::Read);
    auto native = NativePath(path);
    if (!native) return BadName(path, Side::Read);
    if (::GetFileAttributesW(native->c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
        code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH || code == ERROR_DIRECTORY)
        return false;
    return SystemError(code, path, Side::Read);
}

namespace {

// What names a file on Windows: its volume and its number there. Every
// spelling of a path (case, '/' or '\', short 8.3 names, hard links) gives
// the same identity.
struct Identity {
    ULONGLONG volume = 0;
    FILE_ID_128 id{};
};

std::optional<Identity> IdentityOfHandle(HANDLE h) {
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
    return result;
}

std::optional<Identity> IdentityOf(const std::string& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    HANDLE h = ::CreateFileW(native->c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    auto result = IdentityOfHandle(h);
    ::CloseHandle(h);
    return result;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    const auto ia = IdentityOf(a);
    const auto ib = IdentityOf(b);
    return ia && ib && ia->volume == ib->volume &&
           std::memcmp(ia->id.Identifier, ib->id.Identifier, sizeof ia->id.Identifier) == 0;
}

Status Rename(const std::string& from, const std::string& to) {
    if (int err = Injected(Op::Rename)) return Error::fromErrno(err, to, Side::Write);
    auto nativeFrom = NativePath(from);
    auto nativeTo = NativePath(to);
    if (!nativeFrom) return BadName(from, Side::Write);
    if (!nativeTo) return BadName(to, Side::Write);
    if (!::MoveFileExW(nativeFrom->c_str(), nativeTo->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return LastError(to, Side::Write);
    return {};
}

Status Remove(const std::string& path) {
    if (int err = Injected(Op::Remove)) return Error::fromErrno(err, path, Side::Write);
    auto native = NativePath(path);
    if (!native) return BadName(path, Side::Write);
    if (!::DeleteFileW(native->c_str())) return LastError(path, Side::Write);
    return {};
}

// --- WriteLock ------------------------------------------------------------------

namespace {

// The locks this process holds, one per locked file, shared by every
// WriteLock on it. The lock is a named mutex, not a lock on the file itself:
// a handle kept open on the file would stop the rename that replaces it, and
// a locked range would stop the writes. The mutex is named after the file's
// full path as the system resolves it (links, short names and case undone):
// a number of the file itself can be taken by a new file once the old one is
// replaced, while its lock is still held.
struct HeldLock {
    HANDLE mutex = nullptr;  // null: a free slot
    std::wstring name;
    int users = 0;
};

std::vector<HeldLock>& HeldLocks() {
    static std::vector<HeldLock> held;
    return held;
}

// The mutex's name for the open file h: the same in every process of the
// user's session. Object names are short, so the file's identity is hashed
// (FNV-1a): its final path, or, where the system cannot give that (wine
// gives none past MAX_PATH characters), its volume and file index, which
// every process finds alike for the same file.
std::optional<std::wstring> LockName(HANDLE h) {
    auto named = [](const std::wstring& identity) {
        std::uint64_t hash = 14695981039346656037u;
        for (wchar_t c : identity) {
            hash ^= static_cast<std::uint16_t>(c);
            hash *= 1099511628211u;
        }
        std::wstring name = L"Local\\corvatel-write-";
        for (int shift = 60; shift >= 0; shift -= 4)
            name += L"0123456789abcdef"[(hash >> shift) & 0xF];
        return name;
    };
    for (DWORD volume : {DWORD{VOLUME_NAME_GUID}, DWORD{VOLUME_NAME_DOS}}) {
        std::optional<std::wstring> full = FinalPathOf(h, volume);
        if (!full) continue;
        ::CharUpperBuffW(full->data(), static_cast<DWORD>(full->size()));
        return named(*full);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
    return named(L"file " + std::to_wstring(info.dwVolumeSerialNumber) + L" " +
                 std::to_wstring(info.nFileIndexHigh) + L" " + std::to_wstring(info.nFileIndexLow));
}

}  // namespace

Result<WriteLock> WriteLock::acquire(const std::string& path) {
    std::optional<std::wstring> name;
    {
        // Opened only to be locked: its failures are failures to write.
        auto file = File::open(path, Mode::Read);
        if (!file) return file.error().writing();
        name = LockName(HandleOf(file->fd_));
        if (!name) return LastError(path, Side::Write);
    }
    auto& held = HeldLocks();
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i].mutex && held[i].name == *name) {
            ++held[i].users;
            return WriteLock(static_cast<int>(i));
        }
    if (int err = Injected(Op::Lock)) return Error::fromErrno(err, path, Side::Write);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name->c_str());
    if (!mutex) return LastError(path, Side::Write);
    const DWORD waited = ::WaitForSingleObject(mutex, 0);
    if (waited == WAIT_TIMEOUT) {
        ::CloseHandle(mutex);
        return Error{ErrorKind::Access, path, std::string(kLockedText), 0, Side::Write};
    }
    if (waited == WAIT_FAILED) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(mutex);
        return SystemError(code, path, Side::Write);
    }
    // Ours (WAIT_ABANDONED: its last holder ended without letting go).
    std::size_t slot = 0;
    while (slot < held.size() && held[slot].mutex) ++slot;
    if (slot == held.size()) held.emplace_back();
    held[slot] = HeldLock{mutex, std::move(*name), 1};
    return WriteLock(static_cast<int>(slot));
}

void detail::ReleaseHeldLock(std::size_t slot) {
    HeldLock& h = HeldLocks()[slot];
    if (--h.users > 0) return;
    ::ReleaseMutex(h.mutex);
    ::CloseHandle(h.mutex);
    h = HeldLock{};
}

// --- Replacement --------------------------------------------------------------

namespace {

// The attributes a replaced file keeps, as Linux keeps the permission bits.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file a symbolic link or junction at path leads to, as a full path.
Result<std::string> FinalTarget(const std::string& path, const std::wstring& native) {
    HANDLE h = ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError(path, Side::Write);
    std::optional<std::wstring> full = FinalPathOf(h, 0);
    const DWORD code = ::GetLastError();
    ::CloseHandle(h);
    if (!full) return SystemError(code, path, Side::Write);
    return wide::ToUtf8(*full);
}

// Marks the file of h to be deleted when its last handle closes, or clears
// the mark: the system keeps the promise even when the process is killed.
bool MarkDeleted(HANDLE h, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

// Forces the entries of the folder of path (a rename into it) to the disk.
Status SyncFolder(const std::string& path, const std::string& shown) {
    Error e;
    if (int err = Injected(Op::Sync)) {
        e = Error::fromErrno(err, shown, Side::Write);
    } else {
        std::string folder(paths::FolderPart(path));
        if (folder.empty()) folder = ".";
        auto native = NativePath(folder);
        if (!native) return BadName(shown, Side::Write);
        HANDLE h = ::CreateFileW(native->c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        const bool flushed = h != INVALID_HANDLE_VALUE && ::FlushFileBuffers(h);
        const DWORD code = ::GetLastError();
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        // A file system that flushes no folders, or no right to ask it:
        // MOVEFILE_WRITE_THROUGH has already waited for the rename.
        if (flushed || code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION) return {};
        e = SystemError(code, shown, Side::Write);
    }
    e.reason += " (the new file is in place, but its folder could not be forced to the disk)";
    return e;
}

// Moves from to to unless something is at to. Counted as Op::Rename.
Status MoveIfAbsent(const std::string& from, const std::string& to, const std::string& shown) {
    if (int err = Injected(Op::Rename)) return Error::fromErrno(err, to, Side::Write);
    auto nativeFrom = NativePath(from);
    auto nativeTo = NativePath(to);
    if (!nativeFrom) return BadName(from, Side::Write);
    if (!nativeTo) return BadName(to, Side::Write);
    if (::MoveFileExW(nativeFrom->c_str(), nativeTo->c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD code = ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return Error{ErrorKind::Access, shown, kNewcomerText, EEXIST, Side::Write};
    return SystemError(code, to, Side::Write);
}

}  // namespace

Result<Replacement> Replacement::begin(const std::string& target, const std::string& modeOf) {
    Replacement r;
    r.shown_ = target;
    // Errors name the file the user chose, not the temporary one.
    auto named = [&](const Error& e) {
        return Error{e.kind, target, e.reason, e.code, Side::Write};
    };
    if (int err = Injected(Op::Stat)) return Error::fromErrno(err, target, Side::Write);
    auto native = NativePath(target);
    if (!native) return BadName(target, Side::Write);
    const DWORD attrs = ::GetFileAttributesW(native->c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) {
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) return Error::fromErrno(EISDIR, target, Side::Write);
        if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
            auto real = FinalTarget(target, *native);
            if (!real) return real.error();
            r.target_ = std::move(*real);
        } else {
            r.target_ = target;
        }
        // Taking the lock opens the file, which refuses a device or a pipe.
        auto lock = WriteLock::acquire(r.target_);
        if (!lock) return named(lock.error());
        r.lock_ = std::move(*lock);
        r.mode_ = attrs & kKeptAttributes;
    } else {
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            return SystemError(code, target, Side::Write);
        r.target_ = target;
        const DWORD source = modeOf.empty() ? INVALID_FILE_ATTRIBUTES : AttributesOf(modeOf);
        r.mode_ = source == INVALID_FILE_ATTRIBUTES ? 0 : source & kKeptAttributes;
    }

    // Windows has no unnamed files: a hidden name nobody can guess, never an
    // existing file's, marked for deletion at once so that the file goes with
    // its handle, even when this process is killed. Where the file system
    // refuses the mark, a killed process leaves the file behind.
    const std::string folder(paths::FolderPart(r.target_));
    const std::string name(paths::NamePart(r.target_));
    for (int attempt = 0;; ++attempt) {
        std::string temp = folder;
        temp.append(".").append(name).append(".").append(detail::RandomSuffix());
        auto file = File::open(temp, Mode::Create);
        if (!file) {
            // Taken: by the error's own number, or seen there now.
            const bool taken = file.error().code == EEXIST ||
                               file.error().code == static_cast<int>(ERROR_FILE_EXISTS) ||
                               AttributesOf(temp) != INVALID_FILE_ATTRIBUTES;
            if (taken && attempt < 100) continue;
            return named(file.error());
        }
        r.temp_ = std::move(temp);
        r.file_ = std::move(*file);
        r.file_.path_ = target;
        r.deletePending_ = MarkDeleted(HandleOf(r.file_.fd_), true);
        break;
    }
    r.file_.earlyWriteback_ = true;
    return r;
}

void Replacement::discard() {
    if (done_) return;
    (void)file_.close();
    if (temp_.empty() || deletePending_) return;  // gone with its handle
    if (auto native = NativePath(temp_)) {
        // A read-only file cannot be deleted.
        ::SetFileAttributesW(native->c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(native->c_str());
    }
    temp_.clear();
}

Status Replacement::commit() {
    CORVATEL_TRY(file_.sync());
    if (int err = Injected(Op::Attributes)) return Error::fromErrno(err, shown_, Side::Write);
    if (mode_ != 0) {
        FILE_BASIC_INFO basic{};  // times of zero stay as they are
        basic.FileAttributes = static_cast<DWORD>(mode_);
        if (!::SetFileInformationByHandle(HandleOf(file_.fd_), FileBasicInfo, &basic, sizeof basic))
            return LastError(shown_, Side::Write);
    }
    // The file must outlive its handle now. The mark goes only here, so a
    // killed process can leave it behind only between these three calls.
    if (deletePending_) {
        if (!MarkDeleted(HandleOf(file_.fd_), false)) return LastError(shown_, Side::Write);
        deletePending_ = false;
    }
    // A file is renamed only when all its open handles share deleting, and
    // ours shares reading only: it closes first.
    CORVATEL_TRY(file_.close());
    // Without the lock there was no file to replace: see onlyWhileAbsent().
    Status moved = onlyWhileAbsent_ && !lock_.held() ? MoveIfAbsent(temp_, target_, shown_)
                                                     : Rename(temp_, target_);
    if (!moved)
        return Error{moved.error().kind, shown_, moved.error().reason, moved.error().code,
                     Side::Write};
    done_ = true;
    return SyncFolder(target_, shown_);
}

// --- File stamps ------------------------------------------------------------

Result<FileStamp> Stamp(const std::string& path) {
    auto native = NativePath(path);
    if (!native) return BadName(path, Side::Read);
    HANDLE h = ::CreateFileW(native->c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError(path, Side::Read);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = ::GetFileInformationByHandle(h, &info);
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (!got) return SystemError(err, path, Side::Read);
    // FILETIME counts 100 ns from 1601; 11,644,473,600 seconds lie before 1970.
    constexpr std::int64_t kTicksTo1970 = 116'444'736'000'000'000;
    const auto ticks =
        static_cast<std::int64_t>((ULONGLONG{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    return FileStamp{info.dwVolumeSerialNumber,
                     (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                     (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                     (ticks - kTicksTo1970) * 100};
}

// --- folders ----------------------------------------------------------------

Result<std::vector<FolderEntry>> FolderEntries(const std::string& folder) {
    if (int err = Injected(Op::Stat)) return Error::fromErrno(err, folder, Side::Read);
    auto native = NativePath(paths::WithSeparator(folder) + "*");
    if (!native) return BadName(folder, Side::Read);
    WIN32_FIND_DATAW found{};
    HANDLE h = ::FindFirstFileExW(native->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                  nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return LastError(folder, Side::Read);
    std::vector<FolderEntry> entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(
                {wide::ToUtf8(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(h, &found));
    const DWORD code = ::GetLastError();
    ::FindClose(h);
    if (code != ERROR_NO_MORE_FILES) return SystemError(code, folder, Side::Read);
    return entries;
}

bool WritableFolder(const std::string& path) {
    const DWORD attrs = AttributesOf(path);
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // The folder's access list decides: try it with a file that goes again at once.
    const std::string probe = paths::WithSeparator(path) + "." + detail::RandomSuffix();
    auto native = NativePath(probe);
    if (!native) return false;
    HANDLE h = ::CreateFileW(native->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

std::string UserDataFolder() {
    wchar_t* folder = nullptr;
    std::string path;
    if (SUCCEEDED(
            ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder)))
        path = wide::ToUtf8(folder);
    // Freed whether or not the call succeeded, as the API asks.
    ::CoTaskMemFree(folder);
    return path;
}

Status MakeFolders(const std::string& path) {
    // Past a drive ("C:\") or a share ("\\server\share\"), each folder in turn.
    std::size_t from = 0;
    if (path.size() >= 2 && path[1] == ':') from = 2;
    if (path.starts_with("\\\\") || path.starts_with("//")) {
        const std::size_t server = path.find_first_of("\\/", 2);
        const std::size_t share =
            server == std::string::npos ? server : path.find_first_of("\\/", server + 1);
        from = share == std::string::npos ? path.size() : share;
    }
    while (from < path.size()) {
        std::size_t end = from + 1;
        while (end < path.size() && !paths::IsSeparator(path[end])) ++end;
        const std::string part = path.substr(0, end);
        from = end;
        if (paths::IsSeparator(part.back())) continue;
        auto native = NativePath(part);
        if (!native) return BadName(part, Side::Write);
        if (::CreateDirectoryW(native->c_str(), nullptr)) continue;
        const DWORD code = ::GetLastError();
        const DWORD attrs = ::GetFileAttributesW(native->c_str());
        // Something there already: a file in the way fails the next part.
        if (code == ERROR_ALREADY_EXISTS) continue;
        if (code == ERROR_ACCESS_DENIED && attrs != INVALID_FILE_ATTRIBUTES &&
            (attrs & FILE_ATTRIBUTE_DIRECTORY))
            continue;  // a drive's root or a share says so of itself
        return SystemError(code, part, Side::Write);
    }
    return {};
}

// --- processors -----------------------------------------------------------------

std::size_t UsableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) == 0 || process == 0)
        return 1;
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
}

// --- read-only mappings ------------------------------------------------------
//
// Windows does not let another program shorten a file while it is mapped
// (ERROR_USER_MAPPED_FILE), so a mapping keeps all its bytes: it stays intact.

Result<Mapping> Mapping::map(const File& file) {
    std::uint64_t limit = 0;
    if (int err = Injected(Op::Map, limit)) return Error::fromErrno(err, file.path_, file.side_);
    auto length = file.size();
    if (!length) return length.error();
    *length = std::min(*length, limit);
    if (*length > std::numeric_limits<std::size_t>::max() / 2)
        return Error::fromErrno(EFBIG, file.path_, file.side_);
    Mapping m;
    m.path_ = file.path_;
    if (*length == 0) return m;
    HANDLE section =
        ::CreateFileMappingW(HandleOf(file.fd_), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!section) return LastError(file.path_, file.side_);
    const auto size = static_cast<std::size_t>(*length);
    void* view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, size);
    const DWORD code = ::GetLastError();
    ::CloseHandle(section);  // the view keeps what it needs
    if (!view) return SystemError(code, file.path_, file.side_);
    m.data_ = static_cast<const char*>(view);
    m.size_ = size;
    return m;
}

void Mapping::release() {
    if (data_) ::UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

bool Mapping::intact() const { return true; }

Status Mapping::check() const { return {}; }

}  // namespace corvatel::io
