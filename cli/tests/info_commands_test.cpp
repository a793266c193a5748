#include <gtest/gtest.h>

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
    EXPECT_EQ(doc["versionIndex"], -1);
    EXPECT_EQ(doc["exeLength"], 1'000'000);
    EXPECT_EQ(doc["hasArchive"], false);
    ASSERT_EQ(doc["fields"].size(), 5u);
    EXPECT_EQ(doc["schema"], 1);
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

    doc = run({"info", fromTable, "--json"}).json();
    EXPECT_EQ(doc["version"], "Starcraft v1.16");
    EXPECT_EQ(doc["kind"], "Starcraft");
    EXPECT_EQ(doc["builtin"], false);
    EXPECT_EQ(doc["versionIndex"], 0);
    ASSERT_EQ(doc["fields"].size(), 4u);  // no Text3 for the plain game
    EXPECT_EQ(ids(doc), (Ids{"mpq1", "mpq2", "install", "editor"}));
    EXPECT_EQ(doc["fields"][0]["text"], "x.mpq");
    EXPECT_EQ(doc["fields"][1]["pos"], 0);
    EXPECT_EQ(doc["fields"][1]["text"], "");

    doc = run({"--json", "info", unknown}).json();
    EXPECT_EQ(doc["version"], "unknown exe file");
    EXPECT_TRUE(doc["kind"].is_null());
    EXPECT_EQ(doc["fields"], json::array());
    EXPECT_EQ(doc["exeLength"], 1024);
    EXPECT_EQ(doc["hasArchive"], true);
}

TEST_F(InfoCommands, PlainInfoNamesVersionArchiveAndFields) {
    auto o = run({"info", write("StarCraft.exe", BuiltinGameExe(1))});
    ASSERT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Starcraft (BW) v1.05"), std::string::npos);
    EXPECT_NE(o.out.find("Archive:  none"), std::string::npos);
    EXPECT_NE(o.out.find("Text4  Install.exe: \"\\Install.exe\"  (at position 985809, 16 bytes)"),
              std::string::npos)
        << o.out;
}

TEST_F(InfoCommands, StringsListsEveryByte) {
    const std::string tbl = write("names.tbl", TableBytes({B("Mydat.mpq\0\0"), "\xFF"}));
    auto o = run({"strings", tbl, "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json(),
              json({{"schema", 1}, {"count", 2}, {"strings", {B("Mydat.mpq\0\0"), "\u00ff"}}}));

    o = run({"--json", "strings", write("empty.tbl", "")});
    EXPECT_EQ(o.json(), json({{"schema", 1}, {"count", 0}, {"strings", json::array()}}));

    o = run({"strings", tbl});
    EXPECT_NE(o.out.find("0: \"Mydat.mpq\\x00\\x00\""), std::string::npos) << o.out;
}

TEST_F(InfoCommands, TableListsEntriesWithNoneSlots) {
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

    o = run({"--json", "table"});  // no ExeData.tbl beside the program
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.json(), json({{"schema", 1},
                              {"path", path("app/ExeData.tbl")},
                              {"readFrom", nullptr},
                              {"entries", json::array()}}));
}

TEST_F(InfoCommands, UnreadableTableWarnsButTableCommandFails) {
    write("app/ExeData.tbl", corvatel::test::Bytes({9}));
    auto o = run({"--json", "info", write("StarCraft.exe", BuiltinGameExe(0))});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("warning"), std::string::npos);
    EXPECT_EQ(o.json()["version"], "Starcraft (BW) v1.04");

    o = run({"table"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ExeData.tbl: not a string table"), std::string::npos) << o.err;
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
        EXPECT_NE(o.err.find(c.errPart), std::string::npos) << o.err;
        if (c.status == 1) {
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
        }
    }
}

}  // namespace
}  // namespace corvatel::cli
