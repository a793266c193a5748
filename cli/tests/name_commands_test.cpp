/*
 * Runs the find, rename, list-save and list-load commands on small exe files with known names at
 * known positions. A search ignores case, takes the first match and yields the name from the match
 * to its end; the length of that name is the room a new one may fill. The tests then compare the
 * report, or the whole file, with the expected bytes. Positions count from 1, so the byte at
 * position 102 has index 101 in a string. Refused commands must leave the file unchanged and
 * create no list.
 */
#include <cerrno>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"
#include "core/io/file_io.h"

namespace corvatel::cli {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using corvatel::test::TableBytes;
using nlohmann::json;

// The JSON object the commands print for one name. length is the room in the file and may exceed
// the size of name: after a rename to "Mydat.mpq" it is still 11.
json Name(const std::string& search, FilePos pos, const std::string& name, std::size_t length) {
    return {{"search", search}, {"pos", pos}, {"name", name}, {"length", length}};
}

class NameCommands : public test::CliTest {
protected:
    // Three names in a file no version knows.
    const std::string names = ExeBuilder(400)
                                  .field(101, 16, "\\Stardat.mpq")
                                  .field(201, 16, "\\Broodat.mpq")
                                  .field(301, 16, "rez\\gluexit.bin")
                                  .bytes();
};

// "dat.mpq" matches inside "Stardat.mpq": S is at 102, so d is at 106 and 7 bytes remain. The same
// text in "Broodat.mpq" is not reported. The texts that are found are printed although the absent
// ones make the status 1.
TEST_F(NameCommands, FindShowsEachFirstMatchAndFailsForAbsentTexts) {
    const std::string exe = write("a.exe", names);
    auto o =
        run({"--json", "find", exe, "stardat.MPQ", "dat.mpq", "no such name", "\xC3\xA9t\xC3\xA9"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.json(), json({{"schema", 1},
                              {"names",
                               {Name("stardat.MPQ", 102, "Stardat.mpq", 11),
                                Name("dat.mpq", 106, "dat.mpq", 7)}}}));
    EXPECT_NE(o.err.find("Filename not found. \"no such name\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Filename not found. \"\xC3\xA9t\xC3\xA9\""), std::string::npos) << o.err;

    o = run({"find", exe, "\\BROODAT"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The name starts at the match, so the backslash at 201 counts: 12 bytes. A search without it
    // would give 202 and 11.
    EXPECT_EQ(o.out, "\"\\BROODAT\" found at position 201: \"\\Broodat.mpq\" (12 bytes)\n");

    o = run({"find", path("missing.exe"), "x"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("missing.exe"), std::string::npos) << o.err;
}

// An empty text would match at the first byte (an unset shell variable is
// enough): on the command line it is a malformed command, and nothing is
// read or written.
TEST_F(NameCommands, AnEmptySearchTextIsAUsageErrorWithNoFileTouched) {
    // Holds "rest", so that in the mixed cases the other text could be found and the empty one
    // alone is the reason for refusal.
    const std::string header = B("MZ\x90\0\0rest");
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the command's FILE (and LIST)
        const char* command;
    } cases[] = {
        {"FindOnly", {""}, "find"},         {"FindAmongOthers", {"rest", ""}, "find"},
        {"RenameOld", {"", "x"}, "rename"}, {"RenameSecondOld", {"rest", "x", "", "y"}, "rename"},
        {"ListSave", {""}, "list-save"},    {"ListSaveAmongOthers", {"rest", ""}, "list-save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("g.exe", header);
        std::vector<std::string> args{c.command, exe};
        // list-save takes its LIST between the FILE and the texts.
        if (std::string_view(c.command) == "list-save") args.push_back(path("l.tbl"));
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Comes after the test's own write, so the count below covers the command alone.
        io::FaultInjector::reset();
        const auto o = run(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(std::string("corvatel: ") + c.command + ": "), std::string::npos)
            << o.err;
        EXPECT_NE(o.err.find("empty"), std::string::npos) << o.err;
        // No file operation of any kind: the arguments are checked before the exe is even opened.
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Any), 0u);
        EXPECT_SAME_BYTES(read("g.exe"), header);
        EXPECT_FALSE(std::filesystem::exists(path("l.tbl")));
    }

    // An empty NEW stays a name of zero bytes only.
    const std::string exe = write("g.exe", header);
    const auto o = run({"rename", exe, "rest", ""});
    ASSERT_EQ(o.status, 0) << o.err;
    // All four bytes of "rest" become zero and the file keeps its 9 bytes.
    EXPECT_SAME_BYTES(read("g.exe"), B("MZ\x90\0\0\0\0\0\0"));
}

TEST_F(NameCommands, RenameWritesTheNewNamesWithTheirPaddingAndSaves) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<std::string> pairs;
        std::vector<std::pair<FilePos, std::string>> written;  // expected changes
    };
    const auto p = InitBuiltinPositions();
    // The expected bytes include the padding: "a.bin" is 5 bytes and takes 6 NULs to fill the 11
    // of "gluexit.bin". In Twice both searches must be done before the first write, as "broodat"
    // would no longer be found once "first" had replaced it.
    const Case cases[] = {
        {"UnknownFile",
         names,
         {"stardat.mpq", "Mydat.mpq", "GLUEXIT", "a.bin"},
         {{102, B("Mydat.mpq\0\0")}, {305, B("a.bin\0\0\0\0\0\0")}}},
        {"InnerMatchOnlyItsBytes", names, {"dat.mpq", "xyz"}, {{106, B("xyz\0\0\0\0")}}},
        // The fields are saved too; the found name is written after them.
        {"BuiltinGame",
         BuiltinGameExe(0),
         {"\\stardat", "\\Mine.mpq"},
         {{p.StarcraftMpq3Pos[0], B("\\Mine.mpq\0\0\0")}}},
        // The same name twice: both written, the later one last.
        {"Twice", names, {"broodat", "first", "broodat", "second"}, {{202, B("second\0\0\0\0\0")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("a.exe", c.before);
        std::vector<std::string> args{"rename", exe};
        args.insert(args.end(), c.pairs.begin(), c.pairs.end());
        auto o = run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        // Each replacement is as long as what it covers, so the size never changes. Comparing the
        // whole file also catches a stray write outside the listed places.
        std::string expected = c.before;
        for (const auto& [pos, bytes] : c.written)
            expected.replace(static_cast<std::size_t>(pos - 1), bytes.size(), bytes);
        EXPECT_EQ(read("a.exe"), expected);
    }

    // Restores the names, which the last case of the loop has changed.
    write("a.exe", names);
    auto o = run({"--json", "rename", path("a.exe"), "stardat.mpq", "Mydat.mpq"});
    EXPECT_EQ(o.json(), json({{"schema", 1},
                              {"backup", nullptr},
                              {"names", {Name("stardat.mpq", 102, "Mydat.mpq", 11)}}}));
}

// In the first two cases a bad pair is joined to a good one, so the unchanged file shows that all
// pairs are checked before any is written. "Stardat.mpq1" has 12 bytes for a room of 11. An odd
// number of names is a malformed command, hence 2.
TEST_F(NameCommands, RenameRefusesAndWritesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> pairs;
        int status;
        std::string errPart;
    } cases[] = {
        {"OldNotFound", {"stardat.mpq", "x", "nowhere", "y"}, 1, "Filename not found. \"nowhere\""},
        {"NewTooLong",
         {"broodat", "x", "stardat.mpq", "Stardat.mpq1"},
         1,
         "\"Stardat.mpq1\" is longer than the name found for \"stardat.mpq\""},
        {"NewNameMissing", {"stardat.mpq", "x", "broodat"}, 2, "in pairs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("a.exe", names);
        std::vector<std::string> args{"rename", exe};
        args.insert(args.end(), c.pairs.begin(), c.pairs.end());
        auto o = run(args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.err.find(c.errPart), std::string::npos) << o.err;
        EXPECT_EQ(read("a.exe"), names);
    }

    // A write that fails is reported with the tool's message.
    const std::string exe = write("a.exe", names);
    // Set after the test's own write, so that the fault is left for the command.
    io::FaultInjector::failAt(io::Op::Write, 1, EACCES);
    auto o = run({"rename", exe, "stardat.mpq", "x"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("Cannot write to file."), std::string::npos) << o.err;
}

TEST_F(NameCommands, ListsSavedAndLoadedAgainAsTheEditorDoesIt) {
    const std::string exe = write("a.exe", names);
    const std::string list = path("names.tbl");
    auto o = run({"list-save", exe, list, "STARDAT.MPQ", "gluexit"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The list holds the names as they stand in the file, complete and in its case, not the texts
    // searched for: "gluexit" is saved as "gluexit.bin".
    EXPECT_EQ(read("names.tbl"), TableBytes({"Stardat.mpq", "gluexit.bin"}));

    // A text not found: no list at all.
    o = run({"list-save", exe, path("other.tbl"), "gluexit", "nowhere"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("Filename not found. \"nowhere\""), std::string::npos) << o.err;
    // The first text was found, yet no partial list may be left behind.
    EXPECT_FALSE(std::filesystem::exists(path("other.tbl")));

    // Loading: absent names passed over, padded names found with their room.
    const std::string changed = write("b.exe", ExeBuilder(400)
                                                   .field(101, 16, "\\Mydat.mpq")
                                                   .field(301, 16, "rez\\gluexit.bin")
                                                   .bytes());
    // The NULs in the padded name are searched for as well and match the empty rest of the field,
    // which keeps the room of 11 bytes for a name that now has 9.
    write("padded.tbl", TableBytes({"Stardat.mpq", B("Mydat.mpq\0\0"), "GLUEXIT.BIN"}));
    o = run({"--json", "list-load", changed, path("padded.tbl")});
    // Stardat.mpq is not in this file, but unlike in find and list-save an absent name is no
    // failure here.
    ASSERT_EQ(o.status, 0) << o.err;
    // search repeats the list's entry with its NULs and its case, while name is read from the file
    // and stops before the padding.
    EXPECT_EQ(o.json(), json({{"schema", 1},
                              {"names",
                               {Name(B("Mydat.mpq\0\0"), 102, "Mydat.mpq", 11),
                                Name("GLUEXIT.BIN", 305, "gluexit.bin", 11)}}}));

    // A single byte is too short for a table's two-byte count; the message must name the list, not
    // the exe.
    write("bad.tbl", B("\x05"));
    o = run({"list-load", changed, path("bad.tbl")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("bad.tbl"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace corvatel::cli
