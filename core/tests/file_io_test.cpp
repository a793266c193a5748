/*
 * Tests the file layer against real files in a temporary folder, with failures supplied by
 * FaultInjector where the system would not produce them on demand. The injector's call counts and
 * planned failure are shared state, so a test resets them just before the calls it wants numbered.
 * The replacement tests look at the folder and the target afterwards, not just at the returned
 * status.
 */
#include "core/file_io.h"

#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel::io {
namespace {

class FileLayer : public testing::TempDir {};

TEST_F(FileLayer, ErrorsAreClassifiedByKind) {
    struct Case {
        int err;
        ErrorKind kind;
    } cases[] = {{EACCES, ErrorKind::Access}, {EPERM, ErrorKind::Access},
                 {EROFS, ErrorKind::Access},  {ETXTBSY, ErrorKind::Access},
                 {EBUSY, ErrorKind::Access},  {ENOSPC, ErrorKind::DiskFull},
                 {testing::kQuotaExceeded, ErrorKind::DiskFull}, {EIO, ErrorKind::Other},
                 {ENOENT, ErrorKind::Other}};
    const std::string file = write("f", "abc");
    for (const auto& c : cases) {
        // Restarts the numbering, so that call 1 is this round's open and not a later one.
        FaultInjector::reset();
        FaultInjector::failAt(Op::Open, 1, c.err);
        auto opened = File::open(file, Mode::Read);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().kind, c.kind) << c.err;
        EXPECT_EQ(opened.error().path, file);
    }
}

TEST_F(FileLayer, FailsTheChosenCallOfAKindOnly) {
    const std::string file = write("f", "abcdef");
    auto f = File::open(file, Mode::ReadWrite);
    ASSERT_TRUE(f.ok());
    // Reset after the open, so that only the calls below are counted. The reads between the writes
    // show that each kind has its own numbering: the second write fails although it is the fourth
    // call.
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
    // The failed write counts too.
    EXPECT_EQ(FaultInjector::calls(Op::Write), 3u);
    EXPECT_EQ(FaultInjector::calls(Op::Read), 2u);
}

TEST_F(FileLayer, ReadPastTheEndIsZeroFilled) {
    auto f = File::open(write("f", "ab"), Mode::Read);
    ASSERT_TRUE(f.ok());
    // Filled with x so that a byte left untouched would show. Offset 1 of "ab" leaves one byte to
    // read and three to zero.
    char buf[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(f->readZeroFilled(1, buf).ok());
    EXPECT_EQ(std::string(buf, 4), std::string("b\0\0\0", 4));
}

TEST_F(FileLayer, ReplacementKeepsTheModeAndCleansUpWhenDropped) {
    const std::string target = write("run.exe", "old");
    ::chmod(target.c_str(), 0755);
    {
        // The inner block ends the replacement's life; its destructor is what the next two checks
        // examine.
        auto rep = Replacement::begin(target);
        ASSERT_TRUE(rep.ok());
        ASSERT_TRUE(rep->file().writeAt(0, std::string("half")).ok());
        // dropped without commit
    }
    EXPECT_EQ(read("run.exe"), "old");
    // A single name in the folder shows that no temporary file was left behind.
    EXPECT_EQ(listing(), std::vector<std::string>{"run.exe"});

    ASSERT_TRUE(replaceWith(target, std::string("new")).ok());
    EXPECT_EQ(read("run.exe"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(FileLayer, ReplacementInAFolderWithoutWriteAccessNamesTheTarget) {
    // Root passes the permission check, so begin would not fail.
    if (testing::MayWriteAnywhere()) GTEST_SKIP() << "root may write anywhere";
    std::filesystem::create_directories(dir_ / "ro");
    std::filesystem::permissions(dir_ / "ro", std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    auto rep = Replacement::begin(path("ro/t.tbl"));
    ASSERT_FALSE(rep.ok());
    EXPECT_EQ(rep.error().kind, ErrorKind::Access);
    // The error must carry the path the caller gave, not that of a temporary file.
    EXPECT_EQ(rep.error().path, path("ro/t.tbl"));
}

}  // namespace
}  // namespace corvatel::io
