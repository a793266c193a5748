// The commands that change a file in place, with each of their writes failed
// in turn: the command fails and the file is as it was, never half changed.
#include <cerrno>

#include <gtest/gtest.h>

#include "cli/tests/cli_harness.h"
#include "core/io/file_io.h"

namespace corvatel::cli {
namespace {

using corvatel::test::BuiltinGameExe;

class InPlaceWrites : public test::CliTest {};

TEST_F(InPlaceWrites, AFailedWriteLeavesTheFileAsItWas) {
    const std::string before = BuiltinGameExe(1);
    const std::string game = path("g.exe");
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"set", {"set", game, "--mpq1", "abc", "--mpq3", "", "--editor", "x.exe"}},
        {"rename", {"rename", game, "Stardat.mpq", "Mydat.mpq", "patch_rt", "patch_xx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("g.exe", before);
        io::FaultInjector::reset();
        ASSERT_EQ(run(c.args).status, 0);
        const std::uint64_t writes = io::FaultInjector::calls(io::Op::Write);
        ASSERT_GT(writes, 1u);
        for (std::uint64_t n = 1; n <= writes; ++n) {
            SCOPED_TRACE("write " + std::to_string(n));
            write("g.exe", before);
            io::FaultInjector::reset();
            io::FaultInjector::failAt(io::Op::Write, n, EIO);
            const test::Outcome o = run(c.args);
            EXPECT_EQ(o.status, 1);
            EXPECT_NE(o.err.find(game + ": "), std::string::npos) << o.err;
            EXPECT_SAME_BYTES(read("g.exe"), before);
        }
    }
}

}  // namespace
}  // namespace corvatel::cli
