// Positions are signed 32-bit: the commands refuse what the format cannot
// hold, and never act on a field that lies past the end of the file.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"
#include "core/io/file_io.h"

namespace corvatel::cli {
namespace {

using corvatel::test::B;
using corvatel::test::Entry;
using corvatel::test::ExeBuilder;
using corvatel::test::TableBytes;
using test::Outcome;

class Positions : public test::CliTest {};

// A sparse file of 2,147,483,648 bytes: one more than the largest position.
TEST_F(Positions, NameCommandsRefuseAFileTooLargeToSearchBeforeReadingIt) {
    const std::string big = write("big.exe", B("MZ\0\0\\Stardat.mpq\0"));
    std::filesystem::resize_file(big, std::uint64_t{2'147'483'648});
    const std::string list = write("names.tbl", TableBytes({"stardat.mpq"}));
    const std::vector<std::vector<std::string>> commands = {
        {"find", big, "stardat.mpq"},
        {"rename", big, "stardat.mpq", "x.mpq"},
        {"list-save", big, path("out.tbl"), "stardat.mpq"},
        {"list-load", big, list},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        io::FaultInjector::reset();
        Outcome o = run(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("too large to search"), std::string::npos) << o.err;
        // At most the few bytes of the open sequence (rename) were read.
        EXPECT_LT(io::FaultInjector::calls(io::Op::Read), 16u);
    }
    EXPECT_EQ(std::filesystem::file_size(big), std::uint64_t{2'147'483'648});
    EXPECT_FALSE(std::filesystem::exists(path("out.tbl")));
}

// Today's fault: a slot of 2000000000 made set grow a 4 KiB file to 2 GB.
TEST_F(Positions, SetRefusesAFieldPastTheEndAndLeavesTheFile) {
    write("app/ExeData.tbl",
          TableBytes(Entry("Starcraft v1.16", {"50", "2000000000", "100", B("\0"), "200", "300"})));
    const std::string exe = write("t.exe", ExeBuilder(4096).put(50, "Starcraft").bytes());
    const std::string before = read("t.exe");

    Outcome o = run({"--json", "info", exe});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["fields"][0]["pos"], 0);
    EXPECT_EQ(o.json()["fields"][0]["text"], "");
    EXPECT_EQ(o.json()["fields"][1]["pos"], 100);

    o = run({"set", exe, "--mpq1", "far.mpq"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("not known"), std::string::npos) << o.err;
    EXPECT_SAME_BYTES(read("t.exe"), before);

    // The other fields are still written, the far one still never.
    o = run({"set", exe, "--mpq2", "near.mpq"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(std::filesystem::file_size(exe), 4096u);
    EXPECT_SAME_BYTES(read("t.exe"),
                      ExeBuilder(4096).put(50, "Starcraft").field(100, 16, "near.mpq").bytes());
}

}  // namespace
}  // namespace corvatel::cli
