// The conventions every command keeps: usage errors, help, "-" for the
// standard output, and the JSON documents' schema key.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"

namespace corvatel::cli {
namespace {

using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using nlohmann::json;

// Adds nothing to the fixture; the name groups these tests.
class Conventions : public test::CliTest {};

// Covers options before the command as well: they and their values have to be skipped before the
// word is compared with the command names. For "q" no name is near enough, so the hint points to
// the help instead.
TEST_F(Conventions, AnUnknownCommandSuggestsTheNearestOne) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"inf", "x"}, "corvatel: unknown command 'inf'; did you mean 'info'?\n"},
        {{"--json", "tabel"}, "corvatel: unknown command 'tabel'; did you mean 'table'?\n"},
        {{"--table", "t.tbl", "extrct", "a", "-"},
         "corvatel: unknown command 'extrct'; did you mean 'extract'?\n"},
        {{"add-versoin"}, "corvatel: unknown command 'add-versoin'; did you mean 'add-version'?\n"},
        // --table's value is not the command.
        {{"--table", "info", "xyzzy"},
         "corvatel: unknown command 'xyzzy'; see 'corvatel --help'\n"},
        {{"q"}, "corvatel: unknown command 'q'; see 'corvatel --help'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto o = run(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
    }
}

// The cases cover different stages: no command at all, an unknown option, missing or surplus
// arguments, flags that exclude each other, and checks made by the command itself, such as set
// without a field.
TEST_F(Conventions, EveryUsageErrorStartsWithTheToolsName) {
    const std::string exe = write("StarCraft.exe", BuiltinGameExe(0));
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "info", exe},
        {"info"},
        {"strings", exe, "extra"},
        {"set", exe},
        {"rename", exe, "stardat.mpq"},
        {"add-version", exe, "--kind", "Nothing", "--version", "1"},
        {"extract", exe, "-", "--json"},
        {"save-as", exe, path("b.exe"), "--with-archive", "--without-archive"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "no command" : args[0]);
        auto o = run(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        // rfind with start position 0 can match at the beginning alone, so this tests a prefix.
        EXPECT_EQ(o.err.rfind("corvatel: ", 0), 0u) << o.err;
    }
    // Several cases name this file in commands that write, so it is compared once after all of
    // them.
    EXPECT_EQ(read("StarCraft.exe"), BuiltinGameExe(0));
}

// The command names as the main --help lists them.
std::vector<std::string> Commands(const std::string& help) {
    // Reads the first word of each indented line below the heading: "  info  Show ..." gives
    // "info". Without the heading the list is empty, which the caller has to check.
    std::vector<std::string> names;
    const auto at = help.find("Subcommands:");
    if (at == std::string::npos) return names;
    std::istringstream lines(help.substr(at));
    std::string line;
    // Skips the heading's own line, which is not indented and would end the loop at once.
    std::getline(lines, line);
    // The first line without two leading spaces ends the list, be it blank or another heading.
    while (std::getline(lines, line) && line.starts_with("  ")) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.push_back(name);
    }
    return names;
}

// Takes the commands from the main help instead of a fixed list, so a new command is held to the
// same rules without a change here.
TEST_F(Conventions, EachCommandsHelpListsTheCommonOptionsAndEndsWithExamples) {
    auto main = run({"--help"});
    ASSERT_EQ(main.status, 0);
    const std::vector<std::string> commands = Commands(main.out);
    // Guards against a change in the layout of the help: with an empty list the loop would check
    // nothing and the test would pass.
    ASSERT_GE(commands.size(), 2u) << main.out;
    for (const std::string& name : commands) {
        SCOPED_TRACE(name);
        auto o = run({name, "--help"});
        EXPECT_EQ(o.status, 0);
        for (const char* option : {"--table PATH", "--json", "--help", "--version"})
            EXPECT_NE(o.out.find(option), std::string::npos) << option << " missing:\n" << o.out;
        // The last such heading is taken, and everything after it has to be an example or blank;
        // this is how the examples are shown to be the end.
        const auto examples = o.out.rfind("\nExamples:\n");
        ASSERT_NE(examples, std::string::npos) << o.out;
        // 11 is the length of the heading with its two newlines.
        std::istringstream lines(o.out.substr(examples + 11));
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            if (line.empty()) continue;
            ++count;
            EXPECT_TRUE(line.starts_with("  corvatel ")) << line;
            // The blanks on both sides keep "list" from matching within "list-save"; the one
            // appended to the line lets a name at its very end match.
            EXPECT_NE((line + ' ').find(' ' + name + ' '), std::string::npos) << line;
        }
        EXPECT_GE(count, 1);
    }
}

TEST_F(Conventions, ExtractToTheStandardOutput) {
    // More than one piece of the copy, and a last piece that is not full.
    const std::string head = ExeBuilder(1024).bytes();
    // 5 << 19 is 2621440, and the 7 added keeps the size from being a round one.
    const std::string archive = ExeBuilder(0).archiveAt(0, (std::size_t{5} << 19) + 7).bytes();
    const std::string exe = write("game.exe", head + archive);
    auto o = run({"extract", exe, "-"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of binary data on a
    // mismatch.
    EXPECT_TRUE(o.out == archive) << "stdout holds " << o.out.size() << " bytes, not "
                                  << archive.size();
    // A "-" taken for a file name would be created in the current folder; the temporary folder is
    // looked at as well.
    EXPECT_FALSE(std::filesystem::exists("-"));
    EXPECT_FALSE(std::filesystem::exists(path("-")));

    // The failure must leave stdout empty, since a reader of the pipe would take any text there
    // for archive data.
    o = run({"extract", write("plain.exe", head), "-"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
}

// Checks the raw text and not just the parsed document, because nlohmann::json sorts its keys and
// so cannot tell which came first.
TEST_F(Conventions, EveryJsonDocumentStartsWithItsSchema) {
    const std::string exe = write("StarCraft.exe", BuiltinGameExe(0));
    const std::string withArchive =
        write("game.exe", ExeBuilder(1024).archiveAt(1024, 100).bytes());
    ExeBuilder other(2000);
    other.put(10, "Starcraft");
    const std::string newExe = write("new.exe", other.bytes());
    // The order matters, since the cases share their files: set writes the x.mpq that rename looks
    // for, list-save makes the table that list-load and strings read, and extract saves the
    // archive that import puts back after remove.
    const std::vector<std::vector<std::string>> cases = {
        {"info", exe},
        {"set", exe, "--mpq1", "x.mpq"},
        {"save-as", exe, path("copy.exe")},
        {"find", exe, "stardat"},
        {"rename", exe, "x.mpq", "y.mpq"},
        {"list-save", exe, path("names.tbl"), "y.mpq"},
        {"list-load", exe, path("names.tbl")},
        {"strings", path("names.tbl")},
        {"add-version", newExe, "--kind", "Starcraft", "--version", "1"},
        {"table"},
        {"extract", withArchive, path("out.mpq")},
        {"remove", withArchive, "--yes"},
        {"import", withArchive, path("out.mpq")},
    };
    // Taken by value, because --json is inserted into each command line.
    for (auto args : cases) {
        SCOPED_TRACE(args[0]);
        args.insert(args.begin(), "--json");
        auto o = run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out.rfind("{\n  \"schema\": 1,", 0), 0u) << o.out;
        EXPECT_EQ(o.json()["schema"], 1);
    }

    // An archive the library cannot open still gets its document, and status 1.
    const std::string bad = write("bad.exe", ExeBuilder(1024).archiveAt(1024, 100).bytes());
    auto o = run({"--json", "archive", bad});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.rfind("{\n  \"schema\": 1,", 0), 0u) << o.out;
}

// Each command that writes a file says so in one line on stdout; --quiet
// (-q) leaves that line out and nothing else, and never the JSON document.
TEST_F(Conventions, EachWritingCommandPrintsOneLineUnlessQuiet) {
    const std::string archive = ExeBuilder(0).archiveAt(0, 100).bytes();
    ExeBuilder unknown(2000);
    unknown.put(10, "Starcraft");
    // args builds a command line and writes the files it needs, named after the tag. Each command
    // runs three times, and the tag keeps a run from meeting what an earlier one changed.
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const std::string& tag)> args;
    } cases[] = {
        {"set",
         [&](const std::string& t) {
             return std::vector<std::string>{"set", write(t + ".exe", BuiltinGameExe(0)), "--mpq1",
                                             "x.mpq"};
         }},
        {"save-as",
         [&](const std::string& t) {
             return std::vector<std::string>{"save-as", write(t + ".exe", BuiltinGameExe(0)),
                                             path(t + "-copy.exe")};
         }},
        {"import",
         [&](const std::string& t) {
             return std::vector<std::string>{"import", write(t + ".exe", ExeBuilder(1024).bytes()),
                                             write(t + ".mpq", archive)};
         }},
        {"extract",
         [&](const std::string& t) {
             return std::vector<std::string>{"extract",
                                             write(t + ".exe", ExeBuilder(1024).bytes() + archive),
                                             path(t + ".mpq")};
         }},
        {"remove",
         [&](const std::string& t) {
             return std::vector<std::string>{"remove", "--yes",
                                             write(t + ".exe", ExeBuilder(1024).bytes() + archive)};
         }},
        {"rename",
         [&](const std::string& t) {
             return std::vector<std::string>{"rename", write(t + ".exe", BuiltinGameExe(0)),
                                             "stardat", "mydat"};
         }},
        {"list-save",
         [&](const std::string& t) {
             return std::vector<std::string>{"list-save", write(t + ".exe", BuiltinGameExe(0)),
                                             path(t + ".tbl"), "stardat"};
         }},
        {"add-version",
         [&](const std::string& t) {
             // Each tag has a version table of its own, which the command creates, so an entry
             // added by one run is not there for the next.
             return std::vector<std::string>{"--table",     path(t + "-versions.tbl"),
                                             "add-version", write(t + ".exe", unknown.bytes()),
                                             "--kind",      "Starcraft",
                                             "--version",   "1"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = run(c.args(std::string(c.name) + "-loud"));
        ASSERT_EQ(o.status, 0) << o.err;
        // Exactly one newline, and it is the last character: together these mean one complete
        // line.
        EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
        EXPECT_TRUE(o.out.ends_with("\n")) << o.out;
        for (const char* quiet : {"-q", "--quiet"}) {
            // The tag is the name and the option joined, for example "set-q" and "set--quiet", so
            // the two spellings work on separate files.
            std::vector<std::string> args = c.args(std::string(c.name) + quiet);
            // Put last, which also shows that the option is accepted after the command's own
            // arguments.
            args.push_back(quiet);
            o = run(args);
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.out, "") << quiet;
        }
    }
    // The document is what --json asked for: --quiet keeps it.
    auto o = run({"--json", "-q", "set", write("j.exe", BuiltinGameExe(0)), "--mpq1", "y.mpq"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["schema"], 1);
    // Lines of what only reads are its data, not success lines.
    o = run({"-q", "info", write("r.exe", BuiltinGameExe(0))});
    EXPECT_NE(o.out.find("File:"), std::string::npos);
}

// Compares whole outputs between the spellings, so "help info" and "info --help" cannot drift
// apart; a few fixed phrases then check that the text is the right one.
TEST_F(Conventions, HelpVersionAndTheirOtherSpellings) {
    const auto main = run({"--help"});
    ASSERT_EQ(main.status, 0);
    EXPECT_EQ(run({"help"}).out, main.out);
    for (const char* command : {"info", "add-version", "remove"}) {
        SCOPED_TRACE(command);
        const auto own = run({command, "--help"});
        const auto asked = run({"help", command});
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.out, own.out);
        EXPECT_NE(own.out.find("Exit status:"), std::string::npos) << own.out;
    }
    // After add-version, --version is the version text: its help says so.
    const std::string addVersion = run({"add-version", "--help"}).out;
    // Both directions are checked: the long spelling must be gone from this help, and the short
    // one must still be listed by itself.
    EXPECT_EQ(addVersion.find("--version  Show the version"), std::string::npos) << addVersion;
    EXPECT_NE(addVersion.find("\n  -V             Show the version"), std::string::npos)
        << addVersion;
    EXPECT_NE(run({"info", "--help"}).out.find("\n  -V, --version  Show the version"),
              std::string::npos);

    // A wrong name after help is treated as a wrong command: same suggestion, same status 2.
    auto o = run({"help", "inf"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "corvatel: unknown command 'inf'; did you mean 'info'?\n");

    EXPECT_NE(main.out.find("Exit status:\n  0  "), std::string::npos) << main.out;
    EXPECT_NE(main.out.find("corvatel help COMMAND"), std::string::npos) << main.out;
    const auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(run({"-V"}).out, version.out);
    EXPECT_EQ(version.out.rfind("corvatel ", 0), 0u);
    EXPECT_NE(version.out.find("\nLicence: MIT"), std::string::npos) << version.out;
}

// "-" would be the standard input, which none of these reads: a malformed
// command line, said so, and nothing read or written.
TEST_F(Conventions, TheStandardInputAsAnInputFileIsRefused) {
    const std::string exe = write("StarCraft.exe", BuiltinGameExe(0));
    const std::vector<std::vector<std::string>> cases = {
        {"info", "-"},
        {"info", exe, "-"},
        {"set", "-", "--mpq1", "x"},
        {"save-as", "-", path("copy.exe")},
        {"import", exe, "-"},
        {"import", "-", exe},
        {"extract", "-", path("out.mpq")},
        {"remove", "--yes", "-"},
        {"archive", "-"},
        {"find", "-", "stardat"},
        {"rename", "-", "a", "b"},
        {"list-save", "-", path("l.tbl"), "stardat"},
        {"list-load", exe, "-"},
        {"list-load", "-", path("l.tbl")},
        {"add-version", "-", "--kind", "Starcraft", "--version", "1"},
        {"strings", "-"},
    };
    for (const auto& args : cases) {
        // The second argument is part of the trace because several commands appear twice, with "-"
        // in different places.
        SCOPED_TRACE(args[0] + " " + args[1]);
        auto o = run(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("'-' (the standard input) cannot be read by "), std::string::npos)
            << o.err;
        // Such a message would mean that "-" had been looked up as a file name before it was
        // refused.
        EXPECT_EQ(o.err.find("No such file"), std::string::npos) << o.err;
        // One line in all, so no usage text or second error follows the refusal.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    // The files named as targets, or given beside "-", show that the refusal came before any work.
    EXPECT_EQ(read("StarCraft.exe"), BuiltinGameExe(0));
    EXPECT_FALSE(std::filesystem::exists(path("copy.exe")));
    EXPECT_FALSE(std::filesystem::exists(path("l.tbl")));
}

// A version table named on the command line that is not there is a mistake
// whatever the command; only add-version makes it.
TEST_F(Conventions, ANamedTableThatDoesNotExistFailsEveryCommandButAddVersion) {
    const std::string exe = write("StarCraft.exe", BuiltinGameExe(0));
    const std::string withArchive =
        write("game.exe", ExeBuilder(1024).archiveAt(1024, 100).bytes());
    // A valid list, so that list-load and strings would have no other reason to fail.
    const std::string list = write("names.tbl", corvatel::test::TableBytes({"stardat.mpq"}));
    const std::string missing = path("missing.tbl");
    const std::vector<std::vector<std::string>> cases = {
        {"info", exe},
        {"set", exe, "--mpq1", "x"},
        {"save-as", exe, path("copy.exe")},
        {"find", exe, "stardat"},
        {"rename", exe, "stardat", "x"},
        {"extract", withArchive, path("out.mpq")},
        {"remove", "--yes", withArchive},
        {"import", exe, withArchive},
        {"list-save", exe, path("l.tbl"), "stardat"},
        {"list-load", exe, list},
        {"strings", list},
        {"archive", withArchive},
        {"table"},
    };
    // A copy of each case, since two arguments are inserted in front of the command.
    for (auto args : cases) {
        SCOPED_TRACE(args[0]);
        args.insert(args.begin(), {"--table", missing});
        auto o = run(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        // The whole message is compared, so no other error may come before or after it.
        EXPECT_EQ(o.err,
                  "corvatel: " + missing +
                      ": no such version table (named by --table; add-version creates it)\n");
    }
    // set, rename, remove and import would have changed these two files, so equal bytes show that
    // they stopped in time.
    EXPECT_EQ(read("StarCraft.exe"), BuiltinGameExe(0));
    EXPECT_EQ(read("game.exe"), ExeBuilder(1024).archiveAt(1024, 100).bytes());
    EXPECT_FALSE(std::filesystem::exists(path("l.tbl")));
    EXPECT_FALSE(std::filesystem::exists(path("out.mpq")));
    // The missing table must not appear as a side effect of a command that merely looked for it.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace corvatel::cli
