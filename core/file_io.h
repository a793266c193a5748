// The one file layer of the core. Every open, read, write, resize, rename and
// remove goes through here, so tests can make a chosen call fail (see
// FaultInjector) and every caller's failure path can be shown to lose nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/error.h"

namespace corvatel::io {

enum class Mode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write in place, no truncation
    Create,     // new file, must not exist yet (used for temporary files)
};

// One open file. Closed when destroyed; move-only.
class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    static Result<File> open(const std::string& path, Mode mode);

    const std::string& path() const { return path_; }
    bool isOpen() const { return fd_ >= 0; }

    Result<std::uint64_t> size() const;
    // Reads up to buf.size() bytes at offset; returns how many were read
    // (fewer only at the end of the file).
    Result<std::size_t> readAt(std::uint64_t offset, std::span<char> buf) const;
    // Reads exactly buf.size() bytes at offset; bytes past the end read as zero.
    Status readZeroFilled(std::uint64_t offset, std::span<char> buf) const;
    // The first offset at or after offset that may hold data other than the
    // zeros of a hole; the file's length when only holes follow.
    Result<std::uint64_t> nextData(std::uint64_t offset) const;
    // Writes all of data at offset.
    Status writeAt(std::uint64_t offset, std::span<const char> data);
    Status resize(std::uint64_t length);
    // Forces written bytes to the disk.
    Status sync();
    // Flushes to the disk and closes; a failure here is a failed write.
    Status close();

private:
    friend class Replacement;
    File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
    // The file will be forced to the disk before it is used (a replacement's
    // temporary file): large writes start going to the disk at once, so the
    // final sync has little left to wait for.
    bool earlyWriteback_ = false;
};

bool exists(const std::string& path);
// True when both paths name one existing file (links and other spellings included).
bool sameFile(const std::string& a, const std::string& b);
Status rename(const std::string& from, const std::string& to);
Status remove(const std::string& path);
// The whole file as one byte string.
Result<std::string> readAll(const std::string& path);

// Replaces a whole file safely: writes go to a temporary file in the same
// folder, and commit() renames it over the target. Until commit() succeeds the
// target is untouched; a replacement that is dropped removes its temporary file.
class Replacement {
public:
    // The new file takes the permission bits of the file it replaces, or of
    // modeOf when target does not exist yet (a copy keeps its source's).
    static Result<Replacement> begin(const std::string& target, const std::string& modeOf = {});
    Replacement(Replacement&&) noexcept = default;
    Replacement& operator=(Replacement&&) noexcept = default;
    ~Replacement();

    File& file() { return file_; }
    const std::string& tempPath() const { return temp_; }
    Status commit();

private:
    Replacement(File file, std::string temp, std::string target)
        : file_(std::move(file)), temp_(std::move(temp)), target_(std::move(target)) {}
    File file_;
    std::string temp_;
    std::string target_;
    bool done_ = false;
};

// Writes a whole file through a Replacement.
Status replaceWith(const std::string& target, std::span<const char> bytes);

// Test hook: counts the calls of the layer and makes a chosen one fail with a
// chosen errno. Counting and failing apply to the kind of call named.
enum class Op { Any, Open, Read, Write, Resize, Sync, Rename, Remove, Close };

class FaultInjector {
public:
    // The nth call (1-based) of kind op from now on fails with err.
    static void failAt(Op op, std::uint64_t nth, int err);
    // Calls of kind op since the last reset.
    static std::uint64_t calls(Op op);
    static void reset();
};

// --- File stamps ------------------------------------------------------------

// A file's identity and state on the disk. Another program that replaces the
// file, or lengthens, cuts or rewrites it, changes at least one of these
// (a rewrite of the same length within one tick of the file system's clock
// excepted).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;  // last modification, nanoseconds since 1970

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at path, links followed.
Result<FileStamp> stamp(const std::string& path);

}  // namespace corvatel::io
