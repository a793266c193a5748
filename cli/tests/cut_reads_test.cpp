// Every command with each of its reads and mappings cut short in turn, as
// when another program cuts the file at that moment: the command either fails, saying
// so, with every file as it was, or does exactly what it does undisturbed.
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "cli/tests/cli_harness.h"
#include "core/io/file_io.h"

namespace corvatel::cli {
namespace {

using corvatel::test::BuiltinGameExe;
using corvatel::test::Entry;
using corvatel::test::ExeBuilder;
using corvatel::test::TableBytes;

// Builds a small folder of executables, archives and tables, runs each command once undisturbed to
// record its status, output and resulting files, then repeats it with one shortened read or
// mapping per run. The fixture supplies the three steps the test relies on: emptying the folder,
// writing the same inputs again, and taking a snapshot that can be compared with ==. Each run must
// start from the first two, or changes left by the previous run would count as its own.
class CutReads : public test::CliTest {
protected:
    using Files = std::map<std::string, std::string>;

    // The files every command works on, written afresh.
    void writeFiles() {
        std::string game = BuiltinGameExe(0);
        // The archive appended next starts at offset 1,000,448, which is 1954 * 512.
        game.resize(1'000'448, '\x90');  // a multiple of 512: the archive follows
        write("g.exe", game + ExeBuilder(0).archiveAt(0, 3000).bytes());
        write("plain.exe", std::string(4096, 'p'));
        // The explicit length 16 keeps the three trailing zero bytes (13 characters + 3), which a
        // plain C string would lose.
        write("new.exe", std::string(600, 'n') + "StarEdit" + std::string(100, 'n') +
                             std::string("\\patch_rt.mpq\0\0\0", 16) + std::string(300, 'n'));
        write("src.mpq", ExeBuilder(0).archiveAt(0, 2000).bytes());
        write("app/ExeData.tbl",
              TableBytes(Entry("Starcraft v1.16", {"50", "1000", "0", "0", "1100", "1200"})));
        write("names.tbl", TableBytes({"\\Broodat.mpq", "StarEdit"}));
    }

    // Every file in the folder and in app/, by name, with its bytes.
    Files files() const {
        Files all;
        // app is a folder, so it has no bytes to read; its files are added below under an "app/"
        // prefix.
        for (const std::string& name : listing())
            if (name != "app") all[name] = read(name);
        for (const auto& entry : std::filesystem::directory_iterator(path("app")))
            all["app/" + corvatel::test::Utf8(entry.path().filename())] =
                read("app/" + corvatel::test::Utf8(entry.path().filename()));
        return all;
    }

    // Also clears outputs such as n.exe or out.mpq, which would otherwise show up in the next
    // snapshot. app/ is made again because writeFiles() puts a table in it.
    void removeAll() {
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(entry.path());
        std::filesystem::create_directory(path("app"));
    }
};

TEST_F(CutReads, FailTheCommandOrChangeNothingOfWhatItDoes) {
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"set", {"set", path("g.exe"), "--mpq1", "abc", "--editor", "x.exe"}},
        {"save-as", {"save-as", path("g.exe"), path("n.exe"), "--with-archive"}},
        {"add-version",
         {"add-version", path("new.exe"), "--kind", "StarEdit", "--version", "1.99"}},
        {"extract to the standard output", {"extract", path("g.exe"), "-"}},
        {"extract", {"extract", path("g.exe"), path("out.mpq")}},
        {"info", {"info", path("g.exe")}},
        {"archive", {"archive", path("g.exe")}},
        {"rename", {"rename", path("g.exe"), "Stardat.mpq", "Mydat.mpq"}},
        {"import", {"import", path("plain.exe"), path("src.mpq")}},
        {"list-load", {"list-load", path("g.exe"), path("names.tbl")}},
        {"list-save", {"list-save", path("g.exe"), path("out.tbl"), "broodat", "stardat"}},
        {"find", {"find", path("g.exe"), "install"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeAll();
        writeFiles();
        const Files before = files();
        // Resets the counts so that they cover this command and not the one before; they set how
        // many cuts are tried below.
        io::FaultInjector::reset();
        const test::Outcome undisturbed = run(c.args);
        const Files after = files();
        const std::uint64_t reads = io::FaultInjector::calls(io::Op::Read);
        const std::uint64_t maps = io::FaultInjector::calls(io::Op::Map);

        bool failedOnce = false;
        for (const io::Op op : {io::Op::Read, io::Op::Map}) {
            // Calls are numbered from 1. With 3 reads and 1 mapping, and two lengths for each, the
            // command runs 8 more times; a count of 0 skips that kind.
            for (std::uint64_t n = 1; n <= (op == io::Op::Read ? reads : maps); ++n) {
                for (const std::uint64_t bytes : {std::uint64_t{0}, std::uint64_t{5}}) {
                    SCOPED_TRACE(std::string(op == io::Op::Read ? "read " : "mapping ") +
                                 std::to_string(n) + " cut to " + std::to_string(bytes) + " bytes");
                    removeAll();
                    writeFiles();
                    io::FaultInjector::reset();
                    // Must come after the reset, so that call n is counted from the start of this
                    // run.
                    io::FaultInjector::shortenAt(op, n, bytes);
                    const test::Outcome o = run(c.args);
                    // The message on stderr decides which of the two permitted outcomes applies,
                    // so a failure for another reason falls through to the comparison with the
                    // undisturbed run.
                    if (o.err.find(io::kShortenedText) != std::string::npos) {
                        failedOnce = true;
                        EXPECT_EQ(o.status, 1);
                        // Holds for extract to the standard output too: no part of the archive may
                        // go out before the failure.
                        EXPECT_SAME_BYTES(o.out, "");
                        EXPECT_TRUE(files() == before);
                        continue;
                    }
                    EXPECT_EQ(o.status, undisturbed.status) << o.err;
                    EXPECT_SAME_BYTES(o.out, undisturbed.out);
                    EXPECT_EQ(o.err, undisturbed.err);
                    // Compared with after, not before, since commands such as set and import
                    // change files when they succeed.
                    EXPECT_TRUE(files() == after);
                }
            }
        }
        // Without this, a case in which no cut was ever reported would pass without testing the
        // failure path.
        EXPECT_TRUE(failedOnce);
    }
}

}  // namespace
}  // namespace corvatel::cli
