// Game folders on a Windows partition: a FAT file system, which holds neither
// owners nor modes and says so when asked to set them. A real FAT image,
// mounted through FUSE (fusefat), so that no kernel module is needed.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/tests/cli_harness.h"
#include "mpq/tests/smpq.h"

namespace corvatel::cli {
namespace {

using corvatel::test::Entry;
using corvatel::test::ExeBuilder;
using corvatel::test::Quoted;
using corvatel::test::TableBytes;

// Runs command with the system folders on PATH, its output dropped.
int RunQuietly(const std::string& command) {
    return std::system(("PATH=\"$PATH:/usr/sbin:/sbin\" " + command + " >/dev/null 2>&1").c_str());
}

class FatFolder : public test::CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        const std::string image = path("fat.img");
        std::filesystem::create_directory(path("fat"));
        ASSERT_EQ(RunQuietly("truncate -s 16M " + Quoted(image)), 0);
        ASSERT_EQ(RunQuietly("mkfs.fat " + Quoted(image)), 0);
        ASSERT_EQ(RunQuietly("fusefat -o rw+ " + Quoted(image) + " " + Quoted(path("fat"))), 0);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) {
            EXPECT_EQ(RunQuietly("fusermount -u " + Quoted(path("fat"))), 0);
        }
        CliTest::TearDown();
    }
    // The names in the FAT folder, hidden ones included.
    std::vector<std::string> onFat() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path("fat")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool mounted = false;
    const std::string head = ExeBuilder(2048).put(100, std::string("a name to find\0", 15)).bytes();
    const std::string archive = ExeBuilder(0).archiveAt(0, 3000).bytes();
};

// Every command that writes a file whole works there, over a file that is
// there and where none is yet, and leaves nothing else behind.
TEST_F(FatFolder, ReplacingCommandsWorkThere) {
    write("full.exe", head + archive);
    write("maps.mpq", archive);
    write("fat/game.exe", head);
    write("fat/old.mpq", "an older file");
    write("fat/old.tbl", "an older list");
    write("new.exe", ExeBuilder(100).put(10, "Starcraft").bytes());
    const std::string table = TableBytes(Entry("StarEdit (BW) v9", {"5", "1", "2", "3", "4"}));
    write("fat/ExeData.tbl", table);
    struct Case {
        std::vector<std::string> args;
        const char* file;  // in the FAT folder
        std::string bytes;
    } cases[] = {
        {{"extract", path("full.exe"), path("fat/out.mpq")}, "out.mpq", archive},
        {{"extract", path("full.exe"), path("fat/old.mpq")}, "old.mpq", archive},
        {{"save-as", "--with-archive", path("full.exe"), path("fat/copy.exe")},
         "copy.exe",
         head + archive},
        {{"list-save", path("full.exe"), path("fat/names.tbl"), "name"},
         "names.tbl",
         TableBytes({std::string("name to find")})},
        {{"list-save", path("full.exe"), path("fat/old.tbl"), "name"},
         "old.tbl",
         TableBytes({std::string("name to find")})},
        {{"import", path("fat/game.exe"), path("maps.mpq")}, "game.exe", head + archive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.file);
        const auto o = run(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_SAME_BYTES(read(std::string("fat/") + c.file), c.bytes);
    }
    const auto o = run({"--table", path("fat/ExeData.tbl"), "add-version", path("new.exe"),
                        "--kind", "Starcraft", "--version", "2"});
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> entries = Entry("StarEdit (BW) v9", {"5", "1", "2", "3", "4"});
    for (const char* s : {"Starcraft v2", "10", "0", "0", "", "0", "0"}) entries.emplace_back(s);
    entries[entries.size() - 3] = std::string(1, '\0');  // no fourth archive in a plain kind
    EXPECT_SAME_BYTES(read("fat/ExeData.tbl"), TableBytes(entries));
    // A table made there by its first version.
    const auto made = run({"--table", path("fat/New.tbl"), "add-version", path("new.exe"), "--kind",
                           "Starcraft", "--version", "2"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_SAME_BYTES(read("fat/New.tbl"),
                      TableBytes(std::vector<std::string>(entries.begin() + 7, entries.end())));
    EXPECT_EQ(onFat(), (std::vector<std::string>{"ExeData.tbl", "New.tbl", "copy.exe", "game.exe",
                                                 "names.tbl", "old.mpq", "old.tbl", "out.mpq"}));
}

}  // namespace
}  // namespace corvatel::cli
