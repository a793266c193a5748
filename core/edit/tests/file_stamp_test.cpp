#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "core/edit/current_exe.h"
#include "core/io/file_io.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class FileStampTest : public TempDir {};

TEST_F(FileStampTest, NamesTheFileAndItsState) {
    const std::string file = write("a.exe", "12345");
    auto s = io::Stamp(file);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->size, 5u);
    // Reading and the same file under another name change nothing.
    EXPECT_TRUE(io::ReadAll(file).ok());
    fs::create_hard_link(file, path("link.exe"));
    auto again = io::Stamp(file);
    auto linked = io::Stamp(path("link.exe"));
    ASSERT_TRUE(again.ok() && linked.ok());
    EXPECT_EQ(*again, *s);
    EXPECT_EQ(linked->inode, s->inode);
    EXPECT_EQ(linked->device, s->device);

    auto missing = io::Stamp(path("none.exe"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().path, path("none.exe"));
}

// Each way another program may change a file changes its stamp.
TEST_F(FileStampTest, EveryKindOfChangeShows) {
    struct Change {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Change changes[] = {
        {"lengthened", [&](const std::string&) { write("a.exe", "12345678"); }},
        {"cut", [&](const std::string& f) { fs::resize_file(f, 2); }},
        {"rewritten, other time",
         [&](const std::string& f) {
             const auto t = fs::last_write_time(f);
             write("a.exe", "54321");
             fs::last_write_time(f, t + std::chrono::nanoseconds(1));
         }},
        {"replaced, same length and time",
         [&](const std::string& f) {
             const std::string other = write("b.exe", "12345");
             fs::last_write_time(other, fs::last_write_time(f));
             fs::rename(other, f);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string file = write("a.exe", "12345");
        auto before = io::Stamp(file);
        ASSERT_TRUE(before.ok());
        c.make(file);
        auto after = io::Stamp(file);
        ASSERT_TRUE(after.ok());
        EXPECT_NE(*after, *before);
    }
}

// The open takes the stamp; the program's own writes take it again.
TEST_F(FileStampTest, TheCurrentFileIsUnchangedUntilAnotherWriterComes) {
    Session session;
    const std::string file = write("a.exe", std::string(1024, 'x'));
    ASSERT_TRUE(OpenFile(session, file).ok());
    EXPECT_TRUE(Unchanged(session.exe));

    write("a.exe", std::string(2048, 'x'));
    EXPECT_FALSE(Unchanged(session.exe));
    Restamp(session.exe);
    EXPECT_TRUE(Unchanged(session.exe));

    fs::remove(file);
    EXPECT_FALSE(Unchanged(session.exe));
    Restamp(session.exe);  // nothing to take: the file still counts as changed
    write("a.exe", std::string(2048, 'x'));
    EXPECT_FALSE(Unchanged(session.exe));

    EXPECT_FALSE(Unchanged(CurrentExe{}));  // never opened
}

// A file that is no longer there is told apart from one that was changed:
// deleted, moved away, or its folder gone, and still so after a restamp.
TEST_F(FileStampTest, AFileNoLongerThereIsGoneNotChanged) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        FileState state;
    };
    const Case cases[] = {
        {"untouched", [](const std::string&) {}, FileState::Unchanged},
        {"rewritten", [&](const std::string&) { write("d/a.exe", "longer now"); },
         FileState::Changed},
        {"deleted", [](const std::string& f) { fs::remove(f); }, FileState::Gone},
        {"moved away", [&](const std::string& f) { fs::rename(f, path("b.exe")); },
         FileState::Gone},
        {"folder gone", [&](const std::string&) { fs::remove_all(path("d")); }, FileState::Gone},
        {"deleted and made anew",
         [&](const std::string& f) {
             fs::remove(f);
             write("d/a.exe", "other");
         },
         FileState::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(path("d"));
        const std::string file = write("d/a.exe", "12345");
        Session session;
        ASSERT_TRUE(OpenFile(session, file).ok());
        c.make(file);
        EXPECT_EQ(CheckStamp(session.exe), c.state);
        EXPECT_EQ(Unchanged(session.exe), c.state == FileState::Unchanged);
        Restamp(session.exe);  // after a failed write: still gone when it is
        if (c.state == FileState::Gone) {
            EXPECT_EQ(CheckStamp(session.exe), FileState::Gone);
        }
        fs::remove_all(path("d"));
        fs::remove(path("b.exe"));
    }
    EXPECT_EQ(CheckStamp(CurrentExe{}), FileState::Changed);  // never opened
}

}  // namespace
}  // namespace corvatel
