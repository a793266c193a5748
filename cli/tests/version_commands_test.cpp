/*
 * Teaches the tool new executables with add-version and checks the version table that results,
 * both as JSON and as bytes on disk. The first tests share one small executable that is unknown
 * until its entry is stored, so a refused run must leave no entry behind. The later ones cover
 * where the table comes from: --table, then CORVATEL_TABLE, then ExeData.tbl in the app folder. A
 * named table that does not exist stops the commands that read it, but add-version creates it.
 */
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"

namespace corvatel::cli {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using corvatel::test::MissingFileReason;
using corvatel::test::TableBytes;
using nlohmann::json;

class AddVersionCommand : public test::CliTest {
protected:
    void SetUp() override {
        test::CliTest::SetUp();
        // "StarEdit" occurs only inside "StarEdit.exe".
        ExeBuilder exe(2000);
        // The entry made from this file must read 10, 100, 0, 0, 0, 300: name, three MPQs,
        // installer, editor, with 0 for a text that is not found.
        exe.put(10, "Starcraft")
            .put(100, B("\\patch_rt.mpq\0\0\0"))
            .put(300, B("StarEdit.exe\0\0\0"));
        newExe = write("new.exe", exe.bytes());
    }
    std::string newExe;
};

TEST_F(AddVersionCommand, AddsTheEntryAndThenKnowsTheFile) {
    auto o =
        run({"--json", "add-version", newExe, "--kind", "Starcraft (BW)", "--version", "1.07"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json(), json({{"schema", 1},
                              {"index", 0},
                              {"label", "Starcraft (BW) v1.07"},
                              {"kind", "Starcraft (BW)"},
                              {"positions", {10, 100, 0, 0, 0, 300}},
                              {"table", path("app/ExeData.tbl")}}));
    // An entry is seven strings: the label, then the six positions in decimal.
    EXPECT_EQ(read("app/ExeData.tbl"),
              TableBytes({"Starcraft (BW) v1.07", "10", "100", "0", "0", "0", "300"}));

    o = run({"--json", "info", newExe});
    EXPECT_EQ(o.json()["version"], "Starcraft (BW) v1.07");

    // A duplicate is judged by the file and not by the label: another kind and version are still
    // refused.
    o = run({"add-version", newExe, "--kind", "Starcraft", "--version", "2"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("This version is already in the version list."), std::string::npos);
    EXPECT_EQ(read("app/ExeData.tbl"),
              TableBytes({"Starcraft (BW) v1.07", "10", "100", "0", "0", "0", "300"}));
}

TEST_F(AddVersionCommand, WritesTheChosenTableAndAcceptsAnEmptyVersion) {
    auto o = run({"--table", path("mine.tbl"), "add-version", newExe, "--kind", "StarEdit",
                  "--version", ""});
    ASSERT_EQ(o.status, 0) << o.err;
    // With this kind the name position is 300, where "StarEdit" begins inside "StarEdit.exe". A
    // dash marks a field the kind lacks and 0 one that was not found. The empty version leaves the
    // label ending in "v".
    EXPECT_NE(o.out.find("StarEdit v [StarEdit] 300 100 0 - 0 -"), std::string::npos) << o.out;
    EXPECT_TRUE(std::filesystem::exists(path("mine.tbl")));
    EXPECT_FALSE(std::filesystem::exists(path("app/ExeData.tbl")));
}

TEST_F(AddVersionCommand, RefusalsLeaveNoTable) {
    const std::string builtin = write("StarCraft.exe", BuiltinGameExe(0));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        // An empty part is found in any text, so KindNotExact checks only the status.
        std::string errPart;
    } cases[] = {
        {"Builtin",
         {"add-version", builtin, "--kind", "Starcraft", "--version", "1"},
         1,
         "This version is already in the version list."},
        {"KindNotExact", {"add-version", newExe, "--kind", "starcraft", "--version", "1"}, 2, ""},
        {"NoKind", {"add-version", newExe, "--version", "1"}, 2, "--kind"},
        {"VersionTooLong",
         {"add-version", newExe, "--kind", "Starcraft", "--version", "1.16a"},
         1,
         "longer than 4"},
        {"MissingFile",
         {"add-version", path("none.exe"), "--kind", "Starcraft", "--version", "1"},
         1,
         MissingFileReason()},
        {"TableFolderMissing",
         {"--table", path("no/such/dir.tbl"), "add-version", newExe, "--kind", "Starcraft",
          "--version", "1"},
         1,
         path("no/such/dir.tbl")},
    };
    // The last run below adds newExe and can succeed only if no refusal has stored it already. Its
    // version is eight bytes of UTF-8 but four characters, just within the limit that "1.16a"
    // exceeds by one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = run(c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.err.find(c.errPart), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(path("app/ExeData.tbl")));
    }
    // Characters 128 to 255 count one each.
    EXPECT_EQ(run({"add-version", newExe, "--kind", "Starcraft", "--version",
                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"})
                  .status,
              0);
}

TEST_F(AddVersionCommand, AnUnreadableTableIsKeptAndNamed) {
    // A single byte that does not read as a table. The command still succeeds: the old bytes are
    // kept under another name and stderr says where.
    write("app/ExeData.tbl", corvatel::test::Bytes({7}));
    auto o = run({"add-version", newExe, "--kind", "Starcraft", "--version", "1"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("kept as " + path("app/ExeData.tbl.unreadable")), std::string::npos)
        << o.err;
    EXPECT_EQ(read("app/ExeData.tbl.unreadable"), corvatel::test::Bytes({7}));
}

// add-version has a --version of its own that takes a value; without a subcommand the flag must
// still print the program's version.
TEST_F(AddVersionCommand, ProgramVersionFlagStillWorks) {
    auto o = run({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("corvatel "), std::string::npos);
}

}  // namespace
}  // namespace corvatel::cli

namespace corvatel::cli {
namespace {

// CORVATEL_TABLE set for one test.
class TableEnvironment {
public:
#ifdef _WIN32
    explicit TableEnvironment(const std::string& value) {
        ::_putenv_s("CORVATEL_TABLE", value.c_str());
    }
    ~TableEnvironment() { ::_putenv_s("CORVATEL_TABLE", ""); }  // an empty value removes it
#else
    // The 1 overwrites a value already set. The destructor removes the variable and does not bring
    // an earlier value back.
    explicit TableEnvironment(const std::string& value) {
        ::setenv("CORVATEL_TABLE", value.c_str(), 1);
    }
    ~TableEnvironment() { ::unsetenv("CORVATEL_TABLE"); }
#endif
};

class NamedTable : public test::CliTest {};

TEST_F(NamedTable, AMissingNamedTableFailsReadersAndAddVersionCreatesIt) {
    const std::string exe = write("StarCraft.exe", BuiltinGameExe(0));
    ExeBuilder other(2000);
    other.put(10, "Starcraft");
    const std::string newExe = write("new.exe", other.bytes());
    struct Case {
        const char* name;
        std::vector<std::string> option;  // --table PATH, or nothing
        std::string environment;          // CORVATEL_TABLE, or empty
        std::string table;                // the table named
        const char* namedBy;
    } cases[] = {
        {"--table", {"--table", path("typo.tbl")}, "", path("typo.tbl"), "--table"},
        {"CORVATEL_TABLE", {}, path("env.tbl"), path("env.tbl"), "CORVATEL_TABLE"},
        {"--table before CORVATEL_TABLE",
         {"--table", path("first.tbl")},
         path("env.tbl"),
         path("first.tbl"),
         "--table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third case leans on the second, whose add-version run left env.tbl behind. If the
        // environment won over --table, the readers would find that table and succeed instead of
        // failing on first.tbl.
        std::filesystem::remove(c.table);
        // Filled only for cases with a value and destroyed at the end of each turn, so the
        // variable does not leak into the next case.
        std::optional<TableEnvironment> env;
        if (!c.environment.empty()) env.emplace(c.environment);
        // The option goes in front of the subcommand. args is a copy, so the caller's list stays
        // as it was, and an empty option adds nothing.
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), c.option.begin(), c.option.end());
            return run(args);
        };
        for (const auto& args : std::vector<std::vector<std::string>>{{"table"},
                                                                      {"info", exe},
                                                                      {"find", exe, "stardat"}}) {
            SCOPED_TRACE(args[0]);
            auto o = with(args);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, "corvatel: " + c.table + ": no such version table (named by " +
                                 c.namedBy + "; add-version creates it)\n");
        }
        // The path that stopped the readers is the one add-version now creates, after which the
        // table command reads it.
        auto o = with({"add-version", newExe, "--kind", "Starcraft", "--version", "1"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(std::filesystem::exists(c.table));
        o = with({"--json", "table"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.json()["path"], c.table);
        EXPECT_EQ(o.json()["readFrom"], c.table);
        EXPECT_EQ(o.json()["entries"].size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(path("app/ExeData.tbl")));
    }
}

}  // namespace
}  // namespace corvatel::cli
