// What the tool prints and what it does when printing fails: lists printed
// as they go keep the layout of a whole document, a standard output that
// takes no bytes fails the command, and no exception leaves a command.
#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/json.h"
#include "cli/tests/cli_harness.h"

namespace corvatel::cli {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using corvatel::test::TableBytes;
using OrderedJson = nlohmann::ordered_json;
using test::Outcome;
using test::ToolPath;

class NoTerminal : public Terminal {
public:
    bool interactive() override { return false; }
    std::optional<std::string> ask(const std::string&) override { return std::nullopt; }
};

TEST(JsonListPrinter, LaysOutTheListAsTheWholeDocumentWould) {
    struct Case {
        const char* name;
        OrderedJson head;
        std::vector<OrderedJson> items;
    } cases[] = {
        {"empty", OrderedJson::object(), {}},
        {"head and strings", {{"count", 2}, {"file", "a\nb"}}, {"x", "line\nbreak"}},
        {"objects",
         OrderedJson::object(),
         {{{"search", "a"}, {"pos", 3}, {"list", {1, 2}}},
          {{"nested", {{"k", OrderedJson::array()}}}}}},
        {"nested head", {{"meta", {{"a", {1, 2}}}}}, {nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoTerminal terminal;
        std::ostringstream streamed, whole, err;
        Context a{"", streamed, err, terminal, {}, true};
        JsonListPrinter list(a, c.head, "items");
        for (const OrderedJson& item : c.items) list.add(item);
        list.finish();

        OrderedJson doc = c.head;
        doc["items"] = OrderedJson::array();
        for (const OrderedJson& item : c.items) doc["items"].push_back(item);
        Context b{"", whole, err, terminal, {}, true};
        PrintJson(b, doc);
        EXPECT_EQ(streamed.str(), whole.str());
    }
}

class Output : public test::CliTest {};

// Every command that prints, with a standard output that refuses its bytes:
// a message on stderr and status 1, whether the stream throws or not.
TEST_F(Output, AFailedWriteOfTheOutputFailsTheCommand) {
    const std::string exe = write("g.exe", BuiltinGameExe(0));
    const std::string tbl = write("t.tbl", TableBytes({"ab", "cde"}));
    write("app/ExeData.tbl", TableBytes({}));
    const std::vector<std::vector<std::string>> commands = {
        {"--json", "info", exe},
        {"info", exe},
        {"strings", tbl},
        {"--json", "strings", tbl},
        {"table"},
        {"--json", "table"},
        {"find", exe, "stardat"},
        {"--json", "find", exe, "stardat"},
        {"extract", write("a.exe", ExeBuilder(1024).archiveAt(1024, 100).bytes()), "-"},
    };
    for (const auto& args : commands) {
        for (bool throws : {false, true}) {
            SCOPED_TRACE(args.back() + (throws ? ", throwing" : ""));
            Outcome o = runWithFailingOutput(args, throws);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err.rfind("corvatel: ", 0), 0u) << o.err;
            // One failure, one line.
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        }
    }
    // The same commands print and succeed when the output takes the bytes.
    for (const auto& args : commands) EXPECT_EQ(run(args).status, 0) << args.back();
}

// True when text holds a byte that a terminal takes for a control: below
// 0x20 (but the line breaks), 0x7F, or a character 0x80 to 0x9F in UTF-8.
bool HasControls(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return true;
    }
    return false;
}

// A label that sets the terminal's title and clears its screen, and field
// texts and strings with controls of both ranges: on a terminal each shows
// as \xNN; into a pipe or a file, and as JSON, the bytes are as documented.
TEST_F(Output, OnATerminalTheControlBytesOfFilesAndTablesAreShownEscaped) {
    const std::string label = "Starcraft v\x1B]0;owned\x07\x1B[2J";
    const std::string shownLabel = "Starcraft v\\x1B]0;owned\\x07\\x1B[2J";
    write("app/ExeData.tbl",
          TableBytes(corvatel::test::Entry(label, {"10", "100", "120", B("\0"), "140", "160"})));
    const std::string exe = write("g.exe", corvatel::test::ExeBuilder(3000)
                                               .put(10, "Starcraft")
                                               .field(100, 16, "mine\x9B\x1B[2J")
                                               .bytes());
    const std::string tbl = write("s.tbl", TableBytes({"a\x1B\x9B\x85z"}));
    const std::string other =
        write("new.exe", corvatel::test::ExeBuilder(3000).put(20, "Starcraft").bytes());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string onTerminal;  // part of the output on a terminal
        std::string intoPipe;    // part of it into a pipe
    } cases[] = {
        {"InfoVersion",
         {"info", exe},
         "Version:  " + shownLabel + " (Starcraft,",
         "Version:  " + label + " (Starcraft,"},
        {"InfoField", {"info", exe}, "\"mine\\x9B\\x1B[2J\"", "\"mine\u009B\\x1B[2J\""},
        {"Table",
         {"table"},
         "  0: " + shownLabel + " [Starcraft]",
         "  0: " + label + " [Starcraft]"},
        {"Strings", {"strings", tbl}, "0: \"a\\x1B\\x9B\\x85z\"", "0: \"a\\x1B\u009B\u0085z\""},
        {"Find", {"find", exe, "MINE"}, ": \"mine\\x9B\\x1B[2J\" (", ": \"mine\u009B\\x1B[2J\" ("},
        {"AddVersion",
         {"--table", path("added.tbl"), "add-version", other, "--kind", "Starcraft", "--version",
          "\x1B[2J"},
         ": 0: Starcraft v\\x1B[2J [Starcraft]",
         ": 0: Starcraft v\x1B[2J [Starcraft]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool onTerminal : {true, false}) {
            SCOPED_TRACE(onTerminal ? "terminal" : "pipe");
            std::filesystem::remove(path("added.tbl"));
            outIsTerminal = onTerminal;
            const Outcome o = run(c.args);
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_NE(o.out.find(onTerminal ? c.onTerminal : c.intoPipe), std::string::npos)
                << o.out;
            if (onTerminal) {
                EXPECT_FALSE(HasControls(o.out)) << o.out;
            }
        }
    }

    // JSON keeps its bytes on a terminal too.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--json", "info", exe},
                                                 {"--json", "table"},
                                                 {"--json", "strings", tbl},
                                                 {"--json", "find", exe, "mine"}}) {
        SCOPED_TRACE(args[1]);
        outIsTerminal = false;
        const std::string piped = run(args).out;
        outIsTerminal = true;
        EXPECT_EQ(run(args).out, piped);
    }
    outIsTerminal = true;
    EXPECT_EQ(run({"--json", "info", exe}).json()["version"], label);
}

// The warning that names a skipped entry goes to stderr, which is the
// terminal whether stdout is one or not: no control byte of its label, of
// either range, reaches it.
TEST_F(Output, TheWarningOfASkippedEntryShowsTheControlsOfItsLabelEscaped) {
    write("app/ExeData.tbl",
          TableBytes(corvatel::test::Entry("Starcraft v\x9B"
                                           "2J\x1B[2J\x9D"
                                           "0;owned\x9C",
                                           {"10", "12", "120", B("\0"), "140", "160"})));
    const std::string exe =
        write("g.exe", corvatel::test::ExeBuilder(3000).put(10, "Starcraft").bytes());
    for (bool onTerminal : {true, false}) {
        SCOPED_TRACE(onTerminal ? "stdout a terminal" : "stdout a pipe");
        outIsTerminal = onTerminal;
        const Outcome o = run({"info", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find("entry 0 \"Starcraft v\\x9B2J\\x1B[2J\\x9D0;owned\\x9C\" is skipped"),
                  std::string::npos)
            << o.err;
        EXPECT_FALSE(HasControls(o.err)) << o.err;
    }
}

// Left out on Windows: it needs /dev/full and a POSIX shell.
#ifndef _WIN32
TEST_F(Output, StandardOutputOnAFullDeviceIsAnError) {
    const std::string exe = write("g.exe", BuiltinGameExe(0));
    const std::string errFile = path("err.txt");
    const std::string command =
        "'" + ToolPath() + "' --json info '" + exe + "' >/dev/full 2>'" + errFile + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_NE(read("err.txt").find("corvatel: the output could not be written"), std::string::npos)
        << read("err.txt");
}
#endif

// Left out on Windows: there every name arrives as UTF-16 and is UTF-8 here.
#ifndef _WIN32
// A JSON text of characters below 256 as the bytes it stands for.
std::string Latin1Bytes(const std::string& utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else {
            bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (utf8[i + 1] & 0x3F)));
            ++i;
        }
    }
    return bytes;
}

// Names that are not UTF-8 stay apart from those that are, and can be made
// back into their bytes: "name" with U+FFFD where a byte is no UTF-8, and
// "nameBytes" one character per byte.
TEST_F(Output, JsonKeepsNamesThatAreNotUtf8ApartAndReversible) {
    struct Case {
        const char* name;
        std::string file;
        std::string shown;  // "file" as UTF-8
    } cases[] = {
        {"Utf8", "caf\xC3\xA9.exe", "caf\xC3\xA9.exe"},
        {"Latin1", "caf\xE9.exe", "caf\xEF\xBF\xBD.exe"},
        {"Surrogate", "\xED\xA0\x80x.exe", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx.exe"},
        {"Overlong", "\xC0\xAF.exe", "\xEF\xBF\xBD\xEF\xBF\xBD.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write(c.file, BuiltinGameExe(0));
        const bool utf8 = c.file == c.shown;
        auto check = [&](const nlohmann::json& doc, const std::string& key, const std::string& p) {
            EXPECT_EQ(doc[key], path("") + c.shown) << doc.dump();
            EXPECT_EQ(doc.contains(key + "Bytes"), !utf8) << doc.dump();
            if (!utf8) {
                EXPECT_EQ(Latin1Bytes(doc[key + "Bytes"]), p);
            }
        };
        auto o = run({"--json", "info", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        check(o.json(), "file", exe);

        // A file that failed among several, and a version table of that name.
        const std::string missing = path(c.file + ".missing");
        o = run({"--json", "info", exe, missing});
        EXPECT_EQ(o.status, 1);
        check(o.json()["documents"][0], "file", exe);
        EXPECT_EQ(o.json()["documents"][1].contains("fileBytes"), !utf8);

        const std::string table = write(c.file + ".tbl", TableBytes({}));
        o = run({"--json", "--table", table, "table"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.json()["path"], path("") + c.shown + ".tbl");
        if (!utf8) {
            EXPECT_EQ(Latin1Bytes(o.json()["pathBytes"]), table);
        }
    }
}
#endif

// Left out on Windows: pseudo-terminals and fork are POSIX's.
#ifndef _WIN32
// The installed tool tells a terminal from a file by its stdout itself: on a
// pseudo-terminal the label's controls are escaped, into a file they are kept.
TEST_F(Output, TheToolEscapesControlsOnlyWhenItsOutputIsATerminal) {
    const std::string label = "Starcraft v\x1B]0;owned\x07\x1B[2J";
    const std::string tbl = write("t.tbl", TableBytes(corvatel::test::Entry(label, {"10"})));
    const std::string tool = ToolPath();

    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::execl(tool.c_str(), "corvatel", "--table", tbl.c_str(), "table", nullptr);
        ::_exit(127);
    }
    std::string shown;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            shown.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // end of output: the child closed the terminal (EIO)
    }
    ::close(master);
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << shown;
    EXPECT_NE(shown.find("0: Starcraft v\\x1B]0;owned\\x07\\x1B[2J [Starcraft]"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find_first_of("\x1B\x07"), std::string::npos) << shown;

    const std::string command =
        "'" + tool + "' --table '" + tbl + "' table >'" + path("out.txt") + "'";
    raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_NE(read("out.txt").find("0: " + label + " [Starcraft]"), std::string::npos)
        << read("out.txt");
}
#endif

// A version table of 32,767 equal offsets: every string runs to the end of
// the 1 MiB file. Opening a file with it costs no more than the file.
TEST_F(Output, AVersionTableOfEqualOffsetsIsReadInItsOwnSize) {
    std::string table(std::size_t{1} << 20, 'x');
    table[0] = '\xFF';
    table[1] = '\x7F';
    for (std::size_t i = 0; i < 32'767; ++i) {
        table[2 + 2 * i] = '\xFF';
        table[3 + 2 * i] = '\xFF';
    }
    table.replace(0xFFFF, 9, "Starcraft");
    const std::string tbl = write("crafted.tbl", table);
    const std::string exe = write("g.exe", BuiltinGameExe(0));
    Outcome o = run({"--json", "--table", tbl, "info", exe});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["version"], "Starcraft (BW) v1.04");
    o = run({"--json", "--table", tbl, "info", write("other.exe", B("MZ\0\0"))});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["version"], "unknown exe file");
}

}  // namespace
}  // namespace corvatel::cli
