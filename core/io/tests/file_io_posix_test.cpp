#include "core/io/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel::io {
namespace {

class FileLayer : public test::TempDir {
protected:
    // A named pipe, a folder and a socket: things a path can name that are
    // not regular files (devices cannot be made here; they take the same path
    // through the checks).
    std::vector<std::string> notFiles() {
        const std::string fifo = path("pipe");
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::filesystem::create_directory(path("folder"));
        const std::string sock = path("socket");
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
        EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(s);
        return {fifo, path("folder"), sock};
    }
    static std::string kindOf(const std::string& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return "absent";
        if (S_ISFIFO(st.st_mode)) return "pipe";
        if (S_ISDIR(st.st_mode)) return "folder";
        if (S_ISSOCK(st.st_mode)) return "socket";
        if (S_ISLNK(st.st_mode)) return "link";
        return "file";
    }
};

TEST_F(FileLayer, ErrorsAreClassifiedByKind) {
    struct Case {
        int err;
        ErrorKind kind;
    } cases[] = {{EACCES, ErrorKind::Access},   {EPERM, ErrorKind::Access},
                 {EROFS, ErrorKind::Access},    {ETXTBSY, ErrorKind::Access},
                 {EBUSY, ErrorKind::Access},    {ENOSPC, ErrorKind::DiskFull},
                 {EDQUOT, ErrorKind::DiskFull}, {EIO, ErrorKind::Other},
                 {ENOENT, ErrorKind::Other}};
    const std::string file = write("f", "abc");
    for (const auto& c : cases) {
        FaultInjector::reset();
        FaultInjector::failAt(Op::Open, 1, c.err);
        auto opened = File::open(file, Mode::Read);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().kind, c.kind) << c.err;
        EXPECT_EQ(opened.error().path, file);
    }
}

// Every failure carries the system's error number and the side it falls on:
// a file opened to be read fails on the reading side, anything that writes,
// locks for writing or replaces a file on the writing side.
TEST_F(FileLayer, ErrorsSayTheCodeAndTheSide) {
    const std::string file = write("f", "abcdef");
    struct Case {
        const char* name;
        Op op;
        std::uint64_t nth;
        int err;
        std::function<Error()> run;
        Side side;
    } cases[] = {
        {"OpenToRead", Op::Open, 1, EACCES, [&] { return File::open(file, Mode::Read).error(); },
         Side::Read},
        {"OpenToWrite", Op::Open, 1, EROFS,
         [&] { return File::open(file, Mode::ReadWrite).error(); }, Side::Write},
        {"ReadAll", Op::Read, 1, EIO, [&] { return ReadAll(file).error(); }, Side::Read},
        {"Look", Op::Stat, 1, EIO, [&] { return Exists(file).error(); }, Side::Read},
        {"Lock", Op::Open, 1, EACCES, [&] { return WriteLock::acquire(file).error(); },
         Side::Write},
        {"WriteInPlace", Op::Write, 1, ENOSPC,
         [&] {
             auto f = File::open(file, Mode::ReadWrite);
             return f->writeAt(0, std::string("x")).error();
         },
         Side::Write},
        // Opens: the old file for its lock, then the new file.
        {"ReplacementsNewFile", Op::Open, 2, EACCES,
         [&] { return Replacement::begin(file).error(); }, Side::Write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultInjector::reset();
        FaultInjector::failAt(c.op, c.nth, c.err);
        const Error e = c.run();
        EXPECT_EQ(e.code, c.err);
        EXPECT_EQ(e.side, c.side);
        EXPECT_EQ(e.path, file);
    }
    // The tool's own explanations carry no system number.
    EXPECT_EQ(Error::other(file, "why").code, 0);
    EXPECT_EQ(Error::other(file, "why").side, Side::None);
}

TEST_F(FileLayer, FailsTheChosenCallOfAKindOnly) {
    const std::string file = write("f", "abcdef");
    auto f = File::open(file, Mode::ReadWrite);
    ASSERT_TRUE(f.ok());
    FaultInjector::reset();
    FaultInjector::failAt(Op::Write, 2, ENOSPC);
    char buf[2];
    EXPECT_TRUE(f->readAt(0, buf).ok());
    EXPECT_TRUE(f->writeAt(0, std::string("X")).ok());
    EXPECT_TRUE(f->readAt(0, buf).ok());
    Status second = f->writeAt(1, std::string("Y"));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().kind, ErrorKind::DiskFull);
    EXPECT_EQ(second.error().reason, "No space left on device");
    EXPECT_TRUE(f->writeAt(2, std::string("Z")).ok());
    EXPECT_EQ(FaultInjector::calls(Op::Write), 3u);
    EXPECT_EQ(FaultInjector::calls(Op::Read), 2u);
}

TEST_F(FileLayer, ReadPastTheEndIsZeroFilled) {
    auto f = File::open(write("f", "ab"), Mode::Read);
    ASSERT_TRUE(f.ok());
    char buf[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(f->readZeroFilled(1, buf).ok());
    EXPECT_EQ(std::string(buf, 4), std::string("b\0\0\0", 4));
}

TEST_F(FileLayer, ReplacementKeepsTheModeAndCleansUpWhenDropped) {
    const std::string target = write("run.exe", "old");
    ::chmod(target.c_str(), 0755);
    {
        auto rep = Replacement::begin(target);
        ASSERT_TRUE(rep.ok());
        ASSERT_TRUE(rep->file().writeAt(0, std::string("half")).ok());
        // dropped without commit
    }
    EXPECT_EQ(read("run.exe"), "old");
    EXPECT_EQ(listing(), std::vector<std::string>{"run.exe"});

    ASSERT_TRUE(ReplaceWith(target, std::string("new")).ok());
    EXPECT_EQ(read("run.exe"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// A moved-from replacement holds nothing and removes nothing; one assigned
// over drops its own new file first.
TEST_F(FileLayer, AMovedReplacementKeepsItsNewFile) {
    write("t.tbl", "old t");
    write("u.tbl", "old u");
    auto named = [&](const char* name) {
        // Opens: the old file for its lock, then the unnamed new file, here
        // refused so that the new file has a hidden name to be seen by.
        FaultInjector::failAt(Op::Open, 2, EOPNOTSUPP);
        auto rep = Replacement::begin(path(name));
        EXPECT_TRUE(rep.ok());
        EXPECT_TRUE(rep->file().writeAt(0, std::string("new ") + name).ok());
        return std::move(*rep);
    };
    std::optional<Replacement> kept;
    {
        Replacement first = named("t.tbl");
        kept.emplace(std::move(first));
    }  // the moved-from one is gone: the new file stays
    EXPECT_EQ(listing().size(), 3u);

    Replacement other = named("u.tbl");
    EXPECT_EQ(listing().size(), 4u);
    *kept = std::move(other);  // t.tbl's new file goes, u.tbl's stays
    EXPECT_EQ(listing().size(), 3u);
    ASSERT_TRUE(kept->commit().ok());
    EXPECT_EQ(listing(), (std::vector<std::string>{"t.tbl", "u.tbl"}));
    EXPECT_EQ(read("t.tbl"), "old t");
    EXPECT_EQ(read("u.tbl"), "new u.tbl");
}

TEST_F(FileLayer, ReplacementInAFolderWithoutWriteAccessNamesTheTarget) {
    std::filesystem::create_directories(dir_ / "ro");
    giveAway();
    std::filesystem::permissions(dir_ / "ro", std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    // Root may write anywhere: the user who may not runs it.
    const std::string outcome = test::InChild(
        [&] {
            auto rep = Replacement::begin(path("ro/t.tbl"));
            if (rep) return std::string("begun");
            return std::to_string(rep.error().kind == ErrorKind::Access) + " " + rep.error().path;
        },
        true);
    EXPECT_EQ(outcome, "1 " + path("ro/t.tbl"));
}

// Reading never waits on a pipe nobody writes to, and nothing but a regular
// file is read: each is refused at once with a reason naming the path.
TEST_F(FileLayer, OnlyRegularFilesAreOpened) {
    for (const std::string& p : notFiles()) {
        SCOPED_TRACE(p);
        const std::string outcome = test::InChild(
            [&] {
                std::string r;
                for (Mode m : {Mode::Read, Mode::ReadWrite}) {
                    auto f = File::open(p, m);
                    r += f ? "opened;" : f.error().path + ": " + f.error().reason + ";";
                }
                auto all = ReadAll(p);
                r += all ? "read" : "refused";
                return r;
            },
            false, 60);
        EXPECT_EQ(outcome.find("opened"), std::string::npos) << outcome;
        EXPECT_NE(outcome.find(p + ": "), std::string::npos) << outcome;
        EXPECT_NE(outcome.find(kindOf(p) == "folder" ? "Is a directory" : "not a regular file"),
                  std::string::npos)
            << outcome;
        EXPECT_TRUE(outcome.ends_with("refused")) << outcome;
    }
    // A regular file opened this way reads and writes as usual.
    auto f = File::open(write("f", "abc"), Mode::ReadWrite);
    ASSERT_TRUE(f.ok());
    char buf[3];
    ASSERT_TRUE(f->readZeroFilled(0, buf).ok());
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST_F(FileLayer, OnlyNoSuchFileIsAbsence) {
    write("f", "x");
    std::filesystem::create_directory(path("d"));
    struct Case {
        std::string path;
        bool present;
    } cases[] = {{path("f"), true},
                 {path("d"), true},
                 {path("missing"), false},
                 {path("f/below"), false},
                 {path("missing/below"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto e = Exists(c.path);
        ASSERT_TRUE(e.ok());
        EXPECT_EQ(*e, c.present);
    }
    for (int err : {EIO, EACCES, ELOOP}) {
        FaultInjector::reset();
        FaultInjector::failAt(Op::Stat, 1, err);
        auto e = Exists(path("missing"));
        ASSERT_FALSE(e.ok()) << err;
        EXPECT_EQ(e.error().path, path("missing"));
    }
}

// A replacement never turns a pipe, folder, socket or device into a file.
TEST_F(FileLayer, ReplacementRefusesWhatIsNotARegularFile) {
    for (const std::string& p : notFiles()) {
        SCOPED_TRACE(p);
        const std::string kind = kindOf(p);
        Status st = ReplaceWith(p, std::string("new"));
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().path, p);
        EXPECT_EQ(kindOf(p), kind);
        // Through a link the file led to is what counts.
        std::filesystem::create_symlink(p, path("link"));
        st = ReplaceWith(path("link"), std::string("new"));
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().path, path("link"));
        EXPECT_EQ(kindOf(path("link")), "link");
        std::filesystem::remove(path("link"));
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"folder", "pipe", "socket"}));
    // A device is looked at without being opened or changed.
    struct stat before {};
    struct stat after {};
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    Status st = ReplaceWith("/dev/null", std::string("new"));
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().reason.find("a device"), std::string::npos);
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(FileLayer, ReplacementThroughALinkReplacesTheFileItLeadsTo) {
    std::filesystem::create_directories(path("real"));
    write("real/t.tbl", "old");
    struct Case {
        const char* link;
        std::string leadsTo;
        const char* file;  // what gets the bytes
    } cases[] = {
        {"rel", "real/t.tbl", "real/t.tbl"},
        {"abs", path("real/t.tbl"), "real/t.tbl"},
        {"chain", "rel", "real/t.tbl"},
        {"dangling", "real/new.tbl", "real/new.tbl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::create_symlink(c.leadsTo, path(c.link));
        ASSERT_TRUE(ReplaceWith(path(c.link), std::string(c.link)).ok());
        EXPECT_EQ(kindOf(path(c.link)), "link");
        EXPECT_EQ(std::filesystem::read_symlink(path(c.link)).string(), c.leadsTo);
        EXPECT_EQ(read(c.file), c.link);
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"abs", "chain", "dangling", "real", "rel"}));
}

// In a sticky folder that everyone may write, anyone can plant a link: one
// is followed only when it belongs to the folder's owner or to the caller,
// as the kernel's protected_symlinks rule has it for opens.
TEST_F(FileLayer, ALinkPlantedInASharedFolderIsNotFollowed) {
    const unsigned me = ::geteuid();
    const unsigned other = test::kUnprivileged;
    struct Case {
        const char* name;
        unsigned folderMode;
        unsigned folderOwner;
        unsigned linkOwner;
        bool dangling;
        bool followed;
    } cases[] = {
        {"AnotherUsersLinkInASharedFolder", 01777, me, other, false, false},
        {"AnotherUsersLinkToNothingYet", 01777, me, other, true, false},
        {"TheCallersOwnLink", 01777, me, me, false, true},
        {"TheFolderOwnersLink", 01777, other, other, false, true},
        {"NotSticky", 0777, me, other, false, true},
        {"StickyButNotWritableByAll", 01775, me, other, false, true},
    };
    std::filesystem::create_directories(path("home"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path("shared"));
        std::filesystem::create_directories(path("shared"));
        const std::string victim = write("home/victim", "precious");
        std::filesystem::remove(path("home/new"));
        const std::string leadsTo = c.dangling ? path("home/new") : victim;
        const std::string link = path("shared/out.mpq");
        std::filesystem::create_symlink(leadsTo, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(path("shared").c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(path("shared").c_str(), c.folderMode), 0);

        Status st = ReplaceWith(link, std::string("planted"));
        EXPECT_EQ(st.ok(), c.followed);
        EXPECT_EQ(read(c.dangling ? "home/new" : "home/victim"),
                  c.followed ? "planted" : (c.dangling ? "" : "precious"));
        EXPECT_EQ(std::filesystem::exists(path("home/new")), c.dangling && c.followed);
        EXPECT_EQ(kindOf(link), "link");
        if (!st) {
            EXPECT_EQ(st.error().path, link);
            EXPECT_EQ(st.error().side, Side::Write);
            EXPECT_NE(st.error().reason.find("symbolic link"), std::string::npos);
        }
        // Nothing is left in either folder.
        for (const char* folder : {"shared", "home"})
            for (const auto& e : std::filesystem::directory_iterator(path(folder)))
                EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    }
    // A chain is looked at link by link: the planted one may come second.
    write("home/victim", "precious");
    std::filesystem::create_symlink(path("shared/out.mpq"), path("home/mine"));
    ASSERT_EQ(::chown(path("shared").c_str(), me, me), 0);
    ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
    ASSERT_EQ(::lchown(path("shared/out.mpq").c_str(), other, other), 0);
    Status st = ReplaceWith(path("home/mine"), std::string("planted"));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().path, path("shared/out.mpq"));
    EXPECT_EQ(read("home/victim"), "precious");
}

TEST_F(FileLayer, ReplacedFileKeepsOwnerGroupAndMode) {
    ASSERT_EQ(::geteuid(), 0u)
        << "only root may give a file to another user: run the tests as root";
    const std::string target = write("user.mpq", "old");
    ASSERT_EQ(::chown(target.c_str(), test::kUnprivileged, test::kUnprivileged), 0);
    ASSERT_EQ(::chmod(target.c_str(), 04750), 0);
    ASSERT_TRUE(ReplaceWith(target, std::string("new")).ok());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, test::kUnprivileged);
    EXPECT_EQ(st.st_gid, test::kUnprivileged);
    EXPECT_EQ(st.st_mode & 07777, 04750u);
    EXPECT_EQ(read("user.mpq"), "new");
}

// Setting the new file's owner or mode is part of the commit: when it fails
// the old file stays and nothing is left.
TEST_F(FileLayer, AFailedChangeOfOwnerOrModeKeepsTheOldFile) {
    const std::string target = write("t.tbl", "old");
    // As root the owner differs, so both calls are made, and a refusal of
    // either keeps another user's file; otherwise the mode only, and an
    // error of the file's own.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(target.c_str(), test::kUnprivileged, 0), 0);
    }
    const std::uint64_t calls = ::geteuid() == 0 ? 2 : 1;
    for (std::uint64_t nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE(nth);
        FaultInjector::reset();
        FaultInjector::failAt(Op::Attributes, nth, ::geteuid() == 0 ? EPERM : EACCES);
        Status st = ReplaceWith(target, std::string("new"));
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().kind, ErrorKind::Access);
        EXPECT_EQ(st.error().path, target);
        EXPECT_EQ(read("t.tbl"), "old");
        EXPECT_EQ(listing(), std::vector<std::string>{"t.tbl"});
    }
}

// A file system that holds no modes or owners (FAT) refuses to take them:
// the caller's own file is still replaced, with what the file system gives;
// another user's file, or any other failure, keeps the old file.
TEST_F(FileLayer, AFileSystemWithoutModesStillReplacesTheCallersFile) {
    const unsigned me = ::geteuid();
    const unsigned other = test::kUnprivileged;
    struct Case {
        const char* name;
        unsigned owner, group;  // of the replaced file
        std::uint64_t nth;      // 1: the owner's change when one is made, else the mode's
        int err;
        bool replaced;
    } cases[] = {
        {"ModeNotImplemented", me, me, 1, ENOSYS, true},
        {"ModeNotHeld", me, me, 1, EPERM, true},
        {"ModeNotSupported", me, me, 1, EOPNOTSUPP, true},
        {"GroupNotImplemented", me, other, 1, ENOSYS, true},
        {"GroupRefused", me, other, 1, EPERM, false},
        {"ModeFailsOtherwise", me, me, 1, EIO, false},
        {"AnotherUsersOwner", other, other, 1, ENOSYS, false},
        {"AnotherUsersMode", other, other, 2, EPERM, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = write("t.tbl", "old");
        ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        FaultInjector::reset();
        FaultInjector::failAt(Op::Attributes, c.nth, c.err);
        Status st = ReplaceWith(target, std::string("new"));
        EXPECT_EQ(st.ok(), c.replaced);
        EXPECT_EQ(read("t.tbl"), c.replaced ? "new" : "old");
        if (!st) {
            EXPECT_EQ(st.error().code, c.err);
        }
        EXPECT_EQ(listing(), std::vector<std::string>{"t.tbl"});
        std::filesystem::remove(target);
    }
    // A new file too: its mode is the one thing it would take.
    FaultInjector::reset();
    FaultInjector::failAt(Op::Attributes, 1, ENOSYS);
    ASSERT_TRUE(ReplaceWith(path("n.tbl"), std::string("new")).ok());
    EXPECT_EQ(read("n.tbl"), "new");
}

// A replacement whose bytes depend on the target's absence does not write
// over a file that another program made meanwhile, with or without
// unnamed files; one that was not asked to works as ever.
TEST_F(FileLayer, ANewcomerIsNotWrittenOverWhenAsked) {
    struct Case {
        const char* name;
        bool unnamed;
        bool asked;
    } cases[] = {{"Unnamed", true, true}, {"HiddenName", false, true}, {"NotAsked", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path("t.tbl"));
        FaultInjector::reset();
        // No file to lock: the first open makes the new file.
        if (!c.unnamed) FaultInjector::failAt(Op::Open, 1, EOPNOTSUPP);
        auto rep = Replacement::begin(path("t.tbl"));
        ASSERT_TRUE(rep.ok());
        if (c.asked) rep->onlyWhileAbsent();
        ASSERT_TRUE(rep->file().writeAt(0, std::string("mine")).ok());
        write("t.tbl", "theirs");
        Status st = rep->commit();
        EXPECT_EQ(st.ok(), !c.asked);
        EXPECT_EQ(read("t.tbl"), c.asked ? "theirs" : "mine");
        if (!st) {
            EXPECT_EQ(st.error().code, EEXIST);
            EXPECT_EQ(st.error().kind, ErrorKind::Access);
            EXPECT_EQ(st.error().reason, kNewcomerText);
            EXPECT_EQ(st.error().path, path("t.tbl"));
        }
        rep = Replacement::begin(path("other"));  // drops the first
        EXPECT_EQ(listing(), std::vector<std::string>{"t.tbl"});
    }
    // Still absent at the commit: put in place.
    auto rep = Replacement::begin(path("n.tbl"));
    ASSERT_TRUE(rep.ok());
    rep->onlyWhileAbsent();
    ASSERT_TRUE(rep->file().writeAt(0, std::string("new")).ok());
    ASSERT_TRUE(rep->commit().ok());
    EXPECT_EQ(read("n.tbl"), "new");
}

// The new file has no name while it is written, so a process killed part way
// leaves nothing; where unnamed files are not offered the temporary name is
// a hidden one nobody can guess, removed when the replacement is dropped.
TEST_F(FileLayer, ANewFileHasNoNameUntilItsCommit) {
    write("t.tbl", "old");
    const std::string outcome = test::InChild(
        [&] {
            auto rep = Replacement::begin(path("t.tbl"));
            if (!rep) return rep.error().describe();
            if (!rep->file().writeAt(0, std::string(1 << 20, 'x'))) return std::string("write");
            std::string names;
            for (const auto& name : listing()) names += name + ";";
            ::_exit(names == "t.tbl;" ? 0 : 1);  // killed: no destructor, no commit
        },
        false);
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(listing(), std::vector<std::string>{"t.tbl"});
    EXPECT_EQ(read("t.tbl"), "old");

    // Opens: the old file for its lock, then the new file.
    FaultInjector::failAt(Op::Open, 2, EOPNOTSUPP);
    {
        auto rep = Replacement::begin(path("t.tbl"));
        ASSERT_TRUE(rep.ok());
        const auto names = listing();
        ASSERT_EQ(names.size(), 2u);
        const std::string& temp = names[0];
        EXPECT_TRUE(temp.starts_with(".t.tbl.")) << temp;
        EXPECT_EQ(temp.find(std::to_string(::getpid())), std::string::npos) << temp;
        EXPECT_EQ(temp.size(), std::string(".t.tbl.").size() + 16) << temp;
        struct stat st {};
        ASSERT_EQ(::stat(path(temp).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);  // nobody else reads the bytes before they are done
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"t.tbl"});
    FaultInjector::failAt(Op::Open, 2, EOPNOTSUPP);
    ASSERT_TRUE(ReplaceWith(path("t.tbl"), std::string("new")).ok());
    EXPECT_EQ(read("t.tbl"), "new");
    EXPECT_EQ(listing(), std::vector<std::string>{"t.tbl"});
}

// A lock held elsewhere (another open of the file, as another program would
// hold it) stops every writer at once; locks of this process share.
TEST_F(FileLayer, OneWriterAtATime) {
    const std::string target = write("t.exe", "old");
    {
        auto first = WriteLock::acquire(target);
        ASSERT_TRUE(first.ok());
        auto second = WriteLock::acquire(target);
        ASSERT_TRUE(second.ok());
        EXPECT_TRUE(first->held() && second->held());
        // While this process holds it, it can replace the file itself.
        ASSERT_TRUE(ReplaceWith(target, std::string("mine")).ok());
    }
    const int other = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    auto lock = WriteLock::acquire(target);
    ASSERT_FALSE(lock.ok());
    EXPECT_EQ(lock.error().kind, ErrorKind::Access);
    EXPECT_EQ(lock.error().reason, kLockedText);
    Status st = ReplaceWith(target, std::string("new"));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().kind, ErrorKind::Access);
    EXPECT_EQ(read("t.exe"), "mine");
    ::close(other);
    // Once the other holder is gone the lock is free again.
    EXPECT_TRUE(WriteLock::acquire(target).ok());
    EXPECT_TRUE(ReplaceWith(target, std::string("new")).ok());
    EXPECT_EQ(read("t.exe"), "new");
}

// A folder's entries keep their names' bytes, whatever the encoding, and say
// which are folders: a link counts as what it leads to.
TEST_F(FileLayer, FolderEntriesKeepTheirBytesAndKinds) {
    write("caf\xe9.exe", "MZ");
    std::filesystem::create_directory(path("d\xe9j\xe0"));
    write("d\xe9j\xe0/inner.exe", "MZ");
    ASSERT_EQ(::symlink("d\xe9j\xe0", path("to folder").c_str()), 0);
    ASSERT_EQ(::symlink("caf\xe9.exe", path("to file").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", path("broken").c_str()), 0);
    auto entries = FolderEntries(dir_.string());
    ASSERT_TRUE(entries.ok()) << entries.error().describe();
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    const std::vector<FolderEntry> expected{{"broken", false},
                                            {"caf\xe9.exe", false},
                                            {"d\xe9j\xe0", true},
                                            {"to file", false},
                                            {"to folder", true}};
    EXPECT_EQ(*entries, expected);
}

TEST_F(FileLayer, AFolderThatCannotBeListedIsNamed) {
    std::filesystem::create_directory(path("d\xe9j\xe0"));
    write("file", "x");
    struct Case {
        const char* name;
        std::string folder;
        int injected;  // 0: none, the system's own refusal
        int code;
    } cases[] = {
        {"missing", path("gone"), 0, ENOENT},
        {"a file", path("file"), 0, ENOTDIR},
        {"the layer fails", path("d\xe9j\xe0"), EIO, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultInjector::reset();
        if (c.injected) FaultInjector::failAt(Op::Stat, 1, c.injected);
        const auto entries = FolderEntries(c.folder);
        EXPECT_EQ(FaultInjector::calls(Op::Stat), 1u);
        FaultInjector::reset();
        ASSERT_FALSE(entries.ok());
        EXPECT_EQ(entries.error().path, c.folder);
        EXPECT_EQ(entries.error().code, c.code);
        EXPECT_EQ(entries.error().describe().rfind(c.folder + ": ", 0), 0u)
            << entries.error().describe();
    }
}

class MappingTest : public test::TempDir {};

TEST_F(MappingTest, ShowsTheFileAsItWasWhenMapped) {
    for (const std::string& bytes : {std::string(), test::B("ab\0c"), std::string(70000, 'x')}) {
        auto f = File::open(write("f", bytes), Mode::Read);
        ASSERT_TRUE(f.ok());
        FaultInjector::reset();
        auto m = Mapping::map(*f);
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(m->bytes(), bytes);
        EXPECT_TRUE(m->intact());
        EXPECT_TRUE(m->check().ok());
        EXPECT_EQ(FaultInjector::calls(Op::Map), 1u);
        EXPECT_EQ(FaultInjector::calls(Op::Read), 0u);
    }
}

TEST_F(MappingTest, TheInjectorCanFailIt) {
    auto f = File::open(write("f", "abc"), Mode::Read);
    ASSERT_TRUE(f.ok());
    FaultInjector::failAt(Op::Map, 1, ENODEV);
    auto m = Mapping::map(*f);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().path, f->path());
    EXPECT_TRUE(Mapping::map(*f).ok());
}

TEST_F(MappingTest, PagesCutOffByAnotherProgramReadAsZerosAndAreReported) {
    constexpr std::size_t kSize = 5 * 4096 + 10;
    const std::string path = write("f", std::string(kSize, 'x'));
    auto f = File::open(path, Mode::Read);
    ASSERT_TRUE(f.ok());
    auto cut = Mapping::map(*f);
    auto untouched = Mapping::map(*f);
    ASSERT_TRUE(cut.ok());
    ASSERT_TRUE(untouched.ok());
    auto other = File::open(path, Mode::ReadWrite);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other->resize(4096 + 5).ok());

    // The page that still holds the new end reads as the file does; the
    // pages wholly past it read as zeros instead of stopping the process.
    const std::string_view bytes = cut->bytes();
    EXPECT_EQ(bytes.substr(0, 4096 + 5), std::string(4096 + 5, 'x'));
    EXPECT_EQ(bytes.substr(4096 + 5, 4096 - 5), std::string(4096 - 5, '\0'));
    EXPECT_TRUE(cut->intact());  // nothing read past the end yet
    EXPECT_EQ(bytes.substr(std::size_t{2} * 4096),
              std::string(kSize - std::size_t{2} * 4096, '\0'));
    EXPECT_FALSE(cut->intact());
    ASSERT_FALSE(cut->check().ok());
    EXPECT_EQ(cut->check().error().path, path);
    // Another mapping of the same file is not marked until it is read there.
    EXPECT_TRUE(untouched->intact());
}

// A mapping large enough that its pages are dropped on several threads before
// the unmap: only its own range goes, all of it, and another mapping of the
// same file keeps its bytes.
TEST_F(MappingTest, ALargeMappingIsUndoneWholeAndAloneWhenReleased) {
    constexpr std::size_t kSize = (std::size_t{80} << 20) + 123;
    const std::size_t marks[] = {0, (std::size_t{40} << 20) + 7, kSize - 1};
    const std::string path = write("f", "");
    {
        auto out = File::open(path, Mode::ReadWrite);
        ASSERT_TRUE(out.ok());
        ASSERT_TRUE(out->resize(kSize).ok());  // sparse: only the marks hold data
        for (const std::size_t at : marks) ASSERT_TRUE(out->writeAt(at, std::string("M")).ok());
    }
    auto f = File::open(path, Mode::Read);
    ASSERT_TRUE(f.ok());
    auto kept = Mapping::map(*f);
    ASSERT_TRUE(kept.ok());
    // Made before the release: nothing new may take the released addresses.
    const auto pages = (kSize + 4095) / 4096;
    std::vector<unsigned char> resident(pages);
    const void* released = nullptr;
    {
        auto m = Mapping::map(*f);
        ASSERT_TRUE(m.ok());
        ASSERT_EQ(m->bytes().size(), kSize);
        for (const std::size_t at : marks) EXPECT_EQ(m->bytes()[at], 'M') << at;
        released = m->bytes().data();
    }
    // mincore fails with ENOMEM for a range of which any page is unmapped.
    errno = 0;
    EXPECT_EQ(::mincore(const_cast<void*>(released), kSize, resident.data()), -1);
    EXPECT_EQ(errno, ENOMEM);
    ASSERT_EQ(::mincore(const_cast<char*>(kept->bytes().data()), kSize, resident.data()), 0);
    for (const std::size_t at : marks) EXPECT_EQ(kept->bytes()[at], 'M') << at;
    EXPECT_EQ(kept->bytes()[1], '\0');
    EXPECT_TRUE(kept->intact());
}

TEST_F(MappingTest, ABusErrorOutsideEveryMappingStillEndsTheProcess) {
    const std::string path = write("f", std::string(std::size_t{3} * 4096, 'x'));
    auto f = File::open(path, Mode::Read);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(Mapping::map(*f).ok());  // the handler is in place
    EXPECT_DEATH(
        {
            const int fd = ::open(path.c_str(), O_RDWR);
            void* p = ::mmap(nullptr, std::size_t{3} * 4096, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p == MAP_FAILED || ::ftruncate(fd, 0) != 0) std::_Exit(0);
            volatile const char* bytes = static_cast<const char*>(p);
            std::_Exit(bytes[std::ptrdiff_t{2} * 4096]);
        },
        "");
}

}  // namespace
}  // namespace corvatel::io
