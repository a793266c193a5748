/*
 * Runs the info, strings and table commands through the shared command-line fixture and checks
 * their exit status, stdout and stderr, in plain text and in JSON. The tests build small exe files
 * and string tables, hand them to a command and compare what it reports with what was built in. A
 * table from writeTable goes by default to the place the program searches when no --table is
 * given, so it has to be written before the run that should use it. Status 0 means success, 1 a
 * file or table that failed, 2 a malformed command.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"

namespace corvatel::cli {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinEditorExe;
using corvatel::test::BuiltinGameExe;
using corvatel::test::Entry;
using corvatel::test::ExeBuilder;
using corvatel::test::MissingFolderReason;
using corvatel::test::TableBytes;
using nlohmann::json;

class InfoCommands : public test::CliTest {
protected:
    // Joins the entries into one flat run of strings, with nothing marking where an entry ends,
    // and writes them as a table file. The order given here decides each entry's index, which
    // versionIndex, the table listing and the warnings report.
    void writeTable(const std::vector<std::vector<std::string>>& entries,
                    const std::string& name = "app/ExeData.tbl") {
        std::vector<std::string> strings;
        for (const auto& e : entries) strings.insert(strings.end(), e.begin(), e.end());
        write(name, TableBytes(strings));
    }
};

TEST_F(InfoCommands, InfoOfABuiltinGameFile) {
    const std::string exe =
        write("StarCraft.exe", BuiltinGameExe(0, {std::string("\xE9t\xE9.mpq")}));
    auto o = run({"--json", "info", exe});
    ASSERT_EQ(o.status, 0) << o.err;
    const json doc = o.json();
    EXPECT_EQ(doc["file"], exe);
    EXPECT_EQ(doc["version"], "Starcraft (BW) v1.04");
    EXPECT_EQ(doc["kind"], "Starcraft (BW)");
    EXPECT_EQ(doc["builtin"], true);
    // A built-in version has -1 here; a version found through the table has its entry's index,
    // counted from 0.
    EXPECT_EQ(doc["versionIndex"], -1);
    EXPECT_EQ(doc["exeLength"], 1'000'000);
    EXPECT_EQ(doc["hasArchive"], false);
    // An ASSERT, because doc is const: reading past the end of a const json array is undefined, so
    // a short list must stop the test here.
    ASSERT_EQ(doc["fields"].size(), 5u);
    EXPECT_EQ(doc["schema"], 1);
    // The file holds the lone byte 0xE9, which is not UTF-8. The JSON gives it as the character of
    // the same number, U+00E9. The width is the room of the field, 16 bytes, not the length of the
    // 7-byte text.
    EXPECT_EQ(doc["fields"][0], json({{"id", "mpq1"},
                                      {"box", "Text1"},
                                      {"label", "First MPQ Searched"},
                                      {"text", "\u00e9t\u00e9.mpq"},
                                      {"pos", 984437},
                                      {"width", 16}}));
    EXPECT_EQ(doc["fields"][3]["label"], "Install.exe");
    EXPECT_EQ(doc["fields"][4]["box"], "Text5");
    EXPECT_EQ(doc["fields"][4]["text"], "StarEdit.exe");
}

TEST_F(InfoCommands, InfoOfEditorTableAndUnknownFiles) {
    ExeBuilder tableExe(4000);
    tableExe.put(50, "Starcraft").field(1000, 16, "x.mpq");
    // The slots are the position of the identifying word, then those of the fields: 50 is where
    // "Starcraft" was put, 1000 the first MPQ. A slot holding one NUL byte means the version has
    // no such field.
    writeTable({Entry("Starcraft v1.16", {"50", "1000", "0", B("\0"), "0", "0"})});
    const std::string editor = write("StarEdit.exe", BuiltinEditorExe(1));
    const std::string fromTable = write("old.exe", tableExe.bytes());
    const std::string unknown = write("other.exe", ExeBuilder(0).archiveAt(1024, 20).bytes());

    // Each field's id is the option of set that names it.
    auto ids = [](const json& d) {
        std::vector<std::string> v;
        for (const auto& f : d["fields"]) v.push_back(f["id"]);
        return v;
    };
    using Ids = std::vector<std::string>;

    json doc = run({"--json", "info", editor}).json();
    EXPECT_EQ(doc["version"], "StarEdit (BW) v1.05");
    ASSERT_EQ(doc["fields"].size(), 4u);
    EXPECT_EQ(doc["fields"][3]["label"], "CHK file");
    EXPECT_EQ(doc["fields"][3]["width"], 24);
    EXPECT_EQ(ids(doc), (Ids{"mpq1", "mpq2", "mpq3", "chk"}));

    // Here --json follows the command and its file; elsewhere it comes first. Both orders must
    // work.
    doc = run({"info", fromTable, "--json"}).json();
    EXPECT_EQ(doc["version"], "Starcraft v1.16");
    EXPECT_EQ(doc["kind"], "Starcraft");
    EXPECT_EQ(doc["builtin"], false);
    EXPECT_EQ(doc["versionIndex"], 0);
    ASSERT_EQ(doc["fields"].size(), 4u);  // no Text3 for the plain game
    EXPECT_EQ(ids(doc), (Ids{"mpq1", "mpq2", "install", "editor"}));
    EXPECT_EQ(doc["fields"][0]["text"], "x.mpq");
    // A slot of "0" is a position and not an absent field: the field stays listed, at 0 and with
    // empty text, while the NUL slot before install removes its field from the list.
    EXPECT_EQ(doc["fields"][1]["pos"], 0);
    EXPECT_EQ(doc["fields"][1]["text"], "");

    doc = run({"--json", "info", unknown}).json();
    EXPECT_EQ(doc["version"], "unknown exe file");
    EXPECT_TRUE(doc["kind"].is_null());
    EXPECT_EQ(doc["fields"], json::array());
    // An archive is found even when the version is unknown. The exe part is counted up to the
    // archive's start, so the length is 1024 without the archive's own bytes.
    EXPECT_EQ(doc["exeLength"], 1024);
    EXPECT_EQ(doc["hasArchive"], true);
}

TEST_F(InfoCommands, PlainInfoNamesVersionArchiveAndFields) {
    auto o = run({"info", write("StarCraft.exe", BuiltinGameExe(1))});
    ASSERT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Starcraft (BW) v1.05"), std::string::npos);
    EXPECT_NE(o.out.find("Archive:  none"), std::string::npos);
    // The backslash is printed as it is, not doubled, although the text stands in quotes and
    // control bytes are shown as \xNN.
    EXPECT_NE(o.out.find("Text4  Install.exe: \"\\Install.exe\"  (at position 985809, 16 bytes)"),
              std::string::npos)
        << o.out;
}

// Trailing NUL bytes are part of a string, since they record the room of a padded name; they must
// survive in both output forms.
TEST_F(InfoCommands, StringsListsEveryByte) {
    const std::string tbl = write("names.tbl", TableBytes({B("Mydat.mpq\0\0"), "\xFF"}));
    auto o = run({"strings", tbl, "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json(),
              json({{"schema", 1}, {"count", 2}, {"strings", {B("Mydat.mpq\0\0"), "\u00ff"}}}));

    // A file of zero bytes is a valid table with no strings, unlike a file of one byte, which is
    // refused. The expected list is spelled json::array() because bare braces would not make an
    // empty array.
    o = run({"--json", "strings", write("empty.tbl", "")});
    EXPECT_EQ(o.json(), json({{"schema", 1}, {"count", 0}, {"strings", json::array()}}));

    o = run({"strings", tbl});
    EXPECT_NE(o.out.find("0: \"Mydat.mpq\\x00\\x00\""), std::string::npos) << o.out;
}

TEST_F(InfoCommands, TableListsEntriesWithNoneSlots) {
    // The kind comes from the label: "StarEdit v1" gives StarEdit, while "Other" fits no kind and
    // gives null. In the positions "0" stays the number 0 and the NUL slots become null.
    writeTable({Entry("StarEdit v1", {"20", "100", "0", B("\0"), "300", B("\0")}),
                Entry("Other", {"1"})},
               "mine.tbl");
    auto o = run({"--table", path("mine.tbl"), "--json", "table"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["entries"][0], json({{"index", 0},
                                            {"label", "StarEdit v1"},
                                            {"kind", "StarEdit"},
                                            {"positions", {20, 100, 0, nullptr, 300, nullptr}}}));
    EXPECT_TRUE(o.json()["entries"][1]["kind"].is_null());

    // A missing default table is no error: path tells where it was looked for, readFrom is null
    // and the status is 0.
    o = run({"--json", "table"});  // no ExeData.tbl beside the program
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.json(), json({{"schema", 1},
                              {"path", path("app/ExeData.tbl")},
                              {"readFrom", nullptr},
                              {"entries", json::array()}}));
}

TEST_F(InfoCommands, UnreadableTableWarnsButTableCommandFails) {
    // One byte cannot hold the two-byte count a table starts with. The file exists but is no
    // table, which is a different case from having none.
    write("app/ExeData.tbl", corvatel::test::Bytes({9}));
    auto o = run({"--json", "info", write("StarCraft.exe", BuiltinGameExe(0))});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("warning"), std::string::npos);
    // The built-in versions need no table, so the file is still identified after the warning.
    EXPECT_EQ(o.json()["version"], "Starcraft (BW) v1.04");

    o = run({"table"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ExeData.tbl: not a string table"), std::string::npos) << o.err;
}

// An entry whose field lies over its word (a set would leave the file
// unidentified) is skipped with a warning naming it; the others are used.
TEST_F(InfoCommands, AnEntryThatWouldDamageFilesIsSkippedWithAWarning) {
    const auto none = B("\0");
    // None of its 16-byte fields touches the word: "Starcraft" takes 10 to 18 and the first field
    // starts at 100.
    const auto sound = Entry("Starcraft v1", {"10", "100", "120", none, "140", "160"});
    // The first field takes 12 to 27 and so covers 12 to 18 of the word. The escape sequence in
    // the label checks that the warning shows it as \x1B.
    const auto overWord = Entry("Starcraft v2\x1B[2J", {"10", "12", "120", none, "140", "160"});
    // Fits no file here: its word would have to be at 500, where nothing was put. With it the
    // table has a usable entry that does not identify the file.
    const auto elsewhere = Entry("StarEdit v1", {"500", "100", "120", none, "300", none});
    const std::string bytes = ExeBuilder(3000).put(10, "Starcraft").bytes();
    const std::string exe = write("g.exe", bytes);
    // The warning gives the entry's index in the whole table, so each case that expects it has
    // overWord in second place.
    const std::string warning =
        "corvatel: warning: " + path("app/ExeData.tbl") +
        ": entry 1 \"Starcraft v2\\x1B[2J\" is skipped: its first MPQ "
        "field (16 bytes at position 12) overlaps the word \"Starcraft\" at "
        "position 10\n";
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> table;
        std::vector<std::string> args;
        int status;
        std::string warnings;  // all of stderr but a failure's own line
        const char* out;       // part of stdout
    } cases[] = {
        {"InfoUsesTheOther",
         {sound, overWord},
         {"info", exe},
         0,
         warning,
         "Version:  Starcraft v1 ("},
        {"InfoAlone",
         {elsewhere, overWord},
         {"info", exe},
         0,
         warning,
         "Version:  unknown exe file"},
        {"TableListsItStill", {sound, overWord}, {"table"}, 0, warning, "  1: Starcraft v2"},
        {"SetRefuses", {elsewhere, overWord}, {"set", exe, "--mpq1", "ZZ"}, 1, warning, ""},
        {"SoundTable", {sound}, {"info", exe}, 0, "", "Version:  Starcraft v1 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTable(c.table);
        const auto o = run(c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        // Only the start is compared, because a failing command adds its own line after the
        // warning.
        EXPECT_EQ(o.err.substr(0, c.warnings.size()), c.warnings);
        // On success nothing may follow the warning. Without this check SoundTable would prove
        // nothing, as its expected prefix is empty and matches any stderr.
        if (c.status == 0) {
            EXPECT_EQ(o.err, c.warnings);
        }
        EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
        // The file is written once, before the loop, so every case must leave it alone, the
        // refused set included.
        EXPECT_SAME_BYTES(read("g.exe"), bytes);
    }
}

// Several FILEs: each in turn, a failure named on stderr and the others shown
// all the same, the status 1 when any failed.
TEST_F(InfoCommands, InfoOfSeveralFilesGoesOnPastAFailure) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    const std::string editor = write("StarEdit.exe", BuiltinEditorExe(1));
    const std::string missing = path("missing.exe");
    const std::vector<std::string> files = {game, missing, editor};

    std::vector<std::string> args = {"info"};
    args.insert(args.end(), files.begin(), files.end());
    // Each file's output when shown alone is the yardstick for the combined run.
    const test::Outcome one = run({"info", game});
    const test::Outcome other = run({"info", editor});
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(other.status, 0);
    auto o = run(args);
    EXPECT_EQ(o.status, 1);
    // One blank line separates the two reports. The missing file between them leaves no trace on
    // stdout, not even a second blank line.
    EXPECT_EQ(o.out, one.out + "\n" + other.out);
    EXPECT_EQ(o.out.rfind("File:     " + game + "\n", 0), 0u) << o.out;
    EXPECT_EQ(o.err, "corvatel: " + missing + ": " + corvatel::test::MissingFileReason() + "\n");

    args.insert(args.begin(), "--json");
    o = run(args);
    EXPECT_EQ(o.status, 1);
    const json doc = o.json();
    EXPECT_EQ(doc["schema"], 1);
    ASSERT_EQ(doc["documents"].size(), 3u) << o.out;
    // In a list the schema stands once, at the top, so it is taken out of the single document
    // before the two are compared.
    json first = run({"--json", "info", game}).json();
    first.erase("schema");
    EXPECT_EQ(doc["documents"][0], first);
    // A failed file keeps its place in the list with an error instead of its details, so
    // documents[i] belongs to the i-th file given.
    EXPECT_EQ(doc["documents"][1],
              json({{"file", missing}, {"error", corvatel::test::MissingFileReason()}}));
    EXPECT_EQ(doc["documents"][2]["kind"], "StarEdit (BW)");
    EXPECT_EQ(doc["documents"][2]["file"], editor);

    // All well: status 0.
    EXPECT_EQ(run({"--json", "info", game, editor}).status, 0);
}

TEST_F(InfoCommands, ExitStatusAndErrorLines) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string errPart;
    } cases[] = {
        {"MissingFile",
         {"info", "/nonexistent/x.exe"},
         1,
         "corvatel: /nonexistent/x.exe: " + MissingFolderReason()},
        {"Folder", {"info", "/tmp"}, 1, "/tmp: Is a directory"},
        {"NoCommand", {}, 2, ""},
        {"UnknownCommand", {"frobnicate"}, 2, ""},
        {"MissingArgument", {"info"}, 2, "FILE"},
        {"Version", {"--version"}, 0, ""},
        {"Help", {"--help"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = run(c.args);
        EXPECT_EQ(o.status, c.status);
        // An empty errPart is found in any text, so those cases check the status alone.
        EXPECT_NE(o.err.find(c.errPart), std::string::npos) << o.err;
        // A failure is one line on stderr. Usage errors, with status 2, are not held to that.
        if (c.status == 1) {
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
        }
    }
}

}  // namespace
}  // namespace corvatel::cli
