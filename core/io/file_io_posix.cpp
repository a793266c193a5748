#include "core/io/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "core/io/file_io_internal.h"
#include "core/io/pieces.h"

namespace corvatel::io {
namespace {

// Counts one call of kind op; true (with errno set) when it is to fail.
bool Injected(Op op) { return detail::Injected(op) != 0; }

Error LastError(const std::string& path, Side side) { return Error::fromErrno(errno, path, side); }

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int StatPath(const std::string& path, struct stat& st) {
    if (Injected(Op::Stat)) return -1;
    return ::stat(path.c_str(), &st);
}

// The refusal of something that is not a regular file, by what it is.
Error NotRegular(const std::string& path, mode_t mode, Side side) {
    if (S_ISDIR(mode)) return Error::fromErrno(EISDIR, path, side);
    const char* what = S_ISFIFO(mode)                   ? "a named pipe"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "not a file";
    return Error::other(path,
                        std::string("not a regular file but ") + what +
                            ": it is neither read nor written",
                        side);
}

using detail::RandomSuffix;

}  // namespace

// --- File -------------------------------------------------------------------

void File::release() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Result<File> File::open(const std::string& path, Mode mode) {
    const Side side = mode == Mode::Read ? Side::Read : Side::Write;
    if (Injected(Op::Open)) return LastError(path, side);
    // Without O_NONBLOCK opening a named pipe waits for the other end; the
    // kind is checked at once and the flag cleared for the regular file.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::ReadWrite: flags |= O_RDWR; break;
        case Mode::Create: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A socket cannot be opened at all: say what it is.
        struct stat st {};
        if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return NotRegular(path, st.st_mode, side);
        return LastError(path, side);
    }
    File file(fd, path);
    file.side_ = side;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return LastError(path, side);
    if (!S_ISREG(st.st_mode)) return NotRegular(path, st.st_mode, side);
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return LastError(path, side);
    return file;
}

Result<std::uint64_t> File::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return LastError(path_, side_);
    return static_cast<std::uint64_t>(st.st_size);
}

Result<std::size_t> File::readAt(std::uint64_t offset, std::span<char> buf) const {
    std::uint64_t limit = 0;
    if (detail::Injected(Op::Read, limit) != 0) return LastError(path_, side_);
    if (limit < buf.size()) buf = buf.first(static_cast<std::size_t>(limit));
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::size_t{0};
    std::size_t got = 0;
    while (got < buf.size()) {
        ssize_t n =
            ::pread(fd_, buf.data() + got, buf.size() - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError(path_, side_);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

Result<std::uint64_t> File::nextData(std::uint64_t offset) const {
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (at >= 0) return static_cast<std::uint64_t>(at);
    if (errno == ENXIO) return size();
    return offset;  // the file system cannot tell: assume data
}

Status File::writeAt(std::uint64_t offset, std::span<const char> data) {
    if (Injected(Op::Write)) return LastError(path_, Side::Write);
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                             static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError(path_, Side::Write);
        }
        if (n == 0) return Error::fromErrno(ENOSPC, path_, Side::Write);
        done += static_cast<std::size_t>(n);
    }
    // Only a hint: the sync that follows reports what goes wrong.
    constexpr std::size_t kLargeWrite = std::size_t{256} << 10;
    if (earlyWriteback_ && data.size() >= kLargeWrite)
        (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(data.size()),
                                SYNC_FILE_RANGE_WRITE);
    return {};
}

Result<std::uint64_t> File::copyThroughBuffer(const File& source, std::uint64_t from,
                                              std::uint64_t to, std::uint64_t length) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 20));
    std::vector<char> buf(size);
    std::uint64_t done = 0;
    while (done < length) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - done));
        const ssize_t got = ::pread(source.fd_, buf.data(), piece, static_cast<off_t>(from + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return LastError(source.path_, source.side_);
        }
        if (got == 0) break;  // the source ended
        const auto n = static_cast<std::size_t>(got);
        for (std::size_t put = 0; put < n;) {
            const ssize_t w =
                ::pwrite(fd_, buf.data() + put, n - put, static_cast<off_t>(to + done + put));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return LastError(path_, Side::Write);
            if (w == 0) return Error::fromErrno(ENOSPC, path_, Side::Write);
            put += static_cast<std::size_t>(w);
        }
        done += n;
    }
    return done;
}

Result<std::uint64_t> File::copyFrom(const File& source, std::uint64_t from, std::uint64_t to,
                                     std::uint64_t length) {
    std::uint64_t limit = 0;
    if (detail::Injected(Op::Read, limit) != 0) return LastError(source.path_, source.side_);
    if (Injected(Op::Write)) return LastError(path_, Side::Write);
    length = std::min(length, limit);
    std::uint64_t done = 0;
    while (done < length) {
        auto in = static_cast<off_t>(from + done);
        auto out = static_cast<off_t>(to + done);
        const auto want = static_cast<std::size_t>(length - done);
        const ssize_t n = ::copy_file_range(source.fd_, &in, fd_, &out, want, 0);
        if (n > 0) {
            done += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0) break;  // the source ended
        if (errno == EINTR) continue;
        // Not offered between these files (other file systems, an old
        // kernel): the rest goes through a buffer.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF) {
            auto rest = copyThroughBuffer(source, from + done, to + done, length - done);
            if (!rest) return rest.error();
            done += *rest;
            break;
        }
        // The kernel does not say which side failed: the written file is the
        // likelier and the one whose state matters.
        return LastError(path_, Side::Write);
    }
    constexpr std::uint64_t kLargeWrite = std::uint64_t{256} << 10;
    if (earlyWriteback_ && done >= kLargeWrite)
        (void)::sync_file_range(fd_, static_cast<off_t>(to), static_cast<off_t>(done),
                                SYNC_FILE_RANGE_WRITE);
    return done;
}

Status File::resize(std::uint64_t length) {
    if (Injected(Op::Resize)) return LastError(path_, Side::Write);
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return LastError(path_, Side::Write);
    return {};
}

Status File::sync() {
    if (Injected(Op::Sync) || ::fsync(fd_) != 0) return LastError(path_, Side::Write);
    return {};
}

Status File::close() {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    if (Injected(Op::Close)) {
        int err = errno;
        ::close(fd);
        errno = err;
        return LastError(path_, side_);
    }
    if (::close(fd) != 0 && errno != EINTR) return LastError(path_, side_);
    return {};
}

// --- whole-file operations --------------------------------------------------------

Result<bool> Exists(const std::string& path) {
    struct stat st {};
    if (StatPath(path, st) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return LastError(path, Side::Read);
}

Result<std::vector<FolderEntry>> FolderEntries(const std::string& folder) {
    DIR* dir = nullptr;
    if (!Injected(Op::Stat)) dir = ::opendir(folder.c_str());
    if (dir == nullptr) return LastError(folder, Side::Read);
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool isFolder = entry->d_type == DT_DIR;
        // A link, or a file system that does not say: ask what the name leads to.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({std::string(name), isFolder});
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) return Error::fromErrno(err, folder, Side::Read);
    return entries;
}

bool WritableFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string UserDataFolder() { return {}; }

Status MakeFolders(const std::string& path) {
    std::string::size_type from = 1;
    while (from <= path.size()) {
        std::string::size_type end = path.find('/', from);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(0, end);
        from = end + 1;
        if (part.empty() || part.back() == '/') continue;
        if (::mkdir(part.c_str(), 0755) == 0 || errno == EEXIST) continue;
        return LastError(part, Side::Write);
    }
    return {};
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

Status Rename(const std::string& from, const std::string& to) {
    if (Injected(Op::Rename) || ::rename(from.c_str(), to.c_str()) != 0)
        return LastError(to, Side::Write);
    return {};
}

Status Remove(const std::string& path) {
    if (Injected(Op::Remove) || ::unlink(path.c_str()) != 0) return LastError(path, Side::Write);
    return {};
}

// --- WriteLock ------------------------------------------------------------------

namespace {

// The locks this process holds: one open file description per locked file,
// shared by every WriteLock on it (a second flock on another description of
// the same file would conflict with the first).
struct HeldLock {
    int fd = -1;  // -1: a free slot
    dev_t dev = 0;
    ino_t ino = 0;
    int users = 0;
};

std::vector<HeldLock>& HeldLocks() {
    static std::vector<HeldLock> held;
    return held;
}

}  // namespace

namespace {

Error Locked(const std::string& path) {
    return Error{ErrorKind::Access, path, std::string(kLockedText), EWOULDBLOCK, Side::Write};
}

}  // namespace

Result<WriteLock> WriteLock::acquire(const std::string& path) { return acquire(path, Mode::Read); }

Result<WriteLock> WriteLock::acquire(const std::string& path, Mode openAs) {
    // The file at path may be replaced between the open and the lock; a lock
    // on the file no longer at path protects nothing, so look again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Opened only to be locked: its failures are failures to write.
        auto file = File::open(path, openAs);
        if (!file) return file.error().writing();
        struct stat st {};
        if (::fstat(file->fd_, &st) != 0) return LastError(path, Side::Write);
        auto& held = HeldLocks();
        for (std::size_t i = 0; i < held.size(); ++i)
            if (held[i].fd >= 0 && held[i].dev == st.st_dev && held[i].ino == st.st_ino) {
                ++held[i].users;
                return WriteLock(static_cast<int>(i));
            }
        if (Injected(Op::Lock) || ::flock(file->fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return Locked(path);
            return LastError(path, Side::Write);
        }
        struct stat now {};
        if (StatPath(path, now) != 0) {
            if (errno == ENOENT) continue;
            return LastError(path, Side::Write);
        }
        if (now.st_dev != st.st_dev || now.st_ino != st.st_ino) continue;
        std::size_t slot = 0;
        while (slot < held.size() && held[slot].fd >= 0) ++slot;
        if (slot == held.size()) held.emplace_back();
        held[slot] = HeldLock{file->fd_, st.st_dev, st.st_ino, 1};
        file->fd_ = -1;  // the table owns the descriptor now
        return WriteLock(static_cast<int>(slot));
    }
    return Locked(path);
}

void detail::ReleaseHeldLock(std::size_t slot) {
    HeldLock& h = HeldLocks()[slot];
    if (--h.users > 0) return;
    ::close(h.fd);  // closing the last descriptor releases the lock
    h = HeldLock{};
}

// --- Replacement --------------------------------------------------------------

namespace {

// Whether the link at path, whose details are link, may be followed: in a
// sticky folder that everyone may write (/tmp), only a link of the folder's
// owner or of the caller is, as the kernel's protected_symlinks rule has it.
// Anyone may plant a link there, and following it would replace whatever
// file it points to.
Status MayFollow(const std::string& path, const struct stat& link) {
    if (link.st_uid == ::geteuid()) return {};
    struct stat folder {};
    if (StatPath(FolderOf(path), folder) != 0) return LastError(path, Side::Write);
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!shared || link.st_uid == folder.st_uid) return {};
    return Error::other(path,
                        "a symbolic link of another user in a folder that everyone may write: "
                        "it is not followed, and nothing was written",
                        Side::Write);
}

// path with every symbolic link along its last part followed: the file a
// write to path would change. A link to nothing yet yields the path it names.
Result<std::string> FinalTarget(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (Injected(Op::Stat) || ::lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT) return p;
            return LastError(path, Side::Write);
        }
        if (!S_ISLNK(st.st_mode)) return p;
        CORVATEL_TRY(MayFollow(p, st));
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) return LastError(path, Side::Write);
        if (static_cast<std::size_t>(n) >= link.size()) continue;  // changed meanwhile: again
        link.resize(static_cast<std::size_t>(n));
        if (link.front() != '/') {
            std::string beside = FolderOf(p);
            beside += '/';
            beside += link;
            link = std::move(beside);
        }
        p = std::move(link);
    }
    return Error::fromErrno(ELOOP, path, Side::Write);
}

mode_t DefaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Forces the entries of folder (a rename into it) to the disk.
Status SyncFolder(const std::string& folder, const std::string& shown) {
    int fd = -1;
    if (!Injected(Op::Sync)) fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        Error e = Error::fromErrno(err, shown, Side::Write);
        e.reason += " (the new file is in place, but its folder could not be forced to the disk)";
        return e;
    }
    ::close(fd);
    return {};
}

// Moves from to to unless something is at to. Counted as Op::Rename.
Status MoveIfAbsent(const std::string& from, const std::string& to, const std::string& shown) {
    const Error taken{ErrorKind::Access, shown, kNewcomerText, EEXIST, Side::Write};
    if (Injected(Op::Rename)) return LastError(to, Side::Write);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno == EEXIST) return taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return LastError(to, Side::Write);
    // The file system has no such move: a second name fails the same way.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return {};
    }
    if (errno == EEXIST) return taken;
    // Nor second names (FAT): looked at just before the move.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return taken;
    if (::rename(from.c_str(), to.c_str()) != 0) return LastError(to, Side::Write);
    return {};
}

}  // namespace

Result<Replacement> Replacement::begin(const std::string& target, const std::string& modeOf) {
    // Errors name the file the user chose, not the temporary one.
    auto named = [&](const Error& e) {
        return Error{e.kind, target, e.reason, e.code, Side::Write};
    };
    Replacement r;
    r.shown_ = target;
    // What the path leads to, links of every kind followed by the system
    // (/dev/stdout leads to a pipe or a terminal, not to a name in a folder).
    struct stat seen {};
    if (StatPath(target, seen) == 0) {
        if (!S_ISREG(seen.st_mode)) return NotRegular(target, seen.st_mode, Side::Write);
    } else if (errno != ENOENT) {
        return LastError(target, Side::Write);
    }
    auto real = FinalTarget(target);
    if (!real) return real.error();
    r.target_ = std::move(*real);

    struct stat st {};
    if (StatPath(r.target_, st) == 0) {
        if (!S_ISREG(st.st_mode)) return NotRegular(target, st.st_mode, Side::Write);
        // Opened for writing, as an in-place write opens it: a file that may
        // not be written is not replaced either.
        auto lock = WriteLock::acquire(r.target_, Mode::ReadWrite);
        if (!lock) return named(lock.error());
        r.lock_ = std::move(*lock);
        r.mode_ = st.st_mode & 07777;
        r.owner_ = st.st_uid;
        r.group_ = st.st_gid;
    } else if (errno != ENOENT) {
        return LastError(target, Side::Write);
    } else {
        struct stat src {};
        r.mode_ =
            !modeOf.empty() && StatPath(modeOf, src) == 0 ? src.st_mode & 07777 : DefaultMode();
    }

    const std::string folder = FolderOf(r.target_);
    // The file may be writable and its folder not: the reason says which.
    auto inFolder = [&](const Error& e) {
        Error n = named(e);
        if (n.kind == ErrorKind::Access)
            n.reason +=
                " (the new file is made in the folder " + folder + ", which cannot be written)";
        return n;
    };
    int fd = -1;
    if (Injected(Op::Open)) {
        fd = -1;
    } else {
        do {
            fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd >= 0) {
        r.file_ = File(fd, target);
        r.file_.side_ = Side::Write;
        r.unnamed_ = true;
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // No unnamed files here: a hidden name nobody can guess, never an
        // existing file's.
        for (int attempt = 0;; ++attempt) {
            std::string temp = folder + "/." + NameOf(r.target_) + "." + RandomSuffix();
            auto file = File::open(temp, Mode::Create);
            if (!file) {
                if (file.error().code == EEXIST && attempt < 100) continue;
                return inFolder(file.error());
            }
            r.temp_ = std::move(temp);
            r.file_ = std::move(*file);
            r.file_.path_ = target;
            break;
        }
    } else {
        return inFolder(LastError(target, Side::Write));
    }
    r.file_.earlyWriteback_ = true;
    return r;
}

void Replacement::discard() {
    if (done_) return;
    (void)file_.close();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

Status Replacement::commit() {
    CORVATEL_TRY(file_.sync());
    const int fd = file_.fd_;
    // The owner first: changing it clears the set-user-ID bits the mode sets.
    struct stat now {};
    if (::fstat(fd, &now) != 0) return LastError(shown_, Side::Write);
    const bool otherOwner = owner_ >= 0 && static_cast<uid_t>(owner_) != now.st_uid;
    const bool otherGroup = group_ >= 0 && static_cast<gid_t>(group_) != now.st_gid;
    // A file system without owners and modes (FAT) refuses to take them:
    // for a file that is the caller's, before and after, the replacement
    // goes on with what the file system gives. Another user's file keeps
    // its owner or is not replaced.
    const bool callers =
        now.st_uid == ::geteuid() && (owner_ < 0 || static_cast<uid_t>(owner_) == ::geteuid());
    if (otherOwner || otherGroup) {
        if (Injected(Op::Attributes) ||
            ::fchown(fd, otherOwner ? static_cast<uid_t>(owner_) : static_cast<uid_t>(-1),
                     otherGroup ? static_cast<gid_t>(group_) : static_cast<gid_t>(-1)) != 0) {
            if (!callers || (errno != ENOSYS && errno != EOPNOTSUPP))
                return LastError(shown_, Side::Write);
        }
    }
    // The new file is the caller's and private (0600) until its mode is set.
    if (Injected(Op::Attributes) || ::fchmod(fd, static_cast<mode_t>(mode_)) != 0) {
        if (!callers || (errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM))
            return LastError(shown_, Side::Write);
    }
    if (unnamed_) {
        // The file gets a name only now, and keeps it only for the moment
        // until the rename below.
        const std::string folder = FolderOf(target_);
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0;; ++attempt) {
            std::string temp = folder + "/." + NameOf(target_) + "." + RandomSuffix();
            int rc = -1;
            if (!Injected(Op::Link)) {
                rc = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
                if (rc != 0 && errno == ENOENT)  // no /proc: needs the right to do it directly
                    rc = ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH);
            }
            if (rc == 0) {
                temp_ = std::move(temp);
                break;
            }
            if (errno == EEXIST && attempt < 100) continue;
            return LastError(shown_, Side::Write);
        }
    }
    CORVATEL_TRY(file_.close());
    // Without the lock there was no file to replace: see onlyWhileAbsent().
    Status moved = onlyWhileAbsent_ && !lock_.held() ? MoveIfAbsent(temp_, target_, shown_)
                                                     : Rename(temp_, target_);
    if (!moved)
        return Error{moved.error().kind, shown_, moved.error().reason, moved.error().code,
                     Side::Write};
    done_ = true;
    return SyncFolder(FolderOf(target_), shown_);
}

// --- File stamps ------------------------------------------------------------

Result<FileStamp> Stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return LastError(path, Side::Read);
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNsPerSecond +
                         static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// --- processors -----------------------------------------------------------------

std::size_t UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    // More processors than a cpu_set_t holds (EINVAL): far more than a scan uses.
    return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

// --- Mapping ------------------------------------------------------------------
//
// Reading a mapped page that lies wholly past the end of a file that was
// shortened raises SIGBUS. One handler, installed for the process the first
// time a file is mapped, looks the faulting address up among the live
// mappings; when it belongs to one, it puts zero pages over the rest of that
// mapping, marks it as no longer intact and returns, so the interrupted read
// resumes and sees zeros. A fault elsewhere goes to the handler that was
// there before, or ends the process as it would have without us.

namespace {

struct MappedRange {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};  // 0 while the slot is being filled or emptied
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

constexpr std::size_t kSlots = 64;
std::array<MappedRange, kSlots> g_ranges;
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previousBus {};

void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappedRange& r : g_ranges) {
        const std::uintptr_t begin = r.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = r.end.load(std::memory_order_acquire);
        if (begin == 0 || addr < begin || addr >= end) continue;
        const std::uintptr_t page = addr & ~(g_pageSize - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the page the fault names
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        r.faulted.store(true, std::memory_order_release);
        return;
    }
    if (g_previousBus.sa_flags & SA_SIGINFO) {
        if (g_previousBus.sa_sigaction) {
            g_previousBus.sa_sigaction(sig, info, context);
            return;
        }
    } else if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN) {
        g_previousBus.sa_handler(sig);
        return;
    }
    // Not ours: the default action ends the process when the read is retried.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGBUS, &dfl, nullptr);
}

bool InstallBusHandler() {
    static const bool installed = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0) g_pageSize = static_cast<std::uintptr_t>(page);
        struct sigaction sa {};
        sa.sa_sigaction = OnBusError;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&sa.sa_mask);
        return ::sigaction(SIGBUS, &sa, &g_previousBus) == 0;
    }();
    return installed;
}

// A free slot holding [begin, end), or -1 when all are taken.
int RegisterRange(const void* data, std::size_t size) {
    for (std::size_t i = 0; i < kSlots; ++i) {
        bool expected = false;
        MappedRange& r = g_ranges[i];
        if (!r.used.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        r.faulted.store(false, std::memory_order_relaxed);
        r.end.store(begin + size, std::memory_order_release);
        r.begin.store(begin, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

// Takes the pages of a large mapping out of this process's page tables on
// several threads before it is unmapped. Where the page cache holds the file
// in small pieces (written a few KiB at a time), every 4 KiB page has an entry
// of its own, and one munmap of them all is slow: it undoes them on one
// thread, flushing the TLBs of every processor the scan ran on again and
// again. Undone piece by piece on the scan's number of threads it costs a
// fraction of that; for a file held in large folios it costs little either
// way. Reads of the range after this would still see the file's bytes.
constexpr std::size_t kParallelUnmap = std::size_t{64} << 20;

void ForgetPages(const char* data, std::size_t size) noexcept {
    constexpr std::size_t kPiece = std::size_t{8} << 20;
    try {
        LookThrough(size, kPiece, [data](const Piece& p) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the mapping's own pages
            ::madvise(const_cast<char*>(data) + p.begin, p.end - p.begin, MADV_DONTNEED);
            return false;
        });
    } catch (...) {
        // Nothing undone ahead: the unmap does it all.
    }
}

}  // namespace

Result<Mapping> Mapping::map(const File& file) {
    std::uint64_t limit = 0;
    if (detail::Injected(Op::Map, limit) != 0) return LastError(file.path_, file.side_);
    auto length = file.size();
    if (!length) return length.error();
    *length = std::min(*length, limit);
    if (*length > std::numeric_limits<std::size_t>::max() / 2)
        return Error::fromErrno(EFBIG, file.path_, file.side_);
    Mapping m;
    m.path_ = file.path_;
    if (*length == 0) return m;
    if (!InstallBusHandler()) return LastError(file.path_, file.side_);
    const auto size = static_cast<std::size_t>(*length);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd_, 0);
    if (p == MAP_FAILED) return LastError(file.path_, file.side_);
    m.data_ = static_cast<const char*>(p);
    m.size_ = size;
    m.slot_ = RegisterRange(p, size);
    if (m.slot_ < 0) {  // no way to catch its faults: read instead
        m.release();
        return Error::other(file.path_, "too many files mapped at once");
    }
    return m;
}

void Mapping::release() {
    if (slot_ >= 0) {
        MappedRange& r = g_ranges[static_cast<std::size_t>(slot_)];
        r.begin.store(0, std::memory_order_release);
        r.end.store(0, std::memory_order_release);
        r.used.store(false, std::memory_order_release);
        slot_ = -1;
    }
    if (data_) {
        if (size_ >= kParallelUnmap) ForgetPages(data_, size_);
        ::munmap(const_cast<char*>(data_), size_);
    }
    data_ = nullptr;
    size_ = 0;
}

bool Mapping::intact() const {
    return slot_ < 0 ||
           !g_ranges[static_cast<std::size_t>(slot_)].faulted.load(std::memory_order_acquire);
}

Status Mapping::check() const {
    if (intact()) return {};
    return Shortened(path_);
}

}  // namespace corvatel::io
