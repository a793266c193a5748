// The archive commands on real archives, made and read by StormLib's smpq.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"
#include "core/io/copy.h"
#include "core/io/file_io.h"
#include "mpq/tests/smpq.h"

namespace corvatel::cli {
namespace {

using corvatel::test::ExeBuilder;
using corvatel::test::Listed;
using corvatel::test::Quoted;
using corvatel::test::RandomBytes;
using corvatel::test::RunShell;
using corvatel::test::UserDataBytes;

// Builds real MPQ archives with smpq, joins them to made-up executables, and runs the commands on
// the result. A test writes source files, has makeArchive pack them, and then either imports the
// archive by command or appends its bytes itself. What the commands report is then compared with
// smpq's own listing of the same file, so the expected names and sizes do not come from the code
// under test. Where a command changes a file, the tests also compare its bytes with a string put
// together by hand. The terminal settings live in the fixture and last from one run to the next
// within a test.
class RealArchive : public test::CliTest {
protected:
    // The base set-up runs before dir_ is used. If smpq is missing, the fatal failure here makes
    // GoogleTest skip the test body, so no test goes on to use the empty smpq_ pointer.
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_TRUE(corvatel::test::HaveSmpq())
            << "smpq is not installed (scripts/setup.sh installs it)";
        smpq_ = std::make_unique<corvatel::test::Smpq>(dir_);
    }

    // An archive of format version 1 (header of 32 bytes, up to 4 GiB) with
    // the given files.
    std::string makeArchive(const std::string& name, const std::vector<std::string>& files,
                            const std::string& options = "") {
        // A function that returns a value cannot use ASSERT, so a failed build is recorded and the
        // empty string still goes back to the caller, which carries on. The options go to smpq
        // unchanged, for example "-M 2" or "-C none".
        std::string made = smpq_->make(name, files, options);
        EXPECT_FALSE(made.empty()) << "smpq could not make " << name;
        return made;
    }

    // An empty listing counts as a failure here. Tests that expect no archive to open must
    // therefore call smpq_->list directly.
    std::vector<Listed> list(const std::string& archive) {
        std::vector<Listed> files = smpq_->list(archive);
        EXPECT_FALSE(files.empty()) << archive << " does not open as an archive";
        return files;
    }

    // The files of `corvatel archive`, as smpq -l shows them: the folder
    // separator the archive stores ('\') shown as '/'.
    static std::vector<Listed> listed(const nlohmann::json& doc) {
        // The order of the document is kept, and vectors compare position by position, so
        // comparing the result with a listing from smpq checks the order of the files as well as
        // their names and sizes.
        std::vector<Listed> files;
        for (const auto& f : doc["files"]) {
            std::string name = f["name"].get<std::string>();
            std::replace(name.begin(), name.end(), '\\', '/');
            files.push_back({f["size"].get<std::uint64_t>(), name});
        }
        return files;
    }

    // Made anew for each test in SetUp. It works in the same folder that write and read use, so a
    // bare name such as maps.mpq means the same file to both.
    std::unique_ptr<corvatel::test::Smpq> smpq_;
};

TEST_F(RealArchive, ImportedArchiveIsReadInTheExecutable) {
    write("readme.txt", "the files of a map\n");
    write("units.dat", RandomBytes(300'000, 1));
    write("sound.wav", RandomBytes(70'000, 2));
    const std::string mpq = makeArchive("maps.mpq", {"readme.txt", "units.dat", "sound.wav"});
    const std::vector<Listed> files = list(mpq);
    ASSERT_EQ(files.size(), 3u);

    // 64 KiB is 128 blocks of 512 bytes, so an archive appended straight after it starts on a
    // 512-byte boundary, where the library looks for headers. The exeLength check below confirms
    // that nothing was put in between.
    const std::string head = ExeBuilder(std::size_t{64} << 10).bytes();
    const std::string exe = write("game.exe", head);
    auto o = run({"import", exe, mpq});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(list(exe), files);
    EXPECT_EQ(run({"--json", "info", exe}).json()["exeLength"], head.size());

    // A file taken out of the executable's archive is the file put in.
    std::filesystem::create_directory(path("out"));
    // Extraction runs inside the out folder because units.dat also exists one level up. Extracting
    // there would overwrite the very file that the result is compared with.
    ASSERT_EQ(RunShell("cd " + Quoted(path("out")) + " && smpq -e -q ../game.exe units.dat").status,
              0);
    EXPECT_EQ(read("out/units.dat"), read("units.dat"));

    // Extracted, the archive opens on its own and is the archive imported.
    ASSERT_EQ(run({"extract", exe, path("extracted.mpq")}).status, 0);
    EXPECT_EQ(list(path("extracted.mpq")), files);
    EXPECT_EQ(read("extracted.mpq"), read("maps.mpq"));
}

TEST_F(RealArchive, ArchiveListsWhatSmpqLists) {
    write("readme.txt", "the files of a map\n");
    write("units.dat", RandomBytes(100'000, 5));
    std::filesystem::create_directory(path("sound"));
    write("sound/zerg unit.wav", RandomBytes(20'000, 6));
    write("(notes).txt", "a name in brackets\n");
    const std::vector<std::string> files{"readme.txt", "units.dat", "sound/zerg unit.wav",
                                         "(notes).txt"};
    // head is the size of the executable in front of the archive, and so also the expected start
    // offset. 0 means that no executable is made and the command reads the archive file itself.
    // 1536 is three blocks of 512 bytes, a start much nearer the front than 64 KiB.
    struct Case {
        const char* name;
        std::string options;
        std::size_t head;
    } cases[] = {
        {"Compressed", "", std::size_t{64} << 10},
        {"Stored", "-C none", 1536},
        {"Encrypted", "-E", std::size_t{64} << 10},
        {"PlainArchiveFile", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mpq = makeArchive(std::string(c.name) + ".mpq", files, c.options);
        // Without a head, exe and mpq name the same file, so the checks below hold for both kinds
        // of input without a branch.
        std::string exe = mpq;
        if (c.head > 0) {
            exe = write("game.exe", ExeBuilder(c.head).bytes());
            ASSERT_EQ(run({"import", exe, mpq}).status, 0);
        }
        auto o = run({"--json", "archive", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        const auto doc = o.json();
        EXPECT_EQ(listed(doc), list(mpq));
        EXPECT_EQ(listed(doc), list(exe));
        EXPECT_EQ(doc["start"], c.head);
        EXPECT_EQ(doc["length"], std::filesystem::file_size(mpq));
        EXPECT_EQ(doc["declaredSize"], std::filesystem::file_size(mpq));
        // The header counts format versions from 0, so an archive of format version 1 gives 0
        // here. In the same way "-M 2" gives 1 and "-M 4" gives 3 in the tests below.
        EXPECT_EQ(doc["format"], 0);
        EXPECT_EQ(doc["complete"], true);
        for (const auto& f : doc["files"]) {
            // The two flags are independent: the files made with "-E" are encrypted and compressed
            // at once, and only "-C none" turns compression off.
            EXPECT_EQ(f["encrypted"], c.options == "-E");
            EXPECT_EQ(f["compressed"], c.options != "-C none");
        }

        // The text shows the same files, one line each in the same order.
        o = run({"archive", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        std::istringstream lines(o.out);
        std::string line;
        // Skips the summary and stops just after the column heading, so the next getline gives the
        // first file. If the heading never comes, the stream is used up and the ASSERT in the loop
        // below fails.
        while (std::getline(lines, line) && line.find("stored as") == std::string::npos) {}
        for (const auto& f : doc["files"]) {
            ASSERT_TRUE(std::getline(lines, line));
            std::istringstream fields(line);
            std::uint64_t size = 0, compressed = 0;
            fields >> size >> compressed;
            EXPECT_EQ(size, f["size"].get<std::uint64_t>());
            EXPECT_EQ(compressed, f["compressedSize"].get<std::uint64_t>());
            const std::string name = f["name"].get<std::string>();
            // The name is compared with the end of the line, since reading it as a field would
            // break "zerg unit.wav" at its space. The min keeps the start position within a line
            // shorter than the name, which then fails as a mismatch and does not throw.
            EXPECT_EQ(line.substr(line.size() - std::min(line.size(), name.size())), name);
        }
        // One more line after the last file would mean that the text lists something the JSON does
        // not.
        EXPECT_FALSE(std::getline(lines, line)) << line;
    }
}

// The names inside an archive come from a file: on a terminal their
// controls are shown escaped, into a pipe they are kept.
TEST_F(RealArchive, NamesWithControlsAreEscapedOnATerminal) {
    // 1B starts a terminal escape sequence, here the one that clears the screen, and 9B is a
    // control from the upper range. As a lone byte, 9B is not valid UTF-8.
    const std::string name = "clear\x1B[2J\x9B.txt";
    write(name, "x");
    const std::string mpq = makeArchive("controls.mpq", {name});
    for (bool onTerminal : {true, false}) {
        SCOPED_TRACE(onTerminal ? "terminal" : "pipe");
        outIsTerminal = onTerminal;
        const auto o = run({"archive", mpq});
        ASSERT_EQ(o.status, 0) << o.err;
        // On a terminal each control becomes four plain characters, such as \x1B. In a pipe 1B
        // stays one byte, while 9B comes out as the character U+009B, which UTF-8 writes as the
        // two bytes C2 9B.
        const std::string shown =
            onTerminal ? "clear\\x1B[2J\\x9B.txt\n" : "clear\x1B[2J\u009B.txt\n";
        EXPECT_NE(o.out.find(shown), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find('\x1B') == std::string::npos, onTerminal) << o.out;
    }
}

// Rounds the length up to a multiple of 512, so that an archive appended next starts where the
// library looks for one. 5096 bytes become (5096 + 511) / 512 * 512 = 5120, while a length that is
// already a multiple, or 0, stays as it is.
std::string PadTo512(std::string bytes) {
    bytes.resize((bytes.size() + 511) / 512 * 512, '\x90');
    return bytes;
}

TEST_F(RealArchive, ImportIsRefusedWhereTheGameWouldLoadAnotherArchive) {
    write("other.txt", "the older archive's file\n");
    const std::string later = makeArchive("later.mpq", {"other.txt"}, "-M 4");
    const std::string older = makeArchive("older.mpq", {"other.txt"});
    write("readme.txt", "the imported archive's file\n");
    const std::string mpq = makeArchive("maps.mpq", {"readme.txt"});
    const std::string head = ExeBuilder(4096).bytes();
    // In the second case the user-data block sits at 4096 and points 100 bytes on: its own 16
    // bytes plus 84 zeros lead to 4196. That is no multiple of 512, so a search in steps of 512
    // reaches this archive only through the block. Both files are padded so that a forced import
    // lands on a boundary.
    struct Case {
        const char* name;
        std::string exe;      // holds an archive the core does not count
        std::string archive;  // the one the game opens
        std::uint64_t gameAt;
        const char* named;
    } cases[] = {
        {"LaterFormat", PadTo512(head + read("later.mpq")), later, 4096,
         "the game would load the archive at offset 4096 (format version 3, header size 208), "
         "which the file already holds, and not the imported one; --force imports it all the "
         "same"},
        {"UserDataToAnArchiveOffTheGrid",
         PadTo512(head + UserDataBytes(100) + std::string(84, '\0') + read("older.mpq")), older,
         4196,
         "the game would load the archive at offset 4196 (format version 0, header size 32, "
         "pointed to by the user-data block at offset 4096)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("game.exe", c.exe);
        // Shows with the library itself that the older archive is the one opened, before the
        // command's claim about it is tested.
        EXPECT_EQ(list(exe), list(c.archive));
        auto o = run({"import", exe, mpq});
        EXPECT_EQ(o.status, 1);
        // Only a part of the message has to match: the text for the second case stops after the
        // offset, so the rest of the sentence is checked by the first case alone.
        EXPECT_NE(o.err.find(exe + ": the archive was not imported: " + c.named), std::string::npos)
            << o.err;
        EXPECT_EQ(o.out, "");
        // A refused import must not have written a single byte.
        EXPECT_SAME_BYTES(read("game.exe"), c.exe);
        EXPECT_EQ(run({"--json", "info", exe}).json()["gameArchiveAt"], c.gameAt);

        o = run({"import", "--force", exe, mpq});
        ASSERT_EQ(o.status, 0) << o.err;
        // Forcing appends the new archive and leaves the old one in place. The old one comes first
        // in the file, so the library goes on opening it, although the archive command now reports
        // the imported one.
        EXPECT_SAME_BYTES(read("game.exe"), c.exe + read("maps.mpq"));
        o = run({"--json", "archive", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.json()["start"], c.exe.size());
        EXPECT_EQ(listed(o.json()), list(mpq));
        // The game still opens the archive that was there.
        EXPECT_EQ(list(exe), list(c.archive));
    }
}

TEST_F(RealArchive, AFormat2ArchiveBeforeTheArchiveIsNamed) {
    write("first.txt", "the format 2 archive's file\n");
    const std::string v2 = makeArchive("v2.mpq", {"first.txt"}, "-M 2");
    write("second.txt", "the format 1 archive's file\n");
    const std::string v1 = makeArchive("v1.mpq", {"second.txt"});
    const std::string head = ExeBuilder(4096).bytes();
    // The padding puts the second archive on a 512-byte boundary. Without it the library's search
    // would pass over that archive even if the first were not there.
    const std::string padded = PadTo512(head + read("v2.mpq"));
    const std::string exe = write("game.exe", padded + read("v1.mpq"));
    ASSERT_EQ(list(exe), list(v2)) << "the library opens the format 2 archive";
    const std::string game = "the archive at offset 4096 (format version 1, header size 44)";

    auto o = run({"info", exe});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Archive:  from offset " + std::to_string(padded.size()) +
                         "\n          The game loads " + game + " first, not this one.\n"),
              std::string::npos)
        << o.out;
    o = run({"--json", "info", exe});
    // The length of the executable runs up to the format 1 archive, so the format 2 archive and
    // its padding count as part of the program. That is why remove below leaves both in the file.
    EXPECT_EQ(o.json()["exeLength"], padded.size());
    EXPECT_EQ(o.json()["gameArchiveAt"], 4096);

    o = run({"archive", exe});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Game:     loads " + game + " first, not this one\n"), std::string::npos)
        << o.out;
    o = run({"--json", "archive", exe});
    EXPECT_EQ(o.json()["gameArchiveAt"], 4096);
    EXPECT_EQ(listed(o.json()), list(v1));

    o = run({"remove", "--yes", exe});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("corvatel: warning: " + exe + ": the game loads " + game +
                         " first, not the archive at offset " + std::to_string(padded.size()) +
                         " that remove cuts off; that one stays in the file\n"),
              std::string::npos)
        << o.err;
    EXPECT_SAME_BYTES(read("game.exe"), padded);

    // A file whose only archive the game opens says nothing of it.
    const std::string plain = write("plain.exe", head + read("v1.mpq"));
    // The counterpart to the checks above: null in the JSON and no "Game:" line in the text when
    // there is no other archive to name.
    o = run({"--json", "info", plain});
    EXPECT_TRUE(o.json()["gameArchiveAt"].is_null());
    o = run({"archive", plain});
    EXPECT_EQ(o.out.find("Game:"), std::string::npos) << o.out;
}

TEST_F(RealArchive, AFullTemporaryFolderIsNamedForAnArchiveBeyondTheLibrarysSearch) {
    write("readme.txt", "the files of a map\n");
    const std::string mpq = makeArchive("maps.mpq", {"readme.txt"});
    // The library looks no further than 128 MiB: it reads a copy of the
    // archive. The executable's bytes are a hole.
    const std::uint64_t start = (std::uint64_t{128} << 20) + 4096;
    // Growing the two-byte file leaves a gap that reads as zeros, so no signature can turn up
    // before the archive at 134,221,824.
    write("far.exe", "MZ");
    std::filesystem::resize_file(path("far.exe"), start);
    {
        // The braces close the stream, which writes out its buffer before a command opens the
        // file.
        std::ofstream out(path("far.exe"), std::ios::binary | std::ios::app);
        out << read("maps.mpq");
    }
    std::filesystem::create_directory(path("tmp"));
    // The value is copied because setenv may make the pointer from getenv invalid. Afterwards the
    // pointer serves only to tell an unset variable from an empty one, so that each is put back as
    // it was.
    const char* was = std::getenv("TMPDIR");
    const std::string before = was ? was : "";
    ::setenv("TMPDIR", path("tmp").c_str(), 1);
    io::FaultInjector::reset();
    // ENOSPC is the error of a full disk. The reset before it clears what earlier runs counted,
    // and the reset after the run lets the next command write its copy normally.
    io::FaultInjector::failAt(io::Op::Write, 1, ENOSPC);
    auto o = run({"archive", path("far.exe")});
    io::FaultInjector::reset();
    // The second run still uses the test's temporary folder, and the variable is restored before
    // the first ASSERT, which could otherwise leave the test early and pass the changed folder on
    // to later tests. This local hides the method of the same name, hence this->listed below.
    auto listed = run({"--json", "archive", path("far.exe")});
    if (was)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(o.status, 1);
    // The size named is that of the archive alone, not of the file of over 128 MiB that holds it,
    // since only the archive is copied.
    EXPECT_EQ(o.err, "corvatel: " + path("tmp") +
                         ": the temporary folder cannot take the copy of the archive (" +
                         std::to_string(std::filesystem::file_size(mpq)) +
                         " bytes) that the archive library reads: " + std::strerror(ENOSPC) + "\n");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(this->listed(listed.json()), list(mpq));
    // Neither the run that failed nor the one that succeeded may leave its copy behind.
    EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
}

TEST_F(RealArchive, HeaderThatWouldCrashTheLibraryIsReportedAsUnreadable) {
    write("readme.txt", "the files of a map\n");
    const std::string mpq = makeArchive("maps.mpq", {"readme.txt"});
    // Each case changes one byte of the 32-byte header, at a position counted from the start of
    // the archive. Byte 14 is the low byte of the sector-size shift. Byte 31 is the high byte of
    // the block count, so FF there declares at least 4,278,190,080 entries.
    struct Case {
        const char* name;
        std::size_t at;
        char value;
        const char* reason;
    } cases[] = {
        {"SectorShift", 14, 23, "its sector-size shift is 23"},
        {"BlockCount", 31, '\xFF', "its block table of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, so the byte changed by the case before is not carried along.
        std::string archive = read("maps.mpq");
        archive[c.at] = c.value;
        const std::string exe = write("game.exe", ExeBuilder(4096).bytes() + archive);
        for (bool asJson : {false, true}) {
            SCOPED_TRACE(asJson);
            std::vector<std::string> args{"archive", exe};
            if (asJson) args.insert(args.begin(), "--json");
            auto o = run(args);
            EXPECT_EQ(o.status, 1);
            EXPECT_NE(o.err.find(": the archive cannot be read: " + std::string(c.reason)),
                      std::string::npos)
                << o.err;
            // A failed reading still gives what is known without the library: the start in the
            // JSON, with null for the files, and the header line in the text. The error goes to
            // the other stream, so the JSON can still be parsed.
            if (asJson) {
                EXPECT_TRUE(o.json()["files"].is_null());
                EXPECT_EQ(o.json()["start"], 4096);
            } else {
                EXPECT_NE(o.out.find("Header:   format version 0"), std::string::npos) << o.out;
            }
        }
    }
}

TEST_F(RealArchive, RemoveSaysWhatItCutsAndWhetherTheLibraryOpensAnArchiveThere) {
    write("readme.txt", "the files of a map\n");
    const std::string archive = read(makeArchive("maps.mpq", {"readme.txt"}));
    // A signature inside the program's own bytes comes before the archive.
    std::string program = ExeBuilder(4096).bytes();
    // Eight bytes replace eight, so the program stays 4096 bytes long. The explicit length is
    // needed because the text holds zero bytes, at the first of which a plain C string would end.
    // 1024 is a multiple of 512, so the signature lies where a search looks.
    program.replace(1024, 8, std::string("MPQ\x1A\x20\0\0\0", 8));
    // cutAt is where the first signature lies. In the second case that is 1024, so the cut takes
    // the last 3072 bytes of the program together with the archive.
    struct Case {
        const char* name;
        std::string program;
        std::uint64_t cutAt;
        bool libraryOpens;
    } cases[] = {
        {"AppendedArchive", ExeBuilder(4096).bytes(), 4096, true},
        {"StraySignatureInTheProgram", program, 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.program + archive;
        const std::string cut = "The file is cut at offset " + std::to_string(c.cutAt) + ": the " +
                                std::to_string(bytes.size() - c.cutAt) +
                                " bytes from there to its end are removed.";
        // The line after it, when the library cannot open an archive there.
        const std::string cannot = cut + (c.libraryOpens ? "" : "\n");
        // These words serve as the mark of the extra notice. They may appear only when the library
        // cannot open an archive at the cut.
        const auto saysLibrary = [](const std::string& text) {
            return text.find("archive library") != std::string::npos;
        };

        const std::string exe = write("game.exe", bytes);
        // Questions pile up in the terminal over a test, so it is emptied for each case. Otherwise
        // the second case would find two questions where exactly one is expected.
        terminal = {};
        terminal.isInteractive = true;
        terminal.answers = {"n"};
        EXPECT_EQ(run({"remove", exe}).status, 1);
        ASSERT_EQ(terminal.questions.size(), 1u);
        EXPECT_NE(terminal.questions[0].find("this file?\n" + cut), std::string::npos)
            << terminal.questions[0];
        const std::string asked = terminal.questions[0];
        ASSERT_NE(asked.find(cannot), std::string::npos) << asked;
        // Only the text from the cut sentence on is searched, so the words before it cannot decide
        // the result. The ASSERT above makes sure that find has a position to give.
        EXPECT_EQ(saysLibrary(asked.substr(asked.find(cannot))), !c.libraryOpens) << asked;

        auto o = run({"remove", "--yes", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read("game.exe"), bytes.substr(0, c.cutAt));
        std::string said = "corvatel: " + exe;
        said += ": ";
        said += cut;
        said += '\n';
        // Fatal on purpose: if the output were shorter than the expected opening, the substr calls
        // below would throw.
        ASSERT_EQ(o.err.substr(0, said.size()), said);
        EXPECT_EQ(o.err.substr(said.size()).starts_with("corvatel: " + exe + ": The archive "),
                  !c.libraryOpens)
            << o.err;
        EXPECT_EQ(saysLibrary(o.err.substr(said.size())), !c.libraryOpens) << o.err;

        // The run before has already cut the file, so it is written again for the JSON form.
        write("game.exe", bytes);
        o = run({"--json", "remove", "--yes", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.json()["exeLength"], c.cutAt);
        EXPECT_EQ(o.json()["archiveLength"], bytes.size() - c.cutAt);
        EXPECT_EQ(o.json()["libraryError"].is_null(), c.libraryOpens) << o.out;
    }
}

TEST_F(RealArchive, ImportWarnsWhenTheLibraryCannotOpenTheSource) {
    write("readme.txt", "the files of a map\n");
    const std::string archive = read(makeArchive("maps.mpq", {"readme.txt"}));
    // Puts 7FFFFFF0, low byte first, over one four-byte field of a copy of the archive. That is a
    // position of 2,147,483,632 in an archive of far fewer bytes. The length and all other bytes
    // stay the same.
    const auto outside = [&](std::size_t at) {
        std::string a = archive;
        a.replace(at, 4, std::string("\xF0\xFF\xFF\x7F", 4));  // far past the archive's end
        return a;
    };
    // Bytes 16 and 20 of the header hold the positions of the hash table and the block table. The
    // last source is only eight bytes long, a signature and a header size with nothing after them.
    struct Case {
        const char* name;
        std::string source;
        bool warned;
    } cases[] = {
        {"Sound", archive, false},
        {"HashTableOutside", outside(16), true},
        {"BlockTableOutside", outside(20), true},
        {"SignatureOnly", std::string("MPQ\x1A\x20\0\0\0", 8), true},
    };
    const std::string head = ExeBuilder(4096).bytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = write("source.mpq", c.source);
        const std::string exe = write("game.exe", head);
        auto o = run({"import", exe, source});
        // A source that the library cannot open brings a warning, not a refusal: the status is 0,
        // its bytes are appended unchanged, and the success line is still printed.
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read("game.exe"), head + c.source);
        EXPECT_NE(o.out.find("\" successfully.\n"), std::string::npos) << o.out;
        const std::string warning =
            "corvatel: warning: " + source + ": the archive library cannot open the archive: ";
        EXPECT_EQ(o.err.find(warning) != std::string::npos, c.warned) << o.err;
        if (c.warned) {
            EXPECT_NE(o.err.find("(StormLib error "), std::string::npos) << o.err;
            EXPECT_NE(o.err.find("; the archive is imported as it is\n"), std::string::npos)
                << o.err;
        }
    }
}

TEST_F(RealArchive, ListingSaysWhatItsSizeLocalesAndNamesAre) {
    write("readme.txt", "the files of a map\n");
    const std::string mpq = makeArchive("maps.mpq", {"readme.txt"});
    // Adds the same file a second time under locale 1031. This has to come before the archive is
    // read below, because the cases further down are built from those bytes and that size.
    ASSERT_EQ(smpq_->run("-a -q -O 1031 maps.mpq readme.txt").status, 0);
    const std::string archive = read("maps.mpq");
    const std::string declared = std::to_string(archive.size());

    // The same name under two locales: two entries, each with its locale.
    auto o = run({"--json", "archive", mpq});
    ASSERT_EQ(o.status, 0) << o.err;
    // Exactly the two locale entries are listed. The listfile is reported by its own flag and does
    // not raise the count.
    ASSERT_EQ(o.json()["files"].size(), 2u);
    EXPECT_EQ(o.json()["files"][0]["locale"], 0);
    EXPECT_EQ(o.json()["files"][1]["locale"], 1031);
    EXPECT_EQ(o.json()["listfile"], true);
    o = run({"archive", mpq});
    EXPECT_NE(o.out.find("Files:    2\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("  stored as             locale  name\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("  compressed            1031    readme.txt\n"), std::string::npos)
        << o.out;

    // Bytes 8 to 11 of the header hold the declared size, and each crafted archive replaces just
    // those four. The bytes 40 00 00 00 read as 64, which is before the end of the tables. In the
    // untouched archive the tables end with the file, so the message gives its full size as their
    // end.
    struct Case {
        const char* name;
        std::string archive;
        bool complete;
        std::string said;  // after "declared size "
    } cases[] = {
        {"Whole", archive, true, declared + " (complete)"},
        {"Zero", archive.substr(0, 8) + std::string(4, '\0') + archive.substr(12), false,
         "0 (none: the header declares no size)"},
        {"EndsBeforeTheTables",
         archive.substr(0, 8) + std::string("\x40\0\0\0", 4) + archive.substr(12), false,
         "64 (ends before the archive's tables, which end at byte " + declared + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write("crafted.mpq", c.archive);
        o = run({"--json", "archive", file});
        // A wrong declared size is only reported: the archive still opens and the command
        // succeeds.
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.json()["complete"], c.complete);
        o = run({"archive", file});
        EXPECT_NE(o.out.find(", declared size " + c.said + "\n"), std::string::npos) << o.out;
    }

    // Without a listfile the names are the library's placeholders.
    const std::string bare = smpq_->makeWithoutListfile("bare.mpq", {"readme.txt"});
    ASSERT_FALSE(bare.empty());
    o = run({"--json", "archive", bare});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["listfile"], false);
    o = run({"archive", bare});
    EXPECT_NE(o.out.find(
                  "Files:    1 (no listfile: the names are the archive library's placeholders)\n"),
              std::string::npos)
        << o.out;
}

TEST_F(RealArchive, AnArchiveBeyondTheLibrarysSearchIsSaidToBeSo) {
    write("readme.txt", "the files of a map\n");
    const std::string archive = read(makeArchive("maps.mpq", {"readme.txt"}));
    constexpr std::uint64_t kMiB128 = std::uint64_t{128} << 20;
    // The two starts are neighbours in a search by steps of 512: 134,217,216 is the last offset
    // tried, and 134,217,728, exactly 128 MiB, is already outside.
    struct Case {
        const char* name;
        std::uint64_t start;
        bool beyond;
    } cases[] = {
        {"LastOffsetSearched", kMiB128 - 512, false},
        {"FirstOffsetNotSearched", kMiB128, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The program's bytes are a hole, so the file takes little room.
        const std::string exe = write("game.exe", "MZ");
        std::filesystem::resize_file(exe, c.start);
        {
            std::ofstream out(exe, std::ios::binary | std::ios::app);
            out << archive;
        }
        const std::string line = "          The archive starts " + std::to_string(c.start) +
                                 " bytes into the file, past the first 128 MiB, where the archive "
                                 "library's own search stops: a loader that uses that search will "
                                 "not find this archive.\n";
        for (const char* command : {"info", "archive"}) {
            SCOPED_TRACE(command);
            auto o = run({command, exe});
            // Lying beyond the search is a remark and not an error, so both commands still succeed
            // and still name the right offset.
            EXPECT_EQ(o.status, 0) << o.err;
            const std::string at = "Archive:  from offset " + std::to_string(c.start);
            ASSERT_NE(o.out.find(at), std::string::npos) << o.out;
            EXPECT_EQ(o.out.find(line) != std::string::npos, c.beyond) << o.out;
        }
        // The library's own search confirms the limit that the message states: it finds nothing in
        // just the case where the remark is printed.
        EXPECT_EQ(smpq_->list(exe).empty(), c.beyond);
    }
}

TEST_F(RealArchive, AUserDataHeaderInFrontBelongsToTheArchive) {
    write("readme.txt", "the files of a map\n");
    const std::string mpq = makeArchive("maps.mpq", {"readme.txt"});
    const std::string archive = read("maps.mpq");
    // "MPQ" 1B, 200 bytes of user data, the archive header 512 bytes on.
    std::string userData = UserDataBytes(512, 200);
    userData += std::string(200, 'u');
    userData.resize(512, '\0');
    // With 0 there is no program, and the file begins with the user data. With 4096 the same bytes
    // follow an executable.
    for (std::size_t head : {std::size_t{0}, std::size_t{4096}}) {
        SCOPED_TRACE(head);
        const std::string program = ExeBuilder(head).bytes();
        std::string whole = program;
        whole += userData;
        whole += archive;
        const std::string exe = write("game.exe", whole);
        EXPECT_EQ(smpq_->list(exe), list(mpq)) << "the library does not follow the header";

        auto o = run({"--json", "archive", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        auto doc = o.json();
        EXPECT_EQ(doc["start"], head);
        // The archive is counted from its user data, so start and length take in those 512 bytes.
        // The declared size counts from the archive header alone, and the archive is complete all
        // the same.
        EXPECT_EQ(doc["length"], userData.size() + archive.size());
        EXPECT_EQ(doc["userData"]["offset"], head);
        EXPECT_EQ(doc["userData"]["size"], 200);
        // Given as an offset in the whole file, not from the user data: 4096 + 512 = 4608 in the
        // second round.
        EXPECT_EQ(doc["userData"]["headerOffset"], head + 512);
        EXPECT_EQ(doc["headerSize"], 32);
        EXPECT_EQ(doc["declaredSize"], archive.size());
        EXPECT_EQ(doc["complete"], true);
        EXPECT_EQ(listed(doc), list(mpq));
        // The game opens this archive, through its user data: no other one.
        EXPECT_TRUE(doc["gameArchiveAt"].is_null()) << doc;
        EXPECT_TRUE(run({"--json", "info", exe}).json()["gameArchiveAt"].is_null());
        o = run({"archive", exe});
        EXPECT_NE(o.out.find("User data: a header of its own at offset " + std::to_string(head) +
                             ", 200 bytes of user data, the archive header at offset " +
                             std::to_string(head + 512) + "\n"),
                  std::string::npos)
            << o.out;
        // Without a program in front there is nothing to part the archive from, so the round trip
        // is left to the second round.
        if (head == 0) continue;

        ASSERT_EQ(run({"extract", exe, path("out.mpq")}).status, 0);
        EXPECT_EQ(read("out.mpq"), userData + archive);
        o = run({"remove", "--yes", exe});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read("game.exe"), program);
        // The whole output is compared, so a second line saying that the library cannot open the
        // archive would fail the test. The library does open it, by way of the user data.
        EXPECT_EQ(o.err, "corvatel: " + exe + ": The file is cut at offset 4096: the " +
                             std::to_string(userData.size() + archive.size()) +
                             " bytes from there to its end are removed.\n");
        // Imported again, the user data comes with the archive.
        o = run({"import", exe, path("out.mpq")});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(read("game.exe"), whole);
    }
}

TEST_F(RealArchive, ExtractRemoveImportGivesBackTheFile) {
    write("a.txt", "alpha");
    // Random bytes hardly compress, and three bytes more than one copy chunk make the copy deal
    // with a short remainder.
    write("b.bin", RandomBytes(CopyChunk + 3, 3));
    const std::string mpq = makeArchive("first.mpq", {"a.txt", "b.bin"});
    const std::string exe = write("game.exe", ExeBuilder(std::size_t{8} << 10).bytes());
    ASSERT_EQ(run({"import", exe, mpq}).status, 0);
    const std::string before = read("game.exe");

    ASSERT_EQ(run({"extract", exe, path("taken.mpq")}).status, 0);
    ASSERT_EQ(run({"remove", "--yes", exe}).status, 0);
    // Shows that remove really took the archive out, so the import that follows has to bring it
    // back for the files to match.
    EXPECT_TRUE(smpq_->list(exe).empty()) << "the executable still holds an archive";
    ASSERT_EQ(run({"import", exe, path("taken.mpq")}).status, 0);
    EXPECT_EQ(read("game.exe"), before);
    EXPECT_EQ(list(exe), list(mpq));
}

TEST_F(RealArchive, LargeUncompressedArchiveIsCopiedByteForByte) {
    // Stored without compression, the archive is larger than 16 MiB.
    write("big.bin", RandomBytes(17 * CopyChunk + 999, 4));
    const std::string mpq = makeArchive("big.mpq", {"big.bin"}, "-C none");
    // Guards the purpose of the test: if the archive came out smaller, the copy would no longer
    // run through more than 16 chunks. The extra 999 bytes in the source keep its size off a whole
    // number of chunks.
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
