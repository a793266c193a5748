// The archive commands on real archives, made and read by StormLib's smpq.
#include <sys/wait.h>

#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "cli/tests/cli_harness.h"
#include "core/copy.h"

namespace corvatel::cli {
namespace {

using corvatel::test::ExeBuilder;

struct Shell {
    int status = -1;
    std::string out;
};

// Runs a shell command line, stdout captured, stderr passed through.
Shell RunShell(const std::string& command) {
    Shell r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

class RealArchive : public test::CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        if (RunShell("command -v smpq >/dev/null 2>&1").status != 0)
            GTEST_SKIP() << "smpq is not installed (scripts/setup.sh installs it)";
    }

    // smpq ACTION ARGS... run in the temporary folder, so the files inside
    // the archive have plain names.
    Shell smpq(const std::string& args) {
        return RunShell("cd " + Quoted(dir_.string()) + " && smpq " + args);
    }

    // An archive of format version 1 (header of 32 bytes, up to 4 GiB) with
    // the given files.
    std::string makeArchive(const std::string& name, const std::vector<std::string>& files,
                            const std::string& options = "") {
        Shell made = smpq("-c -q -M 1 " + options + " " + Quoted(name) + " " + join(files));
        EXPECT_EQ(made.status, 0);
        return path(name);
    }

    std::vector<std::string> list(const std::string& archive) {
        Shell listed = smpq("-l -q " + Quoted(archive));
        EXPECT_EQ(listed.status, 0) << archive << " does not open as an archive";
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t nl; (nl = listed.out.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(listed.out.substr(at, nl - at));
        return lines;
    }

    static std::string join(const std::vector<std::string>& files) {
        std::string s;
        for (const auto& f : files) s += Quoted(f) + " ";
        return s;
    }
};

TEST_F(RealArchive, ImportedArchiveIsReadInTheExecutable) {
    write("readme.txt", "the files of a map\n");
    write("units.dat", RandomBytes(300'000, 1));
    write("sound.wav", RandomBytes(70'000, 2));
    const std::string mpq = makeArchive("maps.mpq", {"readme.txt", "units.dat", "sound.wav"});
    const std::vector<std::string> files = list(mpq);
    ASSERT_EQ(files.size(), 3u);

    const std::string head = ExeBuilder(std::size_t{64} << 10).bytes();
    const std::string exe = write("game.exe", head);
    auto o = run({"import", exe, mpq});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(list(exe), files);
    EXPECT_EQ(run({"--json", "info", exe}).json()["exeLength"], head.size());

    // A file taken out of the executable's archive is the file put in.
    std::filesystem::create_directory(path("out"));
    ASSERT_EQ(RunShell("cd " + Quoted(path("out")) + " && smpq -e -q ../game.exe units.dat").status,
              0);
    EXPECT_EQ(read("out/units.dat"), read("units.dat"));

    // Extracted, the archive opens on its own and is the archive imported.
    ASSERT_EQ(run({"extract", exe, path("extracted.mpq")}).status, 0);
    EXPECT_EQ(list(path("extracted.mpq")), files);
    EXPECT_EQ(read("extracted.mpq"), read("maps.mpq"));
}

TEST_F(RealArchive, ExtractRemoveImportGivesBackTheFile) {
    write("a.txt", "alpha");
    write("b.bin", RandomBytes(CopyChunk + 3, 3));
    const std::string mpq = makeArchive("first.mpq", {"a.txt", "b.bin"});
    const std::string exe = write("game.exe", ExeBuilder(std::size_t{8} << 10).bytes());
    ASSERT_EQ(run({"import", exe, mpq}).status, 0);
    const std::string before = read("game.exe");

    ASSERT_EQ(run({"extract", exe, path("taken.mpq")}).status, 0);
    ASSERT_EQ(run({"remove", "--yes", exe}).status, 0);
    EXPECT_NE(smpq("-l -q " + Quoted(exe) + " >/dev/null 2>&1").status, 0)
        << "the executable still holds an archive";
    ASSERT_EQ(run({"import", exe, path("taken.mpq")}).status, 0);
    EXPECT_EQ(read("game.exe"), before);
    EXPECT_EQ(list(exe), list(mpq));
}

TEST_F(RealArchive, LargeUncompressedArchiveIsCopiedByteForByte) {
    // Stored without compression, the archive is larger than 16 MiB.
    write("big.bin", RandomBytes(17 * CopyChunk + 999, 4));
    const std::string mpq = makeArchive("big.mpq", {"big.bin"}, "-C none");
    ASSERT_GT(std::filesystem::file_size(mpq), 16u * CopyChunk);
    const std::string head = ExeBuilder(4096).bytes();
    const std::string exe = write("game.exe", head);

    ASSERT_EQ(run({"import", exe, mpq}).status, 0);
    EXPECT_EQ(read("game.exe"), head + read("big.mpq"));
    EXPECT_EQ(list(exe), list(mpq));
    ASSERT_EQ(run({"extract", exe, path("out.mpq")}).status, 0);
    EXPECT_EQ(read("out.mpq"), read("big.mpq"));
}

}  // namespace
}  // namespace corvatel::cli
