#include "core/edit/name_editor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::B;
using test::Bytes;
using test::Entry;
using test::ExeBuilder;
using test::TableBytes;

class NameEditorTest : public test::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        session.tablePath = path("ExeData.tbl");
        versionTable = TableBytes(Entry("Starcraft v1.16", {"50", "1000", "0", B("\0"), "0", "0"}));
        write("ExeData.tbl", versionTable);
        ASSERT_TRUE(ReadStringTable(session.tablePath, session.table).ok());
    }
    // Opens the editor on bytes written as the current file.
    NameEditor open(const std::string& bytes) {
        session.exe.file = write("game.exe", bytes);
        auto editor = NameEditor::open(session);
        EXPECT_TRUE(editor.ok()) << (editor.ok() ? "" : editor.error().describe());
        return std::move(*editor);
    }
    std::vector<std::string> names() const { return session.exe.FoundNames; }
    std::vector<FilePos> offsets() const { return session.exe.FoundOffsets; }

    Session session;
    std::string versionTable;
    const std::string exe = ExeBuilder(400)
                                .field(101, 16, "\\Stardat.mpq")
                                .field(201, 16, "\\Broodat.mpq")
                                .field(301, 16, "rez\\gluexit.bin")
                                .bytes();
};

TEST_F(NameEditorTest, SlotsFillFromTheFreeSlotAndStayPairedWithTheItems) {
    NameEditor editor = open(exe);
    EXPECT_TRUE(editor.items().empty());
    EXPECT_EQ(offsets(), std::vector<FilePos>{0});

    EXPECT_EQ(editor.add("stardat.mpq"), 0u);
    EXPECT_EQ(editor.add("no such name"), std::nullopt);
    EXPECT_EQ(editor.add("DAT.MPQ"), 1u);      // the first match: inside Stardat
    EXPECT_EQ(editor.add("stardat.mpq"), 2u);  // twice: a second slot, same place
    EXPECT_EQ(editor.items(), (std::vector<std::string>{"Stardat.mpq", "dat.mpq", "Stardat.mpq"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Stardat.mpq", "dat.mpq", "Stardat.mpq"}));
    EXPECT_EQ(offsets(), (std::vector<FilePos>{102, 106, 102}));
    EXPECT_EQ(editor.storedLength(0), 11u);
    EXPECT_EQ(editor.storedLength(1), 7u);

    // Reopening lists the slots found so far, in slot order.
    ASSERT_TRUE(editor.close().ok());
    NameEditor again = open(exe);
    EXPECT_EQ(again.items(), (std::vector<std::string>{"Stardat.mpq", "dat.mpq", "Stardat.mpq"}));
}

TEST_F(NameEditorTest, RenamesStayWithinTheStoredLengthAndComeBackPadded) {
    NameEditor editor = open(exe);
    ASSERT_EQ(editor.add("stardat.mpq"), 0u);
    ASSERT_EQ(editor.add("\\broodat"), 1u);
    struct Case {
        std::size_t item;
        std::string text;
        bool accepted;
    } cases[] = {
        {0, "Mydat.mpq", true},
        {1, "\\Longer.mpq1", true},    // 12: all the room Broodat.mpq has
        {1, "\\Longer.mpq12", false},  // 13: one too many
        {2, "x", false},               // no such item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(editor.setItemText(c.item, c.text).ok(), c.accepted);
    }
    EXPECT_EQ(editor.items(), (std::vector<std::string>{"Mydat.mpq", "\\Longer.mpq1"}));
    // Nothing reaches the found names before closing.
    EXPECT_EQ(names()[0], "Stardat.mpq");
    ASSERT_TRUE(editor.close().ok());
    EXPECT_EQ(names(), (std::vector<std::string>{B("Mydat.mpq\0\0"), "\\Longer.mpq1"}));
    EXPECT_EQ(offsets(), (std::vector<FilePos>{102, 201}));

    // An emptied name keeps all of its room as zero bytes.
    NameEditor again = open(exe);
    ASSERT_TRUE(again.setItemText(0, "").ok());
    ASSERT_TRUE(again.close().ok());
    EXPECT_EQ(names()[0], std::string(11, '\0'));
}

TEST(RenameTooLong, NamesTheNewTheSearchAndTheRoom) {
    EXPECT_EQ(RenameTooLongText("\"ab\"", "\"x\"", "\"a\"", 12, 1),
              "\"ab\" is longer than the name found for \"x\": \"a\" at position 12 has room for "
              "1 characters");
}

TEST_F(NameEditorTest, ListsSavedWithPaddingAndLoadedAgain) {
    NameEditor editor = open(exe);
    ASSERT_TRUE(editor.add("stardat.mpq"));
    ASSERT_TRUE(editor.add("gluexit"));
    ASSERT_TRUE(editor.setItemText(0, "Mydat.mpq").ok());
    const std::string list = path("names.tbl");
    ASSERT_TRUE(editor.saveList(list).ok());
    EXPECT_EQ(read("names.tbl"), TableBytes({B("Mydat.mpq\0\0"), "gluexit.bin"}));
    ASSERT_TRUE(editor.close().ok());

    // In the changed file the padded name is found again, with its room.
    NameEditor changed = open(
        ExeBuilder(400).field(101, 16, "\\Mydat.mpq").field(301, 16, "rez\\gluexit.bin").bytes());
    ASSERT_TRUE(changed.add("rez"));
    ASSERT_TRUE(changed.loadList(list).ok());
    EXPECT_EQ(changed.items(), (std::vector<std::string>{"Mydat.mpq", "gluexit.bin"}));  // replaced
    EXPECT_EQ(names(), (std::vector<std::string>{B("Mydat.mpq\0\0"), "gluexit.bin"}));
    EXPECT_EQ(offsets(), (std::vector<FilePos>{102, 305}));
    EXPECT_EQ(changed.storedLength(0), 11u);
    ASSERT_TRUE(changed.close().ok());

    // The file still holding the old name: the changed one is passed over,
    // and the rest stay paired with their slots.
    NameEditor old = open(exe);
    auto from = old.loadList(list);
    ASSERT_TRUE(from.ok());
    EXPECT_EQ(*from, std::vector<std::size_t>{1});  // the list's second string
    EXPECT_EQ(old.items(), std::vector<std::string>{"gluexit.bin"});
    EXPECT_EQ(offsets(), std::vector<FilePos>{305});

    // A list where nothing is found leaves the one free slot.
    write("none.tbl", TableBytes({"absent", "missing"}));
    ASSERT_TRUE(old.loadList(path("none.tbl")).ok());
    EXPECT_TRUE(old.items().empty());
    EXPECT_EQ(offsets(), std::vector<FilePos>{0});
}

TEST_F(NameEditorTest, FailedOrEmptyListCommandsLoseNothing) {
    NameEditor editor = open(exe);
    // An empty list writes no file.
    ASSERT_TRUE(editor.saveList(path("empty.tbl")).ok());
    EXPECT_FALSE(std::filesystem::exists(path("empty.tbl")));

    ASSERT_TRUE(editor.add("stardat.mpq"));
    ASSERT_TRUE(editor.setItemText(0, "abc").ok());
    const auto before = std::make_pair(names(), offsets());
    write("short.tbl", Bytes({0x05}));       // ends inside its offsets
    write("huge.tbl", Bytes({0x00, 0x80}));  // count 32,768
    for (const char* name : {"short.tbl", "huge.tbl", "missing.tbl"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(editor.loadList(path(name)).ok());
        EXPECT_EQ(editor.items(), std::vector<std::string>{"abc"});
        EXPECT_EQ(std::make_pair(names(), offsets()), before);
    }
    EXPECT_FALSE(editor.saveList(path("no/such/folder/x.tbl")).ok());
    io::FaultInjector::failAt(io::Op::Write, 1, ENOSPC);
    EXPECT_FALSE(editor.saveList(path("full.tbl")).ok());
    EXPECT_FALSE(std::filesystem::exists(path("full.tbl")));
    EXPECT_EQ(editor.items(), std::vector<std::string>{"abc"});
}

TEST_F(NameEditorTest, ClosingPutsTheVersionTableBack) {
    struct Case {
        const char* name;
        std::optional<std::string> fileAtClose;  // ExeData.tbl then; none: removed
        bool ok;
        StringTable expected;
    };
    StringTable original = session.table;
    StringTable other;
    other.append("other");
    const Case cases[] = {
        {"ReadAgain", TableBytes({"other"}), true, other},
        {"Removed", std::nullopt, true, StringTable{}},
        // Cannot be read: the table the window opened with comes back.
        {"Unreadable", Bytes({0x05}), false, original},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.table = original;
        write("ExeData.tbl", versionTable);
        NameEditor editor = open(exe);
        write("list.tbl", TableBytes({"Stardat", "Broodat"}));
        ASSERT_TRUE(editor.loadList(path("list.tbl")).ok());
        ASSERT_EQ(session.table.count(), 2);  // borrowed for the list
        if (c.fileAtClose)
            write("ExeData.tbl", *c.fileAtClose);
        else
            std::filesystem::remove(path("ExeData.tbl"));
        EXPECT_EQ(editor.close().ok(), c.ok);
        EXPECT_EQ(session.table, c.expected);
        EXPECT_EQ(names().size(), 2u);  // the names found stay
    }
}

TEST_F(NameEditorTest, AnUnreadableFileOpensNothingAndKeepsTheNames) {
    session.exe.file = write("game.exe", exe);
    StoreFound(session.exe, "Stardat.mpq", 102);
    const auto before = std::make_pair(names(), offsets());
    io::FaultInjector::failAt(io::Op::Read, 1, EIO);
    EXPECT_FALSE(NameEditor::open(session).ok());
    session.exe.file = path("gone.exe");
    EXPECT_FALSE(NameEditor::open(session).ok());
    EXPECT_EQ(std::make_pair(names(), offsets()), before);
}

// Positions are signed 32-bit: a file of more bytes than the largest one is
// refused from its size, before a byte of it is read. Sparse files cost
// nothing to make.
TEST_F(NameEditorTest, AFileLargerThanTheLargestPositionIsRefusedUnread) {
    const std::string big = path("big.exe");
    write("big.exe", exe);
    std::filesystem::resize_file(big, std::uint64_t{2'147'483'648});
    session.exe.file = big;
    io::FaultInjector::reset();
    auto editor = NameEditor::open(session);
    ASSERT_FALSE(editor.ok());
    EXPECT_NE(editor.error().reason.find("too large"), std::string::npos) << editor.error().reason;
    EXPECT_EQ(io::FaultInjector::calls(io::Op::Read), 0u);
}

}  // namespace
}  // namespace corvatel
