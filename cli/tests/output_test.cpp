// What the tool prints and what it does when printing fails: lists printed
// as they go keep the layout of a whole document, a standard output that
// takes no bytes fails the command, and no exception leaves a command.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/json.h"
#include "cli/tests/cli_harness.h"

namespace corvatel::cli {
namespace {

using corvatel::testing::B;
using corvatel::testing::BuiltinGameExe;
using corvatel::testing::TableBytes;
using ojson = nlohmann::ordered_json;
using testing::Outcome;
using testing::ToolPath;

class NoTerminal : public Terminal {
public:
    bool interactive() override { return false; }
    std::optional<std::string> ask(const std::string&) override { return std::nullopt; }
};

TEST(JsonListPrinter, LaysOutTheListAsTheWholeDocumentWould) {
    struct Case {
        const char* name;
        ojson head;
        std::vector<ojson> items;
    } cases[] = {
        {"empty", ojson::object(), {}},
        {"head and strings", {{"count", 2}, {"file", "a\nb"}}, {"x", "line\nbreak"}},
        {"objects", ojson::object(),
         {{{"search", "a"}, {"pos", 3}, {"list", {1, 2}}}, {{"nested", {{"k", ojson::array()}}}}}},
        {"nested head", {{"meta", {{"a", {1, 2}}}}}, {nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoTerminal terminal;
        std::ostringstream streamed, whole, err;
        Context a{"", streamed, err, terminal, {}, true};
        JsonListPrinter list(a, c.head, "items");
        for (const ojson& item : c.items) list.add(item);
        list.finish();

        ojson doc = c.head;
        doc["items"] = ojson::array();
        for (const ojson& item : c.items) doc["items"].push_back(item);
        Context b{"", whole, err, terminal, {}, true};
        PrintJson(b, doc);
        EXPECT_EQ(streamed.str(), whole.str());
    }
}

class Output : public testing::CliTest {};

// Every command that prints, with a standard output that refuses its bytes:
// a message on stderr and status 1, whether the stream throws or not.
TEST_F(Output, AFailedWriteOfTheOutputFailsTheCommand) {
    const std::string exe = write("g.exe", BuiltinGameExe(0));
    const std::string tbl = write("t.tbl", TableBytes({"ab", "cde"}));
    write("app/ExeData.tbl", TableBytes({}));
    const std::vector<std::vector<std::string>> commands = {
        {"--json", "info", exe}, {"info", exe},          {"strings", tbl},
        {"--json", "strings", tbl}, {"table"},           {"--json", "table"},
        {"find", exe, "stardat"},   {"--json", "find", exe, "stardat"},
    };
    for (const auto& args : commands) {
        for (bool throws : {false, true}) {
            SCOPED_TRACE(args.back() + (throws ? ", throwing" : ""));
            Outcome o = runWithFailingOutput(args, throws);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err.rfind("corvatel: ", 0), 0u) << o.err;
        }
    }
    // The same commands print and succeed when the output takes the bytes.
    for (const auto& args : commands) EXPECT_EQ(run(args).status, 0) << args.back();
}

// Left out on Windows: it needs /dev/full and a POSIX shell.
#ifndef _WIN32
TEST_F(Output, StandardOutputOnAFullDeviceIsAnError) {
    const std::string exe = write("g.exe", BuiltinGameExe(0));
    const std::string errFile = path("err.txt");
    const std::string command = "'" + ToolPath() + "' --json info '" + exe + "' >/dev/full 2>'" +
                                errFile + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_NE(read("err.txt").find("corvatel: the output could not be written"), std::string::npos)
        << read("err.txt");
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
