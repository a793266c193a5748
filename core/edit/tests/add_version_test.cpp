#include "core/edit/add_version.h"

#include <algorithm>
#include <cerrno>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "core/edit/texts.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::B;
using test::Entry;
using test::ExeBuilder;
using test::TableBytes;

const std::string kNone = B("\0");

// Every known string at a position of its own; "Starcraft" twice, and
// near-misses of the padded strings before the real ones.
std::string KnownStringsExe() {
    ExeBuilder exe(4000);
    exe.put(100, "Starcraft")
        .put(150, "\\Stardat.mpqX")
        .put(200, B("\\patch_rt.mpq\0\0\0"))
        .put(300, B("\\Broodat.mpq\0\0\0\0"))
        .put(400, B("\\Stardat.mpq\0\0\0\0"))
        .put(500, B("\\Install.exe\0\0\0\0"))
        .put(600, B("StarEdit.exe\0\0\0"))
        .put(800, B("staredit\\scenario.chk\0\0\0"))
        .put(3000, "Starcraft");
    return exe.bytes();
}

TEST(VersionEntry, PositionsOfFirstOccurrencesForEachKind) {
    struct Case {
        VersionKind kind;
        std::vector<std::string> expected;
    } cases[] = {
        {VersionKind::StarcraftBW,
         {"Starcraft (BW) v1.07", "100", "200", "300", "400", "500", "600"}},
        {VersionKind::Starcraft, {"Starcraft v1.07", "100", "200", "400", kNone, "500", "600"}},
        // "StarEdit" first occurs inside "StarEdit.exe".
        {VersionKind::StarEditBW,
         {"StarEdit (BW) v1.07", "600", "200", "300", "400", "800", kNone}},
        {VersionKind::StarEdit, {"StarEdit v1.07", "600", "200", "400", kNone, "800", kNone}},
    };
    const std::string exe = KnownStringsExe();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)));
        auto entry = BuildVersionEntry(exe, c.kind, "1.07");
        ASSERT_TRUE(entry.ok());
        EXPECT_EQ(std::vector<std::string>(entry->begin(), entry->end()), c.expected);
    }
}

TEST(VersionEntry, MissingStringsAreZeroAndAnEmptyVersionIsTheLabelAlone) {
    ExeBuilder exe(1000);
    exe.put(10, "Starcraft").put(20, "\\Broodat.mpq");  // without its zero bytes
    auto entry = BuildVersionEntry(exe.bytes(), VersionKind::StarcraftBW, "");
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(std::vector<std::string>(entry->begin(), entry->end()),
              (std::vector<std::string>{"Starcraft (BW) v", "10", "0", "0", "0", "0", "0"}));
}

// The table stores signed 32-bit positions: the largest one is the last that
// can be written down.
TEST(VersionEntry, PositionTextStopsAtTheLargestFilePos) {
    struct Case {
        std::size_t offset;
        std::optional<std::string> text;
    } cases[] = {
        {0, "1"},
        {2'147'483'645, "2147483646"},
        {2'147'483'646, "2147483647"},
        {2'147'483'647, std::nullopt},
        {2'684'354'560, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PositionText(c.offset), c.text) << c.offset;
}

// The bytes of an executable of more than 2 GiB, made of zero pages that cost
// no memory, with the identifying word where a position no longer fits.
TEST(VersionEntry, AnOccurrenceBeyondTheLargestPositionIsRefused) {
    constexpr std::size_t kLength = (std::size_t{1} << 31) + 4096;
    test::ZeroPages pages(kLength);
    ASSERT_NE(pages.data(), nullptr);
    char* bytes = pages.data();
    const std::string_view word = "Starcraft";
    // Offset 2,147,483,647 is position 2,147,483,648.
    std::copy(word.begin(), word.end(), bytes + 2'147'483'647);
    auto entry = BuildVersionEntry(std::string_view(bytes, kLength), VersionKind::Starcraft, "1");
    ASSERT_FALSE(entry.ok());
    EXPECT_NE(entry.error().reason.find("2,147,483,647"), std::string::npos)
        << entry.error().reason;
}

class AddVersionTest : public test::TempDir {
protected:
    void SetUp() override {
        test::TempDir::SetUp();
        std::filesystem::create_directories(dir_ / "app");
        exe = write("new.exe", KnownStringsExe());
    }
    void start() { Startup(session, path("app"), ""); }
    std::string tablePath() const { return path("app/ExeData.tbl"); }
    Session session;
    std::string exe;
};

TEST_F(AddVersionTest, FirstVersionCreatesATableOfSevenStrings) {
    start();
    auto added = AddVersion(session, exe, VersionKind::StarEdit, "2");
    ASSERT_TRUE(added.ok()) << added.error().describe();
    EXPECT_EQ(added->index, 0);
    EXPECT_FALSE(added->kept);
    EXPECT_EQ(read("app/ExeData.tbl"),
              TableBytes({"StarEdit v2", "600", "200", "400", kNone, "800", kNone}));
    EXPECT_EQ(session.table.count(), 7);
}

TEST_F(AddVersionTest, EarlierEntriesStayWholeAndTheFileIsThenIdentified) {
    std::vector<std::string> earlier = Entry("StarEdit (BW) v9", {"5", "1", "2", "3", "4", kNone});
    write("app/ExeData.tbl", TableBytes(earlier));
    start();
    auto added = AddVersion(session, exe, VersionKind::StarcraftBW, "1.07");
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added->index, 1);
    std::vector<std::string> all = earlier;
    for (const char* s : {"Starcraft (BW) v1.07", "100", "200", "300", "400", "500", "600"})
        all.push_back(s);
    EXPECT_EQ(read("app/ExeData.tbl"), TableBytes(all));

    // A new start reads the table back, and the captured file is known by it.
    Session again;
    Startup(again, path("app"), exe);
    EXPECT_EQ(again.exe.view.versionCaption, "Starcraft (BW) v1.07");
    EXPECT_EQ(again.exe.VersionIndex, 1);
    EXPECT_EQ(again.exe.view.boxes[0].text, "\\patch_rt.mpq");
}

TEST_F(AddVersionTest, StringsBehindTheLastWholeEntryAreDropped) {
    std::vector<std::string> strings = Entry("Starcraft v1", {"1"});
    strings.push_back("stray");
    strings.push_back("12");
    write("app/ExeData.tbl", TableBytes(strings));
    start();
    auto added = AddVersion(session, exe, VersionKind::Starcraft, "2");
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added->index, 1);
    EXPECT_EQ(session.table.count(), 14);
    EXPECT_EQ(EntryLabel(session.table, 1), "Starcraft v2");
}

// Two programs started on one table (the window and the command-line tool):
// each adds to the table as it is when it writes, not as it was at its start.
TEST_F(AddVersionTest, EntriesAddedByAnotherProgramSinceTheStartAreKept) {
    const std::vector<std::string> first = Entry("StarEdit (BW) v9", {"5", "1", "2", "3", "4"});
    const std::string other = write("other.exe", ExeBuilder(100).put(10, "Starcraft").bytes());
    struct Case {
        const char* name;
        bool tableAtStart;
    } cases[] = {{"ExistingTable", true}, {"NoTableYet", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tablePath());
        if (c.tableAtStart) write("app/ExeData.tbl", TableBytes(first));
        Session window;
        Startup(window, path("app"), "");
        start();
        ASSERT_TRUE(AddVersion(session, other, VersionKind::Starcraft, "2").ok());
        auto added = AddVersion(window, exe, VersionKind::StarEdit, "3");
        ASSERT_TRUE(added.ok()) << added.error().describe();

        std::vector<std::string> all = c.tableAtStart ? first : std::vector<std::string>{};
        const std::vector<std::string> later = {"Starcraft v2", "10",  "0",   "0",
                                                kNone,          "0",   "0",   "StarEdit v3",
                                                "600",          "200", "400", kNone,
                                                "800",          kNone};
        all.insert(all.end(), later.begin(), later.end());
        EXPECT_SAME_BYTES(read("app/ExeData.tbl"), TableBytes(all));
        EXPECT_EQ(added->index, c.tableAtStart ? 2 : 1);
        EXPECT_EQ(EntryLabel(window.table, added->index), "StarEdit v3");
        EXPECT_EQ(EntryLabel(window.table, added->index - 1), "Starcraft v2");
        session = Session{};
    }
}

// The entries a session read stay where they were, since its open file may
// be known by one of them: a table that another program changed otherwise
// than by appending is not written, and one that no longer reads as a table
// is kept beside the session's entries.
TEST_F(AddVersionTest, ATableChangedOtherwiseSinceTheStartKeepsTheSessionsEntries) {
    const std::vector<std::string> first = Entry("StarEdit (BW) v9", {"5", "1", "2", "3", "4"});
    const std::string mine = TableBytes(first);
    const std::string garbage = test::Bytes({0x09, 0x00, 0xFF});
    const std::string rewritten = TableBytes(Entry("Starcraft v7", {"7"}));
    std::vector<std::string> withNew = first;
    for (const std::string& s : {std::string("StarEdit v3"), std::string("600"), std::string("200"),
                                 std::string("400"), kNone, std::string("800"), kNone})
        withNew.push_back(s);
    struct Case {
        const char* name;
        std::string now;  // the table when the version is added
        bool added;
        std::string after;
    } cases[] = {
        {"Rewritten", rewritten, false, rewritten},
        {"NoLongerATable", garbage, true, TableBytes(withNew)},
        {"Removed", "", true, TableBytes(withNew)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path("app/ExeData.tbl.unreadable"));
        write("app/ExeData.tbl", mine);
        session = Session{};
        start();
        const StringTable before = session.table;
        if (c.now.empty())
            std::filesystem::remove(tablePath());
        else
            write("app/ExeData.tbl", c.now);
        auto added = AddVersion(session, exe, VersionKind::StarEdit, "3");
        ASSERT_EQ(added.ok(), c.added) << (added ? "" : added.error().describe());
        EXPECT_SAME_BYTES(read("app/ExeData.tbl"), c.after);
        if (!added) {
            EXPECT_EQ(added.error().path, tablePath());
            EXPECT_EQ(session.table, before);
        } else {
            EXPECT_EQ(added->index, 1);
            EXPECT_EQ(EntryLabel(session.table, 0), "StarEdit (BW) v9");
            EXPECT_EQ(added->kept.has_value(), c.now == garbage);
            if (added->kept) {
                EXPECT_EQ(read("app/ExeData.tbl.unreadable"), garbage);
            }
        }
    }
}

#ifndef _WIN32  // child processes (fork)
// Two programs adding at the same moment, to a table that is there and to
// one that neither found: an entry reported added is in the table, and a
// program that could not add says so.
TEST_F(AddVersionTest, TwoProgramsAddingAtOnceLoseNoReportedEntry) {
    const std::string exes[] = {
        write("a.exe", ExeBuilder(100).put(10, "Starcraft").bytes()),
        write("b.exe", ExeBuilder(100).put(20, "Starcraft").bytes()),
    };
    int lost = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool tableThere = round % 2 == 0;
        std::filesystem::remove(tablePath());
        if (tableThere) write("app/ExeData.tbl", TableBytes(Entry("Starcraft v1", {"1"})));
        Session sessions[2];
        for (Session& s : sessions) Startup(s, path("app"), "");
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        test::Child children[2];
        for (int i = 0; i < 2; ++i)
            children[i] = test::StartChild(
                [&, i] {
                    ::close(gate[1]);
                    char c;
                    // Both start when the gate closes: the read ends with 0 bytes.
                    if (::read(gate[0], &c, 1) < 0) return std::string("the gate failed");
                    auto added = AddVersion(sessions[i], exes[i], VersionKind::Starcraft,
                                            i == 0 ? "A" : "B");
                    return added ? std::string("added") : added.error().describe();
                },
                false);
        ::close(gate[0]);
        ::close(gate[1]);
        StringTable table;
        std::string outcomes[2];
        for (int i = 0; i < 2; ++i) outcomes[i] = test::FinishChild(children[i]);
        ASSERT_TRUE(ReadStringTable(tablePath(), table).ok());
        for (int i = 0; i < 2; ++i) {
            const std::string label = i == 0 ? "Starcraft vA" : "Starcraft vB";
            bool there = false;
            for (std::int32_t e = 0; e < EntryCount(table); ++e)
                there = there || EntryLabel(table, e) == label;
            if (outcomes[i] == "added") {
                EXPECT_TRUE(there) << label;
                lost += there ? 0 : 1;
            } else {
                EXPECT_FALSE(there) << label;
                EXPECT_NE(outcomes[i].find(tablePath()), std::string::npos) << outcomes[i];
            }
        }
        EXPECT_EQ(EntryCount(table) - (tableThere ? 1 : 0),
                  (outcomes[0] == "added") + (outcomes[1] == "added"));
    }
    EXPECT_EQ(lost, 0);
}
#endif

TEST_F(AddVersionTest, AFailedWriteLeavesTableAndFileAsTheyWere) {
    const std::string before = TableBytes(Entry("Starcraft v1", {"1"}));
    write("app/ExeData.tbl", before);
    start();
    const StringTable table = session.table;

    io::FaultInjector::reset();
    Session probe = session;
    ASSERT_TRUE(AddVersion(probe, exe, VersionKind::Starcraft, "2").ok());
    const auto steps = io::FaultInjector::calls(io::Op::Any);
    const std::string after = read("app/ExeData.tbl");
    write("app/ExeData.tbl", before);

    for (std::uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        io::FaultInjector::reset();
        io::FaultInjector::failAt(io::Op::Any, n, ENOSPC);
        auto added = AddVersion(session, exe, VersionKind::Starcraft, "2");
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.error().kind, ErrorKind::DiskFull);
        // Reading the executable is the reading side, all of the table's work
        // the writing side.
        EXPECT_EQ(added.error().side, added.error().path == exe ? Side::Read : Side::Write);
        EXPECT_EQ(session.table, table);
        // Only the last step, forcing the folder to the disk after the
        // rename, comes after the new table is in place; its message says so.
        const bool inPlace =
            added.error().reason.find("the new file is in place") != std::string::npos;
        EXPECT_EQ(inPlace, n == steps);
        EXPECT_EQ(read("app/ExeData.tbl"), inPlace ? after : before);
        write("app/ExeData.tbl", before);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "app"))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"ExeData.tbl"});
    }
}

TEST_F(AddVersionTest, AnUnreadableTableIsKeptBesideTheNewOne) {
    const std::string garbage = test::Bytes({0x09, 0x00, 0xFF});
    write("app/ExeData.tbl", garbage);
    write("app/ExeData.tbl.unreadable", "an earlier keep");
    start();
    ASSERT_TRUE(session.tableUnreadable);
    auto added = AddVersion(session, exe, VersionKind::StarEdit, "");
    ASSERT_TRUE(added.ok());
    ASSERT_TRUE(added->kept);
    EXPECT_EQ(*added->kept, path("app/ExeData.tbl.unreadable-2"));
    EXPECT_EQ(read("app/ExeData.tbl.unreadable-2"), garbage);
    EXPECT_EQ(read("app/ExeData.tbl.unreadable"), "an earlier keep");
    EXPECT_EQ(read("app/ExeData.tbl"),
              TableBytes({"StarEdit v", "600", "200", "400", kNone, "800", kNone}));
    EXPECT_FALSE(session.tableUnreadable);

    // Once written, the table is the program's own again: nothing more is kept.
    const std::string other = write("other.exe", ExeBuilder(100).put(10, "Starcraft").bytes());
    auto second = AddVersion(session, other, VersionKind::Starcraft, "");
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->kept);
}

#ifndef _WIN32  // permission bits
// The kept bytes are no easier to read than the table they come from.
TEST_F(AddVersionTest, TheKeptTableHasTheModeOfTheTable) {
    for (const std::filesystem::perms mode :
         {std::filesystem::perms(0600), std::filesystem::perms(0640),
          std::filesystem::perms(0664)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::filesystem::remove(path("app/ExeData.tbl.unreadable"));
        write("app/ExeData.tbl", test::Bytes({0x09, 0x00, 0xFF}));
        std::filesystem::permissions(tablePath(), mode);
        session = Session{};
        start();
        auto added = AddVersion(session, exe, VersionKind::StarEdit, "");
        ASSERT_TRUE(added.ok()) << added.error().describe();
        ASSERT_TRUE(added->kept);
        EXPECT_EQ(std::filesystem::status(*added->kept).permissions(), mode);
    }
}
#endif

// A file the session already knows and a version text that a label cannot
// take are refused before anything is read or written.
TEST_F(AddVersionTest, KnownFilesAndLongVersionTextsAreRefused) {
    const std::string before = TableBytes(Entry("Starcraft v1", {"3000"}));
    write("app/ExeData.tbl", before);
    const std::string builtin = write("builtin.exe", test::BuiltinGameExe(1));
    const std::string fresh = write("fresh.exe", ExeBuilder(100).bytes());
    start();
    const StringTable table = session.table;
    struct Case {
        const char* name;
        std::string exe;
        std::string version;
        std::string path;  // the file the refusal names
        std::string reason;
    } cases[] = {
        {"Builtin", builtin, "1", builtin, std::string(kVersionKnownText)},
        // "Starcraft" at position 3000 of new.exe: known by the table's entry.
        {"TableEntry", exe, "2", exe, std::string(kVersionKnownText)},
        {"FiveCharacters", fresh, "1.16a", "",
         "the version text \"1.16a\" is longer than 4 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto added = AddVersion(session, c.exe, VersionKind::Starcraft, c.version);
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.error().path, c.path);
        EXPECT_EQ(added.error().reason, c.reason);
        EXPECT_EQ(session.table, table);
        EXPECT_EQ(read("app/ExeData.tbl"), before);
    }
    auto known = VersionKnown(session, fresh);
    ASSERT_TRUE(known.ok());
    EXPECT_FALSE(*known);
    // Four characters are the most, and each byte counts one.
    EXPECT_TRUE(AddVersion(session, fresh, VersionKind::Starcraft, B("\xE9\xE9\xE9\xE9")).ok());
    known = VersionKnown(session, exe);
    ASSERT_TRUE(known.ok());
    EXPECT_TRUE(*known);
}

// A table that could not be looked at, at start or when writing, is never
// taken for absent: nothing is written over it or beside it.
TEST_F(AddVersionTest, AFailedLookAtTheTableWritesNothing) {
    const std::string before = TableBytes(Entry("Starcraft v1", {"1"}));
    write("app/ExeData.tbl", before);
    for (bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "at start" : "when writing");
        io::FaultInjector::reset();
        if (atStart) io::FaultInjector::failAt(io::Op::Stat, 1, EIO);
        session = Session{};
        start();
        EXPECT_EQ(session.tableUnreadable, atStart);
        // The executable is read first, then the table looked at.
        if (!atStart) io::FaultInjector::failAt(io::Op::Stat, 1, EIO);
        auto added = AddVersion(session, exe, VersionKind::Starcraft, "2");
        io::FaultInjector::reset();
        ASSERT_FALSE(added.ok());
        EXPECT_FALSE(added.error().reason.empty());
        EXPECT_EQ(added.error().path, tablePath());
        EXPECT_EQ(read("app/ExeData.tbl"), before);
        EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe"}));
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "app"))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"ExeData.tbl"});
    }
}

TEST_F(AddVersionTest, AnUnreadableExecutableChangesNothing) {
    start();
    auto added = AddVersion(session, path("missing.exe"), VersionKind::Starcraft, "1");
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().path, path("missing.exe"));
    EXPECT_FALSE(std::filesystem::exists(tablePath()));
    EXPECT_EQ(session.table, StringTable{});
}

}  // namespace
}  // namespace corvatel
