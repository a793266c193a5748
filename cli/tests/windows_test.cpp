// The command-line tool on Windows: every spelling of a path, files held by
// a running program, bytes that text mode would change, and the program's
// own command line, folder and console.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/platform.h"
#include "cli/tests/cli_harness.h"
#include "core/io/file_io.h"
#include "core/io/wide.h"
#include "core/tests/held_open.h"

namespace corvatel::cli {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using corvatel::test::FsPath;
using corvatel::test::HeldOpen;
using corvatel::test::kGameArchiveAt;
using corvatel::test::PaddedToArchive;
using corvatel::test::Utf8;
using ::testing::HasSubstr;

// An executable Add EXE Data can learn, its names at positions of its own.
std::string Learnable(int shift) {
    // The shift moves all three texts together: 0 gives 10, 100 and 300, while 5 gives 15, 105 and
    // 305. Files with different shifts therefore need separate table entries.
    ExeBuilder exe(4000);
    exe.put(10 + shift, "Starcraft")
        .put(100 + shift, B("\\patch_rt.mpq\0\0\0"))
        .put(300 + shift, B("StarEdit.exe\0\0\0"));
    return exe.bytes();
}

class WindowsCommands : public test::CliTest {
protected:
    // Built at offset 0, this is an archive with no program before it, so it is exactly what
    // extract must give for game. It has to be declared before game, because members are
    // initialised in order of declaration and game appends it.
    const std::string archive = ExeBuilder(0).archiveAt(0, 3000).bytes();
    const std::string game = PaddedToArchive(BuiltinGameExe(0)) + archive;

    // The names in a folder of the test folder, sorted.
    std::vector<std::string> listing(const std::string& folder) const {
        // The order of a directory iterator is unspecified, so the names are sorted before tests
        // compare them with fixed lists.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / FsPath(folder)))
            names.push_back(Utf8(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string Forward(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

TEST_F(WindowsCommands, EveryCommandTakesEverySpellingOfAPath) {
    struct Case {
        const char* name;
        std::string folder;                 // in the test folder, '/' between its parts
        std::string (*spell)(std::string);  // the full path as the user types it
    } cases[] = {
        {"Backslashes", "sub dir/inner", [](std::string p) { return p; }},
        {"ForwardSlashes", "forward/inner", Forward},
        {"MixedSlashes", "mixed/inner",
         [](std::string p) { return Forward(p.substr(0, p.size() / 2)) + p.substr(p.size() / 2); }},
        {"LowerCaseDrive", "drive",
         [](std::string p) {
             // The cast keeps a negative char from reaching std::tolower, which is undefined for
             // such values.
             p[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
             return p;
         }},
        {"NonAscii", "Gr\u00f6\u00dfe \u661f\u9645 \U0001F3AE/\u00e9t\u00e9",
         [](std::string p) { return p; }},
        {"LongForm", "long form", [](std::string p) { return "\\\\?\\" + p; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(dir_ / FsPath(c.folder));
        // Only the commands get the spelled path. The test itself writes and reads by the plain
        // one, so a command that went to some other file would be noticed.
        auto at = [&](const std::string& name) { return c.spell(path(c.folder + "/" + name)); };
        write(c.folder + "/Spiel \u00fc.exe", game);
        const std::string exe = at("Spiel \u00fc.exe");

        auto o = run({"--json", "info", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.json()["file"], exe);
        EXPECT_EQ(o.json()["exeLength"], kGameArchiveAt);
        EXPECT_EQ(o.json()["hasArchive"], true);

        o = run({"set", exe, "--mpq1", "\\neu.mpq"});
        ASSERT_EQ(o.status, 0) << o.err;
        // Only the first name differs from the built-in ones, and the archive must still follow
        // the padded program unchanged.
        const std::string saved = PaddedToArchive(BuiltinGameExe(0, {"\\neu.mpq"})) + archive;
        EXPECT_TRUE(read(c.folder + "/Spiel \u00fc.exe") == saved);

        o = run({"save-as", exe, at("Kopie \u00e4.exe"), "--with-archive"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(read(c.folder + "/Kopie \u00e4.exe") == saved);

        o = run({"extract", exe, at("Karte \u00df.mpq")});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(read(c.folder + "/Karte \u00df.mpq") == archive);

        // The second entry replaces the table the first one wrote.
        write(c.folder + "/a.exe", Learnable(0));
        // The shift matters: with the same positions as a.exe this file would already be in the
        // version list and be refused.
        write(c.folder + "/b.exe", Learnable(5));
        const std::string table = at("ExeData.tbl");
        o = run({"--table", table, "add-version", at("a.exe"), "--kind", "Starcraft", "--version",
                 "1"});
        ASSERT_EQ(o.status, 0) << o.err;
        o = run({"--table", table, "add-version", at("b.exe"), "--kind", "Starcraft", "--version",
                 "2"});
        ASSERT_EQ(o.status, 0) << o.err;
        o = run({"--json", "--table", table, "table"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.json()["entries"].size(), 2u);

        // The whole folder is compared, so a leftover temporary file fails the case. Sorting is by
        // byte, which puts capitals before small letters.
        EXPECT_EQ(listing(c.folder),
                  (std::vector<std::string>{"ExeData.tbl", "Karte \u00df.mpq", "Kopie \u00e4.exe",
                                            "Spiel \u00fc.exe", "a.exe", "b.exe"}));
    }
}

TEST_F(WindowsCommands, SaveAsAndExtractOntoAnExistingOtherFile) {
    const std::string exe = write("game.exe", game);
    const std::string other = write("other.exe", "another program");
    auto o = run({"save-as", exe, other, "--with-archive"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_SAME_BYTES(read("other.exe"), game);
    EXPECT_SAME_BYTES(read("game.exe"), game);

    write("other.exe", "another program");
    o = run({"save-as", exe, other, "--without-archive"});
    ASSERT_EQ(o.status, 0) << o.err;
    // What stays is everything before the archive, padding included, not just the program's own
    // bytes.
    EXPECT_SAME_BYTES(read("other.exe"), PaddedToArchive(BuiltinGameExe(0)));

    const std::string out = write("out.mpq", "an older archive");
    o = run({"extract", exe, out});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_SAME_BYTES(read("out.mpq"), archive);
    EXPECT_SAME_BYTES(read("game.exe"), game);
}

TEST_F(WindowsCommands, AFileHeldByARunningProgramIsNotChanged) {
    const std::string plain = PaddedToArchive(BuiltinGameExe(0));
    write("game.exe", game);
    write("plain.exe", plain);
    write("maps.mpq", archive);
    write("new.exe", Learnable(0));
    // An empty table, so that AddVersion has an existing file to replace and the test has one to
    // hold.
    write("app/ExeData.tbl", corvatel::test::TableBytes({}));
    write("out.mpq", "older");
    struct Case {
        const char* name;
        const char* held;
        std::vector<std::string> args;
    } cases[] = {
        {"Set", "game.exe", {"set", path("game.exe"), "--mpq1", "\\x.mpq"}},
        {"SaveAsOntoIt",
         "plain.exe",
         {"save-as", path("game.exe"), path("plain.exe"), "--with-archive"}},
        {"Import", "plain.exe", {"import", path("plain.exe"), path("maps.mpq")}},
        {"Remove", "game.exe", {"remove", "--yes", path("game.exe")}},
        {"ExtractOntoIt", "out.mpq", {"extract", path("game.exe"), path("out.mpq")}},
        {"AddVersion",
         "app/ExeData.tbl",
         {"add-version", path("new.exe"), "--kind", "Starcraft", "--version", "1"}},
    };
    // Taken once all inputs exist. A failed replacement that left a temporary file behind would
    // make a later listing differ.
    const std::vector<std::string> before = listing(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = read(c.held);
        // Holds the file until the end of this turn, so the next case starts with it free. The
        // assertion matters because the checks below mean nothing unless the file is really held.
        HeldOpen holder(path(c.held));
        ASSERT_TRUE(holder.holding());
        auto o = run(c.args);
        EXPECT_EQ(o.status, 1);
        // The message must name the held file even where the command also uses another, as in
        // SaveAsOntoIt. The match stops at the opening bracket, so the detail inside it is left
        // open.
        EXPECT_THAT(o.err,
                    HasSubstr(
                        path(c.held) +
                        ": Cannot write to file. The file is being used by another program. ("));
        EXPECT_TRUE(read(c.held) == bytes);
        EXPECT_SAME_BYTES(read("game.exe"), game);
        EXPECT_SAME_BYTES(read("plain.exe"), plain);
        EXPECT_EQ(listing("."), before);
    }
}

TEST_F(WindowsCommands, BytesThatTextModeWouldChange) {
    // 1A ends a file read in text mode; CR LF and LF would be turned into each other.
    std::string head(1536, '\x1A');
    // Two bytes replace two, so the length stays 1536 and the head becomes CR LF 1A over and over.
    // As 1536 divides by 3, the last group is whole and the head ends in 1A.
    for (std::size_t i = 0; i < head.size(); i += 3) head.replace(i, 2, "\r\n");
    std::string body = ExeBuilder(0).archiveAt(0, 700).bytes();
    // These bytes follow the built archive and count as part of it: extract below must return them
    // too.
    body += B("\x1A\n\r\n\x1A\x1A\r");
    const std::string exe = write("text.exe", head + body);

    auto o = run({"--json", "info", exe});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["exeLength"], head.size());
    EXPECT_EQ(o.json()["hasArchive"], true);
    // A round trip: extract copies the archive out, remove cuts the file back to the head, and
    // import must restore the very bytes it began with. Import reads what extract wrote, so the
    // order matters.
    ASSERT_EQ(run({"extract", exe, path("out.mpq")}).status, 0);
    EXPECT_SAME_BYTES(read("out.mpq"), body);
    ASSERT_EQ(run({"remove", "--yes", exe}).status, 0);
    EXPECT_SAME_BYTES(read("text.exe"), head);
    ASSERT_EQ(run({"import", exe, path("out.mpq")}).status, 0);
    EXPECT_SAME_BYTES(read("text.exe"), head + body);
}

TEST_F(WindowsCommands, ArchiveShowsTheHeaderWithoutTheLibrary) {
    const std::string exe = write("game.exe", game);
    auto o = run({"--json", "archive", exe});
    // The command fails for want of a file list, yet still prints JSON with what the header alone
    // tells. "files" is null there, which differs from an empty list.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.json()["start"], kGameArchiveAt);
    EXPECT_EQ(o.json()["length"], archive.size());
    EXPECT_EQ(o.json()["headerSize"], 32);
    EXPECT_TRUE(o.json()["files"].is_null());
    EXPECT_THAT(o.err, HasSubstr("no archive library"));
}

// --- the program's surroundings ----------------------------------------------

TEST(WindowsCommandLine, WordsArriveAsUtf8) {
    struct Case {
        const wchar_t* line;
        std::vector<std::string> words;
    } cases[] = {
        {L"corvatel info C:\\Spiele\\Gr\u00f6\u00dfe.exe",
         {"corvatel", "info", "C:\\Spiele\\Gr\u00f6\u00dfe.exe"}},
        {L"corvatel info \"C:\\Star Craft\\\u661f\u9645 \U0001F3AE.exe\"",
         {"corvatel", "info", "C:\\Star Craft\\\u661f\u9645 \U0001F3AE.exe"}},
        {L"corvatel set x.exe --mpq1 \\\u00e9t\u00e9.mpq",
         {"corvatel", "set", "x.exe", "--mpq1", "\\\u00e9t\u00e9.mpq"}},
        {L"corvatel info \\\\server\\share\\x.exe",
         {"corvatel", "info", "\\\\server\\share\\x.exe"}},
        {L"corvatel \"a\\\\\" b", {"corvatel", "a\\", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wide::ToUtf8(c.line));
        EXPECT_EQ(SplitCommandLine(c.line), c.words);
    }
}

TEST(WindowsConsole, CharactersCutByAFlushArriveWhole) {
    std::wstring shown;
    Utf16Writer writer([&](std::wstring_view text) { shown += text; });
    std::ostream out(&writer);
    // Written a byte at a time, this cuts every character beyond ASCII. The last one is four bytes
    // of UTF-8 and a surrogate pair in UTF-16, so the writer has to keep unfinished bytes across
    // flushes.
    const std::string text = "Gr\u00f6\u00dfe \u661f\u9645 \U0001F3AE.exe\n";
    // Each cut, flushed at once.
    for (std::size_t i = 0; i < text.size(); ++i) out << text[i] << std::flush;
    EXPECT_EQ(shown, L"Gr\u00f6\u00dfe \u661f\u9645 \U0001F3AE.exe\n");

    shown.clear();
    // FF cannot occur in UTF-8, so it must become one U+FFFD at once instead of being held back
    // for more bytes.
    out << "bad \xFF byte" << std::flush;
    EXPECT_EQ(shown, L"bad \uFFFD byte");
}

TEST(WindowsProgram, FolderIsTheModulesOwn) {
    // The argument names no useful folder, so finding the test program in the result shows that
    // the folder came from the module.
    const std::string folder = ProgramFolder("nowhere");
    EXPECT_TRUE(io::Exists(folder + "\\cli_tests.exe").value()) << folder;
}

struct Ran {
    // Starts as a failure, so a pipe or process that could not be created does not pass for
    // success.
    DWORD status = 1;
    std::string out;
};

// Runs a program with a wide command line, stdout captured.
Ran RunProgram(std::wstring line) {
    Ran r;
    // TRUE makes both pipe ends inheritable, as the child needs the write end. The read end is
    // then taken out again, so it stays with this process.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) return r;
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = write;
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may change the command line in place, so it gets the buffer of this
    // function's own copy.
    const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &si, &pi);
    ::CloseHandle(write);
    // The parent's write end is closed by now. While it stayed open, ReadFile would wait for ever
    // after the child had ended.
    if (started) {
        char buf[4096];
        // Reading comes before waiting: a child that fills the pipe blocks until someone reads,
        // and would never exit.
        for (DWORD n; ::ReadFile(read, buf, sizeof buf, &n, nullptr) && n > 0;)
            r.out.append(buf, n);
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        ::GetExitCodeProcess(pi.hProcess, &r.status);
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
    }
    ::CloseHandle(read);
    return r;
}

class WindowsProgramRun : public test::CliTest {};

TEST_F(WindowsProgramRun, NamesBeyondTheCodePageReachTheFileAndTheOutput) {
    const std::string exe =
        write("\u661f\u9645 \U0001F3AE.exe", PaddedToArchive(BuiltinGameExe(0)));
    const std::wstring program = wide::FromUtf8(CORVATEL_EXE).value();
    Ran r =
        RunProgram(L"\"" + program + L"\" --json info \"" + wide::FromUtf8(exe).value() + L"\"");
    ASSERT_EQ(r.status, 0u) << r.out;
    // Not a console: the output is UTF-8 bytes.
    auto json = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_EQ(json["file"], exe) << r.out;
    EXPECT_EQ(json["exeLength"], kGameArchiveAt);

    // The version table is looked for beside the program itself.
    r = RunProgram(L"\"" + program + L"\" table");
    ASSERT_EQ(r.status, 0u) << r.out;
    const std::string prefix = "Version table ";
    // The folder is what stands between the prefix and "ExeData.tbl: ". With "corvatel.exe" added
    // it must be the program that was run, compared as a file because the spelling may differ. The
    // assertion below protects the substr call from a missing part.
    const std::size_t end = r.out.find("ExeData.tbl: ");
    ASSERT_TRUE(r.out.starts_with(prefix) && end != std::string::npos) << r.out;
    EXPECT_TRUE(io::SameFile(r.out.substr(prefix.size(), end - prefix.size()) + "corvatel.exe",
                             CORVATEL_EXE))
        << r.out;
}

// "/?" asks for help as "--help" does; no Windows name holds a '?'.
TEST_F(WindowsProgramRun, SlashQuestionMarkIsHelp) {
    const std::wstring program = L"\"" + wide::FromUtf8(CORVATEL_EXE).value() + L"\"";
    for (const std::wstring& command : {std::wstring(), std::wstring(L" info")}) {
        SCOPED_TRACE(wide::ToUtf8(command));
        const Ran help = RunProgram(program + command + L" --help");
        const Ran asked = RunProgram(program + command + L" /?");
        ASSERT_EQ(help.status, 0u);
        EXPECT_EQ(asked.status, 0u);
        // Without this check, two equally empty outputs would pass the comparison below.
        EXPECT_NE(help.out.find("Exit status:"), std::string::npos) << help.out;
        EXPECT_EQ(asked.out, help.out);
    }
}

TEST_F(WindowsProgramRun, ExtractToStandardOutputGivesTheArchivesBytes) {
    // LF, CR LF and 1A, which text mode would change or stop at.
    std::string archive = ExeBuilder(0).archiveAt(0, 600).bytes();
    archive += B("\n\r\n\x1A\n\n\r\x1A");
    const std::string exe = write("game.exe", PaddedToArchive(BuiltinGameExe(0)) + archive);
    const std::wstring program = wide::FromUtf8(CORVATEL_EXE).value();
    // The "-" sends the archive to standard output, here a pipe. In text mode each LF would arrive
    // as CR LF and the comparison would fail.
    Ran r = RunProgram(L"\"" + program + L"\" extract \"" + wide::FromUtf8(exe).value() + L"\" -");
    ASSERT_EQ(r.status, 0u);
    EXPECT_SAME_BYTES(r.out, archive);
}

}  // namespace
}  // namespace corvatel::cli
