/*
 * Runs the set and save-as commands on executables built in memory and compares the files left on
 * disk, byte for byte, with freshly built ones. A test writes its inputs into the test folder,
 * passes arguments to run(), checks the exit status and the text or JSON, then reads the files
 * back. Status 1 is a request that the file or the system refuses, status 2 a command line that is
 * wrong in itself. For set the file is its own target, while save-as reads one file and writes
 * another, so the successful saves also check the source.
 */
#include <cerrno>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"
#include "core/io/file_io.h"

namespace corvatel::cli {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinEditorExe;
using corvatel::test::BuiltinGameExe;
using corvatel::test::Entry;
using corvatel::test::ExeBuilder;
using corvatel::test::TableBytes;

class SaveCommands : public test::CliTest {};

TEST_F(SaveCommands, SetReplacesTheNamedFieldsOnly) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    // The argument is UTF-8, where U+00E9 takes two bytes, but the file must hold the single byte
    // E9. The three names without an option keep their text.
    auto o = run({"set", game, "--mpq1", "\\\u00e9t\u00e9.mpq", "--editor", "Ed.exe"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_SAME_BYTES(read("StarCraft.exe"),
                      BuiltinGameExe(0, {"\\\xE9t\xE9.mpq", "\\Broodat.mpq", "\\Stardat.mpq",
                                         "\\Install.exe", "Ed.exe"}));

    const std::string editor = write("StarEdit.exe", BuiltinEditorExe(1));
    // The longest scenario name that fits: the refusals below show 25 bytes failing.
    const std::string chk(24, 'c');
    // An empty value still counts as given: it blanks the third MPQ name instead of leaving it
    // alone.
    o = run({"--json", "set", editor, "--chk", chk, "--mpq3", ""});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["fields"][3]["text"], chk);
    EXPECT_SAME_BYTES(read("StarEdit.exe"),
                      BuiltinEditorExe(1, {"\\patch_rt.mpq", "\\Broodat.mpq", "", chk}));
}

// Each refusal leaves the file exactly as it was.
TEST_F(SaveCommands, SetRefusesWhatItCannotWrite) {
    // The six strings after the label are positions: name, first to third MPQ, installer, editor.
    // The "0" for the second MPQ means a place not known, while the entry for the third means that
    // there is no such field, and the two give different messages below.
    std::vector<std::string> strings =
        Entry("Starcraft v1.16", {"50", "1000", "0", B("\0"), "1100", "1200"});
    write("app/ExeData.tbl", TableBytes(strings));
    ExeBuilder plain(4000);
    // Text at 50 and 1000 agrees with the table entry above, which is how this file gets
    // recognised.
    plain.put(50, "Starcraft").field(1000, 16, "x.mpq");
    const std::string game = write("game.exe", BuiltinGameExe(1));
    const std::string editor = write("editor.exe", BuiltinEditorExe(0));
    const std::string table = write("plain.exe", plain.bytes());
    const std::string unknown = write("other.exe", ExeBuilder(3000).bytes());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"unrecognised", {"set", unknown, "--mpq1", "a"}, "unrecognised file"},
        {"install on an editor", {"set", editor, "--install", "a"}, "no installer name field"},
        {"editor name on an editor", {"set", editor, "--editor", "a"}, "no editor name field"},
        {"chk on a game", {"set", game, "--chk", "a"}, "no scenario file name field"},
        {"third MPQ of a plain game", {"set", table, "--mpq3", "a"}, "no third MPQ field"},
        {"position 0", {"set", table, "--mpq1", "a", "--mpq2", "b"}, "not known"},
        {"too long", {"set", game, "--mpq1", "a", "--install", std::string(17, 'i')}, "17 bytes"},
        {"too long in bytes",
         {"set", editor, "--chk", std::string(24, 'c') + "\u00e9"},
         "25 bytes"},
    };
    // Two cases pair a writable --mpq1 with a name that must be refused. Were the fields written
    // one by one, the first would already have changed the file. Length counts stored bytes: 24
    // letters and U+00E9 are 26 bytes of UTF-8 but 25 in the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = run(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_SAME_BYTES(read("game.exe"), BuiltinGameExe(1));
        EXPECT_SAME_BYTES(read("editor.exe"), BuiltinEditorExe(0));
        EXPECT_SAME_BYTES(read("plain.exe"), plain.bytes());
        EXPECT_SAME_BYTES(read("other.exe"), ExeBuilder(3000).bytes());
    }
    // Naming no field at all is an error of usage, hence 2 and not 1.
    EXPECT_EQ(run({"set", game}).status, 2);
}

class SaveAsCommand : public test::CliTest {
protected:
    void SetUp() override {
        test::CliTest::SetUp();
        // The archive starts at offset 1,000,448, so the first 1,000,448 bytes are what a save
        // without it must give.
        withArchive = ExeBuilder(0).put(1, BuiltinGameExe(0)).archiveAt(1'000'448, 3000).bytes();
        source = write("old.exe", withArchive);
    }
    std::string withArchive, source;
};

TEST_F(SaveAsCommand, AnArchiveNeedsAnAnswer) {
    auto o = run({"save-as", source, path("new.exe")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("--with-archive or --without-archive"), std::string::npos) << o.err;
    // The refusal leaves neither new.exe nor a temporary file.
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "old.exe"}));

    EXPECT_EQ(run({"save-as", source, path("new.exe"), "--with-archive", "--without-archive"})
                  .status,
              2);
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "old.exe"}));

    // The same file needs no answer: it is a save.
    EXPECT_EQ(run({"save-as", source, source}).status, 0);
    EXPECT_SAME_BYTES(read("old.exe"), withArchive);
}

TEST_F(SaveAsCommand, WithAndWithoutTheArchive) {
    auto o = run({"--json", "save-as", source, path("with.exe"), "--with-archive"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["hasArchive"], true);
    EXPECT_SAME_BYTES(read("with.exe"), withArchive);

    o = run({"--json", "save-as", source, path("without.exe"), "--without-archive"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["hasArchive"], false);
    EXPECT_EQ(o.json()["file"], path("without.exe"));
    EXPECT_SAME_BYTES(read("without.exe"), withArchive.substr(0, 1'000'448));
    EXPECT_SAME_BYTES(read("old.exe"), withArchive);

    // A file without an archive is copied without an answer.
    o = run({"save-as", path("without.exe"), path("copy.exe")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_SAME_BYTES(read("copy.exe"), read("without.exe"));
}

// What the line says is what was written: onto the file itself the save
// keeps the archive whatever was asked, and says so.
TEST_F(SaveAsCommand, TheLineSaysWhetherTheArchiveWasKept) {
    const std::string same = ", which is the same file; its archive stays";
    struct Case {
        const char* name;
        const char* target;  // in the folder; "app/../old.exe" spells the source otherwise
        std::vector<std::string> flags;
        std::string says;  // after "as TARGET"
        std::string result;
    } cases[] = {
        {"SameText", "old.exe", {}, same, withArchive},
        {"SameTextWithout", "old.exe", {"--without-archive"}, same, withArchive},
        {"SameFileWithout", "app/../old.exe", {"--without-archive"}, same, withArchive},
        {"CopyWith", "with.exe", {"--with-archive"}, " with its archive", withArchive},
        {"CopyWithout", "without.exe", {"--without-archive"}, "", withArchive.substr(0, 1'000'448)},
    };
    // Each case reads old.exe, so it also relies on the earlier ones having left the archive in
    // place. SameFileWithout shows that the file decides and not its spelling, while the printed
    // target stays as typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path(c.target);
        std::vector<std::string> args{"save-as", source, target};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const auto o = run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "Saved " + source + " as " + target + c.says + "\n");
        EXPECT_SAME_BYTES(read(c.target), c.result);
        EXPECT_SAME_BYTES(read("old.exe"), withArchive);
    }
}

TEST_F(SaveAsCommand, FailuresNameTheFileAndKeepIt) {
    write("new.exe", "older");
    // Opens: the old file by the open, again by the copy, then the new one.
    io::FaultInjector::failAt(io::Op::Open, 3, EACCES);
    auto o = run({"save-as", source, path("new.exe"), "--without-archive"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(path("new.exe") + ": Cannot write to file."), std::string::npos) << o.err;
    EXPECT_SAME_BYTES(read("new.exe"), "older");

    // The first write fails as on a full disk. The older target must survive, and the listing must
    // show no partial file beside it.
    io::FaultInjector::failAt(io::Op::Write, 1, ENOSPC);
    o = run({"save-as", source, path("new.exe"), "--with-archive"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("Disk full."), std::string::npos) << o.err;
    EXPECT_SAME_BYTES(read("new.exe"), "older");
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe", "old.exe"}));

    o = run({"save-as", source, path("no such folder/new.exe"), "--with-archive"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(path("no such folder/new.exe")), std::string::npos) << o.err;
}

}  // namespace
}  // namespace corvatel::cli
