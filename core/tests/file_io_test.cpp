#include "core/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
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

    ASSERT_TRUE(replaceWith(target, std::string("new")).ok());
    EXPECT_EQ(read("run.exe"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(FileLayer, ReplacementInAFolderWithoutWriteAccessNamesTheTarget) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    std::filesystem::create_directories(dir_ / "ro");
    std::filesystem::permissions(dir_ / "ro", std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    auto rep = Replacement::begin(path("ro/t.tbl"));
    ASSERT_FALSE(rep.ok());
    EXPECT_EQ(rep.error().kind, ErrorKind::Access);
    EXPECT_EQ(rep.error().path, path("ro/t.tbl"));
}

class MappingTest : public testing::TempDir {};

TEST_F(MappingTest, ShowsTheFileAsItWasWhenMapped) {
    for (const std::string& bytes : {std::string(), std::string("ab\0c"), std::string(70000, 'x')}) {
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
    EXPECT_EQ(bytes.substr(2 * 4096), std::string(kSize - 2 * 4096, '\0'));
    EXPECT_FALSE(cut->intact());
    ASSERT_FALSE(cut->check().ok());
    EXPECT_EQ(cut->check().error().path, path);
    // Another mapping of the same file is not marked until it is read there.
    EXPECT_TRUE(untouched->intact());
}

TEST_F(MappingTest, ABusErrorOutsideEveryMappingStillEndsTheProcess) {
    const std::string path = write("f", std::string(3 * 4096, 'x'));
    auto f = File::open(path, Mode::Read);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(Mapping::map(*f).ok());  // the handler is in place
    EXPECT_DEATH(
        {
            const int fd = ::open(path.c_str(), O_RDWR);
            void* p = ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p == MAP_FAILED || ::ftruncate(fd, 0) != 0) std::_Exit(0);
            volatile const char* bytes = static_cast<const char*>(p);
            std::_Exit(bytes[2 * 4096]);
        },
        "");
}

}  // namespace
}  // namespace corvatel::io
