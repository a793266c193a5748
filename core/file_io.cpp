/*
 * Implements file access on POSIX descriptors, with failures returned as errors built from errno.
 * File wraps one descriptor and transfers bytes at explicit offsets, so no call depends on a file
 * position. Replacement builds on File: begin() creates a temporary file beside the target, the
 * caller writes to it, and commit() syncs, closes and renames it, in that order. Many operations
 * first ask injected(), which counts the call in one process-wide record and may make it fail as
 * if the system had.
 */
#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace corvatel::io {
namespace {

// --- fault injection -------------------------------------------------------

constexpr std::size_t kOps = 9;

// The counters are indexed by the value of Op, so kOps must equal the number of its enumerators.
// The slot of Op::Any counts calls of all kinds together.
struct Faults {
    std::array<std::uint64_t, kOps> calls{};
    Op armedOp = Op::Any;
    std::uint64_t armedAt = 0;  // 0: nothing armed
    int armedErr = 0;
};

Faults& faults() {
    static Faults f;
    return f;
}

// Counts one call of kind op; true (with errno set) when it is to fail.
bool injected(Op op) {
    Faults& f = faults();
    ++f.calls[static_cast<std::size_t>(Op::Any)];
    ++f.calls[static_cast<std::size_t>(op)];
    if (f.armedAt == 0) return false;
    if (f.armedOp != Op::Any && f.armedOp != op) return false;
    // armedAt is an absolute count. With Write armed at 5, the fifth counted write fails and other
    // kinds pass.
    if (f.calls[static_cast<std::size_t>(f.armedOp)] != f.armedAt) return false;
    // Disarming first makes the fault fire once, so a retry or a cleanup call after it goes
    // through.
    f.armedAt = 0;
    errno = f.armedErr;
    return true;
}

Error lastError(const std::string& path) { return Error::fromErrno(errno, path); }

// Gives a folder that can be prefixed to a name: "a/b" gives "a", "b" gives "." and "/b" gives
// "/".
std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// --- File -------------------------------------------------------------------

File::File(File&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), earlyWriteback_(other.earlyWriteback_) {
    // The source gives up the descriptor, otherwise both destructors would close the same number.
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        earlyWriteback_ = other.earlyWriteback_;
        other.fd_ = -1;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

Result<File> File::open(const std::string& path, Mode mode) {
    if (injected(Op::Open)) return lastError(path);
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::ReadWrite: flags |= O_RDWR; break;
        case Mode::Create: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return lastError(path);
    struct stat st {};
    // A read-only open of a folder succeeds on POSIX, so it is turned into EISDIR here rather than
    // at the first read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Error::fromErrno(EISDIR, path);
    }
    return File(fd, path);
}

Result<std::uint64_t> File::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return lastError(path_);
    return static_cast<std::uint64_t>(st.st_size);
}

Result<std::size_t> File::readAt(std::uint64_t offset, std::span<char> buf) const {
    if (injected(Op::Read)) return lastError(path_);
    // Such an offset would turn negative as off_t. No file reaches that far, so it reads as the
    // end of the file.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::size_t{0};
    std::size_t got = 0;
    // pread may return less than asked before the end of the file, so the loop goes on until the
    // buffer is full or a read gives 0.
    while (got < buf.size()) {
        ssize_t n = ::pread(fd_, buf.data() + got, buf.size() - got,
                            static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError(path_);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

Status File::readZeroFilled(std::uint64_t offset, std::span<char> buf) const {
    auto got = readAt(offset, buf);
    if (!got) return got.error();
    // With a 10-byte file, 4 bytes asked at offset 8 give 2 read bytes, and the last 2 are cleared
    // here.
    std::memset(buf.data() + *got, 0, buf.size() - *got);
    return {};
}

Result<std::uint64_t> File::nextData(std::uint64_t offset) const {
    // This moves the descriptor's file position, which does no harm because reads and writes here
    // use pread and pwrite.
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (at >= 0) return static_cast<std::uint64_t>(at);
    // ENXIO means that no data follows offset, either because only a hole is left or because
    // offset is at or past the end.
    if (errno == ENXIO) return size();
    return offset;  // the file system cannot tell: assume data
}

Status File::writeAt(std::uint64_t offset, std::span<const char> data) {
    if (injected(Op::Write)) return lastError(path_);
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                             static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError(path_);
        }
        // A write that moves nothing is reported as a full disk; going round again could loop
        // forever.
        if (n == 0) return Error::fromErrno(ENOSPC, path_);
        done += static_cast<std::size_t>(n);
    }
    // Only a hint: the sync that follows reports what goes wrong.
    constexpr std::size_t kLargeWrite = std::size_t{256} << 10;
    // The threshold is 262,144 bytes. The call starts the writing without waiting for it, and
    // smaller writes are left to sync().
    if (earlyWriteback_ && data.size() >= kLargeWrite)
        (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(data.size()),
                                SYNC_FILE_RANGE_WRITE);
    return {};
}

Status File::resize(std::uint64_t length) {
    if (injected(Op::Resize)) return lastError(path_);
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return lastError(path_);
    return {};
}

Status File::sync() {
    // An injected failure skips fsync. Either way errno holds the reason when lastError reads it.
    if (injected(Op::Sync) || ::fsync(fd_) != 0) return lastError(path_);
    return {};
}

Status File::close() {
    if (fd_ < 0) return {};
    int fd = fd_;
    // Cleared before closing, so that neither the destructor nor a second close() touches the
    // number again, even after a failure.
    fd_ = -1;
    if (injected(Op::Close)) {
        // The descriptor is really closed even when the failure is injected. That call may change
        // errno, so the injected value is kept and put back.
        int err = errno;
        ::close(fd);
        errno = err;
        return lastError(path_);
    }
    // Linux has released the descriptor even when close reports EINTR. A retry could close a
    // descriptor opened since by another thread, so EINTR counts as closed.
    if (::close(fd) != 0 && errno != EINTR) return lastError(path_);
    return {};
}

// --- whole-file operations --------------------------------------------------------

bool exists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as not existing, as does a folder.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // Both paths must be reachable: two equal spellings of a missing file give false.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

Status rename(const std::string& from, const std::string& to) {
    if (injected(Op::Rename) || ::rename(from.c_str(), to.c_str()) != 0) return lastError(to);
    return {};
}

Status remove(const std::string& path) {
    if (injected(Op::Remove) || ::unlink(path.c_str()) != 0) return lastError(path);
    return {};
}

Result<std::string> readAll(const std::string& path) {
    auto file = File::open(path, Mode::Read);
    if (!file) return file.error();
    auto size = file->size();
    if (!size) return size.error();
    if (*size > std::string().max_size()) return Error::fromErrno(EFBIG, path);
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    auto got = file->readAt(0, bytes);
    if (!got) return got.error();
    // The file may have become shorter since size() was asked, so the string is cut to what was
    // read. Bytes added since then are not read.
    bytes.resize(*got);
    CORVATEL_TRY(file->close());
    return bytes;
}

// --- Replacement --------------------------------------------------------------

Result<Replacement> Replacement::begin(const std::string& target, const std::string& modeOf) {
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // "/srv/a.exe", process 4242 and serial 1 the name is "/srv/.a.exe.tmp-4242-1".
    const std::string folder = folderOf(target);
    const std::string base = folder + "/." + nameOf(target) + ".tmp-";
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = base + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        auto file = File::open(temp, Mode::Create);
        if (!file) {
            // A leftover file of the same name is never reused; the next serial number is tried,
            // up to 100 times.
            if (errno == EEXIST) continue;
            // The error names the file the user chose, not our temporary name.
            return Error{file.error().kind, target, file.error().reason};
        }
        // A replaced file keeps its permission bits (an executable stays one).
        struct stat st {};
        // The target's own bits win over those of modeOf. When neither can be read, the file keeps
        // the mode it was created with.
        if (::stat(target.c_str(), &st) == 0 || (!modeOf.empty() && ::stat(modeOf.c_str(), &st) == 0))
            (void)::chmod(temp.c_str(), st.st_mode & 07777);
        // Errors while writing name the file the user chose.
        file->path_ = target;
        file->earlyWriteback_ = true;
        return Replacement(std::move(*file), std::move(temp), target);
    }
    return Error::fromErrno(EEXIST, target);
}

Replacement::~Replacement() {
    // After a successful commit the temporary name no longer exists, and an empty name means there
    // is nothing to remove.
    if (done_ || temp_.empty()) return;
    (void)file_.close();
    ::unlink(temp_.c_str());
}

Status Replacement::commit() {
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // incomplete contents. Closing comes before it too, so a late write error still leaves the
    // target alone. If a step fails, done_ stays false and the destructor deletes the temporary
    // file.
    CORVATEL_TRY(file_.sync());
    CORVATEL_TRY(file_.close());
    CORVATEL_TRY(rename(temp_, target_));
    done_ = true;
    return {};
}

Status replaceWith(const std::string& target, std::span<const char> bytes) {
    auto rep = Replacement::begin(target);
    if (!rep) return rep.error();
    // When the write fails, rep is destroyed on return and takes its temporary file with it.
    CORVATEL_TRY(rep->file().writeAt(0, bytes));
    return rep->commit();
}

// --- FaultInjector ------------------------------------------------------------

void FaultInjector::failAt(Op op, std::uint64_t nth, int err) {
    Faults& f = faults();
    f.armedOp = op;
    // Turns the relative nth into an absolute count: after 3 writes, failAt(Op::Write, 2, err)
    // stores 5. A new call replaces a fault still armed.
    f.armedAt = f.calls[static_cast<std::size_t>(op)] + nth;
    f.armedErr = err;
}

std::uint64_t FaultInjector::calls(Op op) { return faults().calls[static_cast<std::size_t>(op)]; }

// Clears the counters and also disarms a pending fault.
void FaultInjector::reset() { faults() = Faults{}; }

// --- File stamps ------------------------------------------------------------

Result<FileStamp> stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return lastError(path);
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005. The seconds are
    // widened to 64 bits before the multiplication, since the product does not fit in 32.
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNsPerSecond +
                         static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace corvatel::io
