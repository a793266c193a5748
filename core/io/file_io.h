// The one file layer of the core. Every open, read, write, resize, rename,
// remove, stat and lock goes through here, so tests can make a chosen call fail
// (see FaultInjector) and every caller's failure path can be shown to lose
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/error.h"

namespace corvatel::io {

enum class Mode {
    Read,       // existing regular file, read only
    ReadWrite,  // existing regular file, read and write in place, no truncation
    Create,     // new file, must not exist yet, readable by its owner only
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

    // Read and ReadWrite refuse at once whatever is not a regular file (a
    // folder, a named pipe, a device, a socket): opening never waits for a
    // writer at the other end of a pipe.
    static Result<File> open(const std::string& path, Mode mode);

    const std::string& path() const { return path_; }
    bool isOpen() const { return fd_ >= 0; }

    Result<std::uint64_t> size() const;
    // Reads up to buf.size() bytes at offset; returns how many were read
    // (fewer only at the end of the file).
    Result<std::size_t> readAt(std::uint64_t offset, std::span<char> buf) const;
    // Reads all buf.size() bytes at offset, for a caller that knows they are
    // there: a file that ends first was cut by another program meanwhile,
    // and that is an error (Shortened), never fewer bytes.
    Status readExact(std::uint64_t offset, std::span<char> buf) const;
    // Reads exactly buf.size() bytes at offset; bytes past the end read as
    // zero. A read that stops short of the file's end (another program cut
    // the file and wrote it again meanwhile) is an error (Shortened).
    Status readZeroFilled(std::uint64_t offset, std::span<char> buf) const;
    // The first offset at or after offset that may hold data other than the
    // zeros of a hole; the file's length when only holes follow.
    Result<std::uint64_t> nextData(std::uint64_t offset) const;
    // Writes all of data at offset.
    Status writeAt(std::uint64_t offset, std::span<const char> data);
    // Copies length bytes at offset from of source to offset to of this file,
    // inside the kernel where it can (no pass through this process, shared
    // blocks where the file system offers them). Counts as one read of source
    // and one write of this file. Returns the bytes copied: fewer only when
    // source ends first.
    Result<std::uint64_t> copyFrom(const File& source, std::uint64_t from, std::uint64_t to,
                                   std::uint64_t length);
    Status resize(std::uint64_t length);
    // Forces written bytes to the disk.
    Status sync();
    // Closes the file and reports what the system reports on closing (a late
    // write error of some file systems). It does not force the bytes to the
    // disk: sync() does.
    Status close();

private:
    friend class Replacement;
    friend class Mapping;
    friend class WriteLock;
    // copyFrom where the kernel cannot copy between the two files.
    Result<std::uint64_t> copyThroughBuffer(const File& source, std::uint64_t from,
                                            std::uint64_t to, std::uint64_t length);
    File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    // Closes the descriptor, if open, without a word: the destructor's and
    // the move assignment's close.
    void release() noexcept;
    int fd_ = -1;
    std::string path_;
    // The file will be forced to the disk before it is used (a replacement's
    // temporary file): large writes start going to the disk at once, so the
    // final sync has little left to wait for.
    bool earlyWriteback_ = false;
    // The side of a failure of this file: Write for a file opened to be
    // written, Read otherwise. Writing and resizing are always Write.
    Side side_ = Side::Read;
};

// True when something is at path, false only when nothing is ("no such
// file", or a part of the path that is not a folder). Any other failure to
// look (an I/O error, no permission to search the folder) is an error, never
// taken for absence.
Result<bool> Exists(const std::string& path);
// True when path is a folder this process may create files in.
bool WritableFolder(const std::string& path);
// The folder the system gives each user for the files programs keep for
// them (on Windows the Known Folder RoamingAppData, %APPDATA%). Empty where
// the system names none, as POSIX does (its data folder comes from the XDG
// variables), and where the system cannot say.
std::string UserDataFolder();
// Creates the folder path and any missing folders above it (mode 0755 less
// the umask); an existing folder is fine.
Status MakeFolders(const std::string& path);
// True when both paths name one existing file (links and other spellings included).
bool SameFile(const std::string& a, const std::string& b);
Status Rename(const std::string& from, const std::string& to);
Status Remove(const std::string& path);
// The whole file as one byte string.
Result<std::string> ReadAll(const std::string& path);
// One entry of a folder: its name's bytes as the system keeps them, and
// whether it is a folder (a link as what it leads to; a broken one is not).
struct FolderEntry {
    std::string name;
    bool folder = false;

    friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};
// The entries of a folder, "." and ".." left out, in no particular order.
// Counted as Op::Stat; a failure names the folder.
Result<std::vector<FolderEntry>> FolderEntries(const std::string& folder);
// Whether a Replacement of target could begin as far as can be told without
// making a file: a target that exists is a file this process may write.
Status MayReplace(const std::string& target);

// An exclusive lock on an existing file for the time one command writes it,
// held until destroyed. Every writer of this program takes it before it
// changes a file in place or replaces it, so two commands never write one file
// at once; one that finds the lock held fails at once with an access error.
// Within one process a second lock on a file already locked shares the first.
// Advisory: programs that do not ask for it are not held back.
class WriteLock {
public:
    static Result<WriteLock> acquire(const std::string& path);
    WriteLock() = default;
    WriteLock(WriteLock&& other) noexcept;
    WriteLock& operator=(WriteLock&& other) noexcept;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock();

    bool held() const { return slot_ >= 0; }

private:
    friend class Replacement;
    // acquire with the file opened as openAs: Mode::ReadWrite refuses a file
    // this process may not write, as an in-place write would.
    static Result<WriteLock> acquire(const std::string& path, Mode openAs);
    explicit WriteLock(int slot) : slot_(slot) {}
    void release();
    int slot_ = -1;  // the entry in this process's table of held locks
};

// The reason given when another command holds a file's WriteLock.
inline constexpr const char* kLockedText = "another program is writing to this file";

// The reason given when a file ends before bytes it had when it was measured
// or mapped: whatever was read there is not the file's.
inline constexpr const char* kShortenedText =
    "the file was shortened by another program while it was read";
// That error for the file at path.
Error Shortened(const std::string& path, Side side = Side::Read);
// True for that error.
bool IsShortened(const Error& error);

// Replaces a whole file safely: writes go to a new file in the target's
// folder, and commit() puts it in the target's place with one rename. Until
// commit() succeeds the target is untouched. The new file has no name until
// commit() where the system offers unnamed files; on Windows it has a name
// nobody can guess and is marked to be deleted when its handle closes. So a
// dropped replacement, or one whose process is killed, leaves nothing behind
// (where neither is offered, a killed one leaves its hidden file).
//
// Only a regular file is replaced: a target that is a folder, a named pipe, a
// device or a socket is refused. A target that is a symbolic link keeps being
// one: the file it leads to is replaced. In a sticky folder that everyone may
// write, a link is followed only when it is the folder owner's or the
// caller's (the kernel's protected_symlinks rule). The replaced file is
// locked (see WriteLock) until the replacement ends. A file that this process
// may not write in place (a read-only one) is not replaced either.
class Replacement {
public:
    // The new file takes the permission bits, owner and group of the file it
    // replaces, or the permission bits of modeOf when target does not exist
    // yet (a copy keeps its source's).
    static Result<Replacement> begin(const std::string& target, const std::string& modeOf = {});
    // A moved-from replacement holds no file and removes nothing.
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    File& file() { return file_; }
    // For a writer whose bytes depend on what the target holds: when begin()
    // found no file there, commit() puts the new one in place only while
    // there still is none. One that another program has made meanwhile is
    // left alone and the commit fails with kNewcomerText (code EEXIST).
    void onlyWhileAbsent() { onlyWhileAbsent_ = true; }
    // Forces the new bytes to the disk, gives the new file its permission
    // bits, owner and group (a failure here fails the commit, target
    // untouched, unless the file system holds no modes or owners and the
    // file is the caller's), renames it over the target and forces the folder
    // to the disk.
    Status commit();
    // True once commit() has put the new file in the target's place, even
    // when what followed (forcing the folder to the disk) failed.
    bool committed() const { return done_; }

private:
    Replacement() = default;
    // Closes and removes the temporary file unless it was committed.
    void discard();
    File file_;
    WriteLock lock_;
    std::string shown_;   // the path the caller named, for messages
    std::string target_;  // the file replaced: shown_ with its links followed
    std::string temp_;    // the temporary name; empty while the file has none
    bool unnamed_ = false;
    bool deletePending_ = false;  // Windows: the file goes when its handle closes
    std::uint32_t mode_ = 0;
    std::int64_t owner_ = -1;  // the replaced file's; -1 for a new file
    std::int64_t group_ = -1;
    bool onlyWhileAbsent_ = false;
    bool done_ = false;
};

// The reason a replacement gives when another program made its target while
// it was written (see Replacement::onlyWhileAbsent).
inline constexpr const char* kNewcomerText =
    "another program made this file meanwhile: nothing was written";

// Writes a whole file through a Replacement; modeOf as for Replacement::begin.
Status ReplaceWith(const std::string& target, std::span<const char> bytes,
                   const std::string& modeOf = {});

// Test hook: counts the calls of the layer and makes a chosen one fail with a
// chosen errno. Counting and failing apply to the kind of call named.
// Stat: looking at a path (exists, the kind and owner of a target);
// Attributes: setting a file's permission bits, owner and group.
// Map: mapping a file read-only (Mapping::map).
enum class Op {
    Any,
    Open,
    Read,
    Write,
    Resize,
    Sync,
    Rename,
    Remove,
    Close,
    Stat,
    Lock,
    Link,
    Attributes,
    Map
};

class FaultInjector {
public:
    // The nth call (1-based) of kind op from now on fails with err.
    static void failAt(Op op, std::uint64_t nth, int err);
    // The nth call of kind op from now on comes back with at most bytes
    // bytes, as when another program cuts the file at that moment; the file
    // itself stays as it is. Op::Read: a read or the reading side of a copy;
    // Op::Map: a mapping, which then holds only the first bytes. Armed beside
    // failAt's failure, not instead of it.
    static void shortenAt(Op op, std::uint64_t nth, std::uint64_t bytes);
    // Runs action as the nth call of kind op from now on begins: what
    // another program does to a file at that moment.
    static void atCall(Op op, std::uint64_t nth, std::function<void()> action);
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
Result<FileStamp> Stamp(const std::string& path);

// --- processors ---------------------------------------------------------------

// How many processors the calling thread may run on: its CPU affinity mask
// (on Windows, the process's), which taskset, a container's cpuset or a
// parent's choice may have narrowed; at least 1. Asked anew at each call,
// since the mask can change while the program runs.
std::size_t UsableProcessors();

// --- read-only mappings ------------------------------------------------------

// A whole file's bytes mapped read-only, for scans and searches that need
// none of them copied. When another program shortens the file while it is
// mapped, the pages past its new end read as zeros instead of stopping the
// process, and intact() turns false: whoever used the bytes checks it once
// done and reports the file as changed under it. Move-only; unmapped when
// destroyed.
class Mapping {
public:
    // Maps the file as long as it is now (an empty file maps to no bytes).
    // Fails where the system cannot map it; the caller then reads instead.
    // Counted and failed by FaultInjector as Op::Map.
    static Result<Mapping> map(const File& file);

    Mapping() = default;
    Mapping(Mapping&& other) noexcept;
    Mapping& operator=(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();

    std::string_view bytes() const { return {data_, size_}; }
    // False once some of the bytes were found gone since the mapping was made.
    bool intact() const;
    // Success while intact, otherwise the error naming the file.
    Status check() const;

private:
    void release();
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    int slot_ = -1;  // where the bus-error handler finds this mapping; -1: none
    std::string path_;
};

}  // namespace corvatel::io
