#include "core/edit/save.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/edit/name_editor.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::B;
using test::BuiltinEditorExe;
using test::BuiltinGameExe;
using test::Entry;
using test::ExeBuilder;

class SaveTest : public test::TempDir {
protected:
    void SetUp() override {
        test::TempDir::SetUp();
        std::filesystem::create_directories(dir_ / "app");
    }
    void start(const std::vector<std::vector<std::string>>& entries = {}) {
        if (!entries.empty()) {
            std::vector<std::string> strings;
            for (const auto& e : entries) strings.insert(strings.end(), e.begin(), e.end());
            write("app/ExeData.tbl", test::TableBytes(strings));
        }
        Startup(session, path("app"), "");
    }
    void open(const std::string& file) { ASSERT_TRUE(OpenFile(session, file).ok()); }
    // The texts typed into the five boxes, as the window hands them over.
    void type(const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) session.exe.view.boxes[i].text = texts[i];
    }
    Session session;
};

const std::vector<std::string> kNew{"\\a.mpq", "\\bb.mpq", "\\ccc.mpq", "inst\xE9.exe", "ed.exe"};
const std::vector<std::string> kNewEditor{"\\a.mpq", "\\bb.mpq", "\\ccc.mpq",
                                          "maps\\some long name.chk"};

// A built-in file saved with new texts is the file built with those texts:
// every field of its column rewritten, nothing else touched.
TEST_F(SaveTest, BuiltinVersionsWriteTheirColumnOnly) {
    start();
    struct Case {
        const char* name;
        std::string before, after;
        std::vector<std::string> texts;
    } cases[] = {
        {"Starcraft (BW) v1.04", BuiltinGameExe(0), BuiltinGameExe(0, kNew), kNew},
        {"Starcraft (BW) v1.05", BuiltinGameExe(1), BuiltinGameExe(1, kNew), kNew},
        {"StarEdit (BW) v1.04", BuiltinEditorExe(0), BuiltinEditorExe(0, kNewEditor), kNewEditor},
        {"StarEdit (BW) v1.05", BuiltinEditorExe(1), BuiltinEditorExe(1, kNewEditor), kNewEditor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write("x.exe", c.before);
        open(file);
        ASSERT_EQ(session.exe.view.versionCaption, c.name);
        type(c.texts);
        ASSERT_TRUE(Save(session).ok());
        EXPECT_SAME_BYTES(read("x.exe"), c.after);
    }
}

TEST_F(SaveTest, EveryBuiltinWordInPlaceIsWritten) {
    start();
    const auto p = InitBuiltinPositions();
    // Both game columns' words: opened as v1.04, saved into both columns.
    ExeBuilder both(1'000'000);
    both.put(p.StarcraftIdPos[0], "Starcraft").put(p.StarcraftIdPos[1], "Starcraft");
    write("x.exe", both.bytes());
    open(path("x.exe"));
    type(kNew);
    ASSERT_TRUE(Save(session).ok());
    ExeBuilder expected = both;
    for (std::size_t c = 0; c < 2; ++c)
        expected.field(p.StarcraftMpq1Pos[c], 16, kNew[0])
            .field(p.StarcraftMpq2Pos[c], 16, kNew[1])
            .field(p.StarcraftMpq3Pos[c], 16, kNew[2])
            .field(p.StarcraftInstallPos[c], 16, kNew[3])
            .field(p.StarcraftEditorPos[c], 16, kNew[4]);
    EXPECT_SAME_BYTES(read("x.exe"), expected.bytes());
}

// Table entries: each kind writes the fields it has at slots 2 to 6, a slot
// holding "0" is never written, and the hidden boxes keep out of the file
// whatever text they still hold.
TEST_F(SaveTest, VersionTableKindsWriteTheirFields) {
    struct Case {
        const char* label;
        const char* word;
        std::vector<int> boxes;  // the boxes written
        int width4;
    } cases[] = {
        {"Starcraft (BW) v1.07", "Starcraft", {0, 1, 2, 3, 4}, 16},
        {"Starcraft v1.00", "Starcraft", {0, 1, 3, 4}, 16},
        {"StarEdit (BW) v1.07", "StarEdit", {0, 1, 2, 3}, 24},
        {"StarEdit v1.00", "StarEdit", {0, 1, 3}, 24},
    };
    const FilePos slots[] = {1001, 1101, 1201, 1301, 1401};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Session fresh;
        session = fresh;
        start({Entry(c.label, {"11", "1001", "1101", "1201", "1301", "1401"})});
        ExeBuilder exe(2000);
        exe.put(11, c.word);
        write("t.exe", exe.bytes());
        open(path("t.exe"));
        ASSERT_EQ(session.exe.VersionIndex, 0);
        // Texts left in every box, the hidden ones included.
        type({"one", "two", "three", "four", "five"});
        ASSERT_TRUE(Save(session).ok());
        ExeBuilder expected = exe;
        for (int box : c.boxes)
            expected.field(slots[box], box == 3 ? c.width4 : 16,
                           session.exe.view.boxes[static_cast<std::size_t>(box)].text);
        EXPECT_SAME_BYTES(read("t.exe"), expected.bytes());
    }
}

TEST_F(SaveTest, FieldAtPositionZeroIsShownButNeverWritten) {
    start({Entry("Starcraft v1.16", {"50", "1000", "0", B("\0"), "0", "0"})});
    ExeBuilder exe(4000);
    exe.put(50, "Starcraft").field(1000, 16, "x.mpq");
    write("t.exe", exe.bytes());
    open(path("t.exe"));
    type({"y.mpq", "not written", "", "nor this", "nor that"});
    ASSERT_TRUE(Save(session).ok());
    EXPECT_SAME_BYTES(read("t.exe"), ExeBuilder(exe).field(1000, 16, "y.mpq").bytes());
}

// A field whose bytes would lie past the end of the file is treated like
// position 0: shown empty and never written, so no save grows the file.
TEST_F(SaveTest, FieldPastTheEndIsShownEmptyAndNeverWritten) {
    // The installer name at 4081 ends on the last byte of 4096 bytes and runs
    // one byte past the end of 4095; the other fields lie past both ends.
    start({Entry("Starcraft v1.16", {"50", "2000000000", "4097", B("\0"), "4081", "4113"})});
    for (const std::size_t length : {std::size_t{4096}, std::size_t{4095}}) {
        SCOPED_TRACE(length);
        const bool inside = length == 4096;
        ExeBuilder exe(length);
        exe.put(50, "Starcraft");
        if (inside)
            exe.field(4081, 16, "last.exe");
        else
            exe.put(4081, "last.exe");
        write("t.exe", exe.bytes());
        open(path("t.exe"));
        const auto& boxes = session.exe.view.boxes;
        EXPECT_EQ(boxes[0].pos, 0);
        EXPECT_EQ(boxes[1].pos, 0);
        EXPECT_EQ(boxes[3].pos, inside ? 4081 : 0);
        EXPECT_EQ(boxes[4].pos, 0);
        EXPECT_EQ(boxes[0].text, "");
        EXPECT_EQ(boxes[3].text, inside ? "last.exe" : "");
        type({"a.mpq", "b.mpq", "", "new.exe", "ed.exe"});
        ASSERT_TRUE(Save(session).ok());
        EXPECT_SAME_BYTES(read("t.exe"), inside ? ExeBuilder(exe).field(4081, 16, "new.exe").bytes()
                                                : exe.bytes());
    }
}

TEST(FieldInFile, AllOfItsBytesMustLieInsideTheFile) {
    struct Case {
        FilePos pos;
        int width;
        std::uint64_t length;
        bool inside;
    } cases[] = {
        {1, 16, 16, true},
        {1, 16, 15, false},
        {4081, 16, 4096, true},
        {4082, 16, 4096, false},
        {0, 16, 4096, false},
        {-5, 16, 4096, false},
        {2'000'000'000, 16, 4096, false},
        {2'147'483'647, 24, 4'294'967'296, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldInFile(c.pos, c.width, c.length), c.inside) << c.pos << " " << c.length;
}

TEST_F(SaveTest, FoundNamesAreWrittenExactlyFreeSlotsNever) {
    start();
    const std::string bytes = ExeBuilder(3000).bytes();
    write("u.exe", bytes);
    open(path("u.exe"));
    ASSERT_EQ(session.exe.view.versionCaption, "unknown exe file");
    type(kNew);  // hidden boxes of an unrecognised file: never written
    session.exe.FoundNames = {B("abc\0\0"), "zz"};
    session.exe.FoundOffsets = {101, 2001};
    ASSERT_TRUE(Save(session).ok());
    EXPECT_SAME_BYTES(read("u.exe"),
                      ExeBuilder(3000).put(101, B("abc\0\0")).put(2001, "zz").bytes());

    session.exe.ResetFoundNames();
    session.exe.FoundNames[0] = "free";  // offset 0: a free slot
    ASSERT_TRUE(Save(session).ok());
    EXPECT_SAME_BYTES(read("u.exe").substr(0, 8), bytes.substr(0, 8));
}

// A found name never grows the file: one that does not lie wholly inside it
// is passed over, the others are written.
TEST_F(SaveTest, FoundNamesPastTheEndAreNeverWritten) {
    start();
    const std::string bytes = ExeBuilder(3000).bytes();
    write("u.exe", bytes);
    open(path("u.exe"));
    session.exe.FoundNames = {"ends on the last byte", "runs one byte past", "past the end"};
    session.exe.FoundOffsets = {3000 - 20, 3000 - 16, 4001};
    ASSERT_TRUE(Save(session).ok());
    EXPECT_SAME_BYTES(read("u.exe"), ExeBuilder(3000).put(2980, "ends on the last byte").bytes());
}

// Text1's field and a found name inside it: the one edited last is what the
// file holds, and the boxes read back show it.
TEST_F(SaveTest, TheLastEditOfAFieldAndAnOverlappingNameIsWritten) {
    start();
    const FilePos mpq1 = session.builtin.StarcraftMpq1Pos[1];
    struct Case {
        const char* name;
        std::uint64_t typed, renamed;  // when each was edited; 0: not
        std::string text1;             // the field afterwards
    } cases[] = {
        {"NeitherFieldFirst", 0, 0, "\\mine.mpq"},     {"TypedAfterTheRename", 2, 1, "\\typed.mpq"},
        {"RenamedAfterTheTyping", 1, 2, "\\mine.mpq"}, {"TypedOnly", 1, 0, "\\typed.mpq"},
        {"RenamedOnly", 0, 1, "\\mine.mpq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("x.exe", BuiltinGameExe(1));
        open(path("x.exe"));
        type({"\\typed.mpq"});
        session.exe.view.boxes[0].edited = c.typed;
        StoreFound(session.exe, B("mine.mpq\0\0\0\0"), mpq1 + 1);
        session.exe.foundEdited[0] = c.renamed;
        ASSERT_TRUE(Save(session).ok());
        EXPECT_SAME_BYTES(read("x.exe"), BuiltinGameExe(1, {c.text1}));
        ASSERT_TRUE(ReadBackFields(session).ok());
        EXPECT_EQ(session.exe.view.boxes[0].text, c.text1);
        EXPECT_EQ(session.exe.view.boxes[1].text, "\\Broodat.mpq");
    }
}

// Renaming in the name editor is an edit after what was typed before it;
// finding a name, or closing with its text unchanged, is none.
TEST_F(SaveTest, OnlyARenameCountsAsAnEditOfAFoundName) {
    start();
    write("x.exe", BuiltinGameExe(1));
    struct Case {
        const char* name;
        std::string renamed;  // the item's text when the editor closes; empty: unchanged
        std::string text1;
    } cases[] = {
        {"Renamed", "mine.mpq", "\\mine.mpq"},
        {"Unchanged", "", "\\typed.mpq"},
        {"RenamedToItself", "patch_rt.mpq", "\\typed.mpq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("x.exe", BuiltinGameExe(1));
        open(path("x.exe"));
        type({"\\typed.mpq"});
        session.exe.view.boxes[0].edited = ++session.exe.edits;
        auto editor = NameEditor::open(session);
        ASSERT_TRUE(editor.ok());
        ASSERT_EQ(editor->add("patch_rt"), std::optional<std::size_t>(0));
        if (!c.renamed.empty()) {
            ASSERT_TRUE(editor->setItemText(0, c.renamed).ok());
        }
        ASSERT_TRUE(editor->close().ok());
        ASSERT_TRUE(Save(session).ok());
        EXPECT_SAME_BYTES(read("x.exe"), BuiltinGameExe(1, {c.text1}));
    }
}

TEST_F(SaveTest, HighBytesComeBackUnchanged) {
    start();
    const std::string high = "\x80\xA0\xE9\xFF\x9C";
    write("x.exe", BuiltinGameExe(0, {high}));
    open(path("x.exe"));
    ASSERT_EQ(session.exe.view.boxes[0].text, high);
    ASSERT_TRUE(Save(session).ok());
    EXPECT_SAME_BYTES(read("x.exe"), BuiltinGameExe(0, {high}));
}

TEST_F(SaveTest, ATextLongerThanItsFieldWritesNothing) {
    start();
    write("x.exe", BuiltinGameExe(1));
    open(path("x.exe"));
    type({"\\short.mpq", "\\b.mpq", "\\c.mpq", "seventeen chars!!"});
    auto st = Save(session);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().kind, ErrorKind::Other);
    EXPECT_EQ(st.error().reason, FieldTooLongText("seventeen chars!!", 16));
    EXPECT_SAME_BYTES(read("x.exe"), BuiltinGameExe(1));
}

TEST_F(SaveTest, SetFieldTextRefusesWhatSaveCouldNotWrite) {
    start({Entry("Starcraft v1.16", {"50", "1000", "0", B("\0"), "1100", "1200"})});
    ExeBuilder plain(4000);
    plain.put(50, "Starcraft").field(1000, 16, "x.mpq");
    const std::string game = write("game.exe", BuiltinGameExe(1));
    const std::string editor = write("editor.exe", BuiltinEditorExe(0));
    const std::string table = write("plain.exe", plain.bytes());
    const std::string other = write("other.exe", ExeBuilder(3000).bytes());
    struct Case {
        const char* name;
        std::string file;
        Field field;
        std::string text;
        std::string reason;  // empty: taken
    } cases[] = {
        {"Fits", game, Field::InstallerName, std::string(16, 'i'), ""},
        {"Unrecognised", other, Field::FirstMpq, "a",
         "a \"unknown exe file\" file has no first MPQ field"},
        {"InstallerOnAnEditor", editor, Field::InstallerName, "a",
         "a \"StarEdit (BW)\" file has no installer name field"},
        {"ScenarioOnAGame", game, Field::ScenarioName, "a",
         "a \"Starcraft (BW)\" file has no scenario file name field"},
        {"ThirdMpqOfAPlainGame", table, Field::ThirdMpq, "a",
         "a \"Starcraft\" file has no third MPQ field"},
        {"PositionZero", table, Field::SecondMpq, "b", UnknownPositionText(Field::SecondMpq)},
        {"TooLong", game, Field::InstallerName, std::string(17, 'i'),
         FieldTooLongText(std::string(17, 'i'), 16)},
        {"TooLongInBytes", editor, Field::ScenarioName, std::string(24, 'c') + "\xE9\xE9",
         FieldTooLongText(std::string(24, 'c') + "\xE9\xE9", 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.file);
        const CurrentExe before = session.exe;
        Status st = SetFieldText(session.exe, c.field, c.text);
        if (c.reason.empty()) {
            ASSERT_TRUE(st.ok()) << st.error().describe();
            CurrentExe expected = before;
            expected.view.boxes[BoxOf(c.field)].text = c.text;
            EXPECT_EQ(session.exe, expected);
            continue;
        }
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().path, c.file);
        EXPECT_EQ(st.error().reason, c.reason);
        EXPECT_EQ(session.exe, before);
    }
}

TEST_F(SaveTest, FailuresAreReportedAndNoneLeavesHalfASave) {
    start();
    const std::string before = BuiltinGameExe(0);
    write("x.exe", before);
    open(path("x.exe"));
    type(kNew);
    // A found name that lies in the second field as well, and one elsewhere.
    const BuiltinPositions& p = session.builtin;
    session.exe.FoundNames = {B("\\zz.mpq\0\0\0\0\0"), "XY"};
    session.exe.FoundOffsets = {p.StarcraftMpq2Pos[0], 100};

    io::FaultInjector::failAt(io::Op::Open, 1, EACCES);
    auto st = Save(session);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().kind, ErrorKind::Access);
    EXPECT_EQ(st.error().path, path("x.exe"));
    EXPECT_SAME_BYTES(read("x.exe"), before);

    io::FaultInjector::reset();
    ASSERT_TRUE(Save(session).ok());
    const std::uint64_t writes = io::FaultInjector::calls(io::Op::Write);
    ASSERT_EQ(writes, 7u);  // five fields, two names
    // Whichever write fails, the ones made before it are put back.
    for (std::uint64_t n = 1; n <= writes; ++n) {
        for (const int err : {EIO, ENOSPC}) {
            SCOPED_TRACE("write " + std::to_string(n) + " failing with " + std::to_string(err));
            write("x.exe", before);
            io::FaultInjector::reset();
            io::FaultInjector::failAt(io::Op::Write, n, err);
            st = Save(session);
            ASSERT_FALSE(st.ok());
            EXPECT_EQ(st.error().kind, err == ENOSPC ? ErrorKind::DiskFull : ErrorKind::Other);
            EXPECT_EQ(st.error().path, path("x.exe"));
            EXPECT_SAME_BYTES(read("x.exe"), before);
        }
    }

    // The writes reach the disk before the save reports success.
    io::FaultInjector::failAt(io::Op::Sync, 1, EIO);
    st = Save(session);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().path, path("x.exe"));
    io::FaultInjector::reset();
    ASSERT_TRUE(Save(session).ok());
    EXPECT_EQ(io::FaultInjector::calls(io::Op::Sync), 1u);
}

class SaveAsTest : public SaveTest {
protected:
    // A built-in game file with an archive of more than one copy piece.
    void SetUp() override {
        SaveTest::SetUp();
        start();
        // Longer than one copy piece, so copies go part way.
        exe = ExeBuilder(0).put(1, BuiltinGameExe(1)).put(1'300'000, "end").bytes();
        exeLength = exe.size() + (512 - exe.size() % 512);
        withArchive = ExeBuilder(0).put(1, exe).archiveAt(exeLength, 1'500'000).bytes();
        source = write("old.exe", withArchive);
        open(source);
        ASSERT_TRUE(session.exe.HasArchive);
        type(kNew);
    }
    // The same file with the new texts saved into it.
    std::string saved(const std::string& bytes) const {
        return ExeBuilder(0).put(1, bytes).put(1, BuiltinGameExe(1, kNew)).bytes();
    }
    ArchiveQuestion answer(ArchiveAnswer a) {
        return [this, a] {
            ++asked;
            return a;
        };
    }
    std::string exe, withArchive, source;
    std::size_t exeLength = 0;
    int asked = 0;
};

TEST_F(SaveAsTest, AnswerNoDropsTheArchive) {
    const std::string target = write("new.exe", "an older file");
    SaveAsResult r = SaveAs(session, target, answer(ArchiveAnswer::Drop));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(asked, 1);
    EXPECT_SAME_BYTES(read("new.exe"), saved(withArchive.substr(0, exeLength)));
    EXPECT_SAME_BYTES(read("old.exe"), withArchive);
    EXPECT_EQ(session.exe.file, target);
    EXPECT_FALSE(session.exe.HasArchive);
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe", "old.exe"}));
}

// The names found in the archive stay behind with it: the copy without it
// neither gets them written past its end nor keeps them; the copy with it
// keeps all.
TEST_F(SaveAsTest, NamesFoundInTheArchiveStayWithIt) {
    const FilePos inExe = 1'300'000;  // "end", the executable's own bytes
    const auto inArchive = static_cast<FilePos>(exeLength + 101);
    const auto across = static_cast<FilePos>(exeLength - 2);
    StoreFound(session.exe, "end", inExe);
    StoreFound(session.exe, "ZZZZ", across);
    StoreFound(session.exe, "ZZZZ", inArchive);
    const CurrentExe before = session.exe;
    SaveAsResult r = SaveAs(session, path("without.exe"), answer(ArchiveAnswer::Drop));
    ASSERT_TRUE(r.ok());
    EXPECT_SAME_BYTES(read("without.exe"), saved(withArchive.substr(0, exeLength)));
    EXPECT_EQ(session.exe.FoundOffsets, std::vector<FilePos>{inExe});
    EXPECT_EQ(session.exe.FoundNames, std::vector<std::string>{"end"});

    session.exe = before;
    r = SaveAs(session, path("with.exe"), answer(ArchiveAnswer::Keep));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(session.exe.FoundOffsets, before.FoundOffsets);
}

TEST_F(SaveAsTest, AnswerYesKeepsTheWholeFile) {
    SaveAsResult r = SaveAs(session, path("new.exe"), answer(ArchiveAnswer::Keep));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(asked, 1);
    EXPECT_SAME_BYTES(read("new.exe"), saved(withArchive));
    EXPECT_SAME_BYTES(read("old.exe"), withArchive);
    EXPECT_EQ(session.exe.file, path("new.exe"));
    EXPECT_TRUE(session.exe.HasArchive);
}

// The old file cut by another program after it was opened: the copy is
// refused, never made of what is left, and the new name stays as it was.
TEST_F(SaveAsTest, AFileCutSinceItWasOpenedIsNotCopied) {
    const std::string target = path("new.exe");
    const struct {
        const char* name;
        ArchiveAnswer answer;
        std::uint64_t length;
    } cases[] = {
        {"with its archive, the archive cut off", ArchiveAnswer::Keep, exeLength},
        {"with its archive, cut inside the executable", ArchiveAnswer::Keep, exe.size() / 2},
        {"without its archive, cut inside the executable", ArchiveAnswer::Drop, exe.size() / 2},
    };
    const Session before = session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session = before;
        write("old.exe", withArchive);
        write("new.exe", "an older file");
        io::FaultInjector::reset();
        // As the copy opens the old file.
        io::FaultInjector::atCall(io::Op::Open, 1, [&] {
            std::filesystem::resize_file(test::FsPath(source), c.length);
        });
        SaveAsResult r = SaveAs(session, target, answer(c.answer));
        if (r.copy.ok()) {
            ADD_FAILURE() << "copied what was left of it";
            continue;
        }
        EXPECT_TRUE(io::IsShortened(r.copy.error())) << r.copy.error().describe();
        EXPECT_EQ(r.copy.error().path, source);
        EXPECT_SAME_BYTES(read("new.exe"), "an older file");
        EXPECT_EQ(session.exe, before.exe);
        EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe", "old.exe"}));
    }
}

TEST_F(SaveAsTest, SameFileAsksNothingAndSaves) {
    // The same text, and another spelling of the same file.
    for (const std::string& name : {source, path("app/../old.exe")}) {
        SCOPED_TRACE(name);
        write("old.exe", withArchive);
        SaveAsResult r = SaveAs(session, name, answer(ArchiveAnswer::Drop));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(asked, 0);
        EXPECT_SAME_BYTES(read("old.exe"), saved(withArchive));
        EXPECT_TRUE(session.exe.HasArchive);
        EXPECT_EQ(listing(), (std::vector<std::string>{"app", "old.exe"}));
    }
}

TEST_F(SaveAsTest, WithoutArchiveCopiesWithoutAsking) {
    write("plain.exe", exe);
    std::filesystem::permissions(path("plain.exe"), std::filesystem::perms(0750));
    open(path("plain.exe"));
    type(kNew);
    SaveAsResult r = SaveAs(session, path("copy.exe"), answer(ArchiveAnswer::Refuse));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(asked, 0);
    EXPECT_SAME_BYTES(read("copy.exe"), saved(exe));
    EXPECT_SAME_BYTES(read("plain.exe"), exe);
    // A new copy of a program can still be run.
    EXPECT_EQ(std::filesystem::status(path("copy.exe")).permissions(),
              std::filesystem::perms(0750));
}

TEST_F(SaveAsTest, NoAnswerChangesNothing) {
    SaveAsResult r = SaveAs(session, path("new.exe"), answer(ArchiveAnswer::Refuse));
    EXPECT_TRUE(r.refused);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(session.exe.file, source);
    EXPECT_TRUE(session.exe.HasArchive);
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "old.exe"}));
}

// Every call of the file layer that the copy makes, failed in turn: the file
// already at the new name stays as it was, no temporary file is left, and the
// old file stays current with its archive.
TEST_F(SaveAsTest, AFailedCopyLeavesTheNewNameAsItWas) {
    const std::string target = write("new.exe", "an older file");
    for (ArchiveAnswer a : {ArchiveAnswer::Keep, ArchiveAnswer::Drop}) {
        struct Step {
            io::Op op;
            std::uint64_t nth;
            int err;
            ErrorKind kind;
            bool namesOld;  // the error names the old file, not the new one
        } steps[] = {
            {io::Op::Open, 1, EACCES, ErrorKind::Access, true},   // the old file
            {io::Op::Open, 2, EACCES, ErrorKind::Access, false},  // the file there, for its lock
            {io::Op::Open, 3, EACCES, ErrorKind::Access, false},  // the new file
            {io::Op::Read, 1, EIO, ErrorKind::Other, true},
            {io::Op::Read, 2, EIO, ErrorKind::Other, true},  // part way
            {io::Op::Write, 1, ENOSPC, ErrorKind::DiskFull, false},
            {io::Op::Write, 2, ENOSPC, ErrorKind::DiskFull, false},  // part way
            {io::Op::Sync, 1, test::kQuotaExceeded, ErrorKind::DiskFull, false},
            {io::Op::Close, 2, EIO, ErrorKind::Other, false},  // the new file's close
            {io::Op::Rename, 1, EBUSY, ErrorKind::Access, false},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::to_string(static_cast<int>(a)) + " op " +
                         std::to_string(static_cast<int>(s.op)) + " #" + std::to_string(s.nth));
            io::FaultInjector::reset();
            io::FaultInjector::failAt(s.op, s.nth, s.err);
            SaveAsResult r = SaveAs(session, target, answer(a));
            ASSERT_FALSE(r.copy.ok());
            EXPECT_EQ(r.copy.error().kind, s.kind);
            EXPECT_EQ(r.copy.error().path, s.namesOld ? source : target);
            EXPECT_SAME_BYTES(read("new.exe"), "an older file");
            EXPECT_SAME_BYTES(read("old.exe"), withArchive);
            EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe", "old.exe"}));
            EXPECT_EQ(session.exe.file, source);
            EXPECT_TRUE(session.exe.HasArchive);
        }
    }
}

// The fields go into the new file before it takes the new name: a failed
// field write, or a text too long for its field, leaves the new name as it
// was and the old file current.
TEST_F(SaveAsTest, AFailedSaveLeavesTheNewNameAsItWas) {
    const std::string target = write("new.exe", "an older file");
    // The copy takes two pieces; the third write is the first field's.
    io::FaultInjector::failAt(io::Op::Write, 3, EIO);
    SaveAsResult r = SaveAs(session, target, answer(ArchiveAnswer::Drop));
    EXPECT_TRUE(r.copy.ok());
    ASSERT_FALSE(r.save.ok());
    EXPECT_EQ(r.save.error().path, target);
    EXPECT_SAME_BYTES(read("new.exe"), "an older file");
    EXPECT_EQ(session.exe.file, source);
    EXPECT_TRUE(session.exe.HasArchive);
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe", "old.exe"}));

    type({"\\short.mpq", "\\b.mpq", "\\c.mpq", "seventeen chars!!"});
    r = SaveAs(session, path("other.exe"), answer(ArchiveAnswer::Keep));
    ASSERT_FALSE(r.save.ok());
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe", "old.exe"}));
    EXPECT_EQ(session.exe.file, source);
}

// Every call of the file layer a Save As makes, failed in turn: the file at
// the new name stays exactly as it was unless the message says the new file
// is in place (only the last step, forcing the folder to the disk, can).
TEST_F(SaveAsTest, EachFailedStepLeavesTheNewNameOrSaysItIsInPlace) {
    const std::string target = write("new.exe", "an older file");
    ::chmod(target.c_str(), 0640);
    const Session before = session;
    io::FaultInjector::reset();
    ASSERT_TRUE(SaveAs(session, target, answer(ArchiveAnswer::Drop)).ok());
    const auto steps = io::FaultInjector::calls(io::Op::Any);
    const std::string done = read("new.exe");
    for (std::uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        session = before;
        write("new.exe", "an older file");
        io::FaultInjector::reset();
        io::FaultInjector::failAt(io::Op::Any, n, EIO);
        SaveAsResult r = SaveAs(session, target, answer(ArchiveAnswer::Drop));
        ASSERT_FALSE(r.ok());
        const Error& e = !r.copy ? r.copy.error() : r.save.error();
        EXPECT_FALSE(e.reason.empty());
        const bool inPlace = e.reason.find("the new file is in place") != std::string::npos;
        EXPECT_EQ(inPlace, n == steps);
        EXPECT_SAME_BYTES(read("new.exe"), (inPlace ? done : "an older file"));
        EXPECT_EQ(session.exe.file, inPlace ? target : source);
        EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe", "old.exe"}));
        EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    }
}

#ifndef _WIN32  // an unprivileged child process (fork)
// As a user who is not root: a read-only source is copied (the copy is
// writable while it is made and gets the source's mode last), but a
// read-only file at the new name is not replaced, as it would not be
// written in place.
TEST_F(SaveAsTest, ReadOnlySourcesAreCopiedAndReadOnlyTargetsRefused) {
    struct Case {
        const char* name;
        bool targetThere;
        std::string outcome;  // the copy's error kind, or the current file after it
    } cases[] = {
        {"ToANewName", false, path("new.exe")},
        {"OverAReadOnlyFile", true, "access error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path("new.exe"));
        if (c.targetThere) {
            write("new.exe", "an older file");
            ::chmod(path("new.exe").c_str(), 0444);
        }
        ::chmod(source.c_str(), 0444);
        giveAway();
        const std::string target = path("new.exe");
        const std::string outcome = test::InChild(
            [&] {
                SaveAsResult r = SaveAs(session, target, answer(ArchiveAnswer::Keep));
                if (!r.copy)
                    return r.copy.error().kind == ErrorKind::Access ? std::string("access error")
                                                                    : r.copy.error().describe();
                if (!r.save) return r.save.error().describe();
                return session.exe.file;
            },
            true);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_SAME_BYTES(read("new.exe"), c.targetThere ? "an older file" : saved(withArchive));
        EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0444));
        EXPECT_SAME_BYTES(read("old.exe"), withArchive);
        EXPECT_EQ(listing(), (std::vector<std::string>{"app", "new.exe", "old.exe"}));
    }
}
#endif

// Calls of the file layer that change a file.
std::uint64_t ChangingCalls() {
    std::uint64_t n = 0;
    for (io::Op op : {io::Op::Write, io::Op::Resize, io::Op::Rename, io::Op::Remove, io::Op::Link,
                      io::Op::Attributes, io::Op::Sync})
        n += io::FaultInjector::calls(op);
    return n;
}

// The bytes the plan's writes make of bytes.
std::string Applied(std::string bytes, const std::vector<PlannedWrite>& plan) {
    for (const PlannedWrite& w : plan) {
        EXPECT_SAME_BYTES(bytes.substr(w.offset, w.before.size()), w.before);
        bytes.replace(w.offset, w.bytes.size(), w.bytes);
    }
    return bytes;
}

// The plan is what the save then writes, each write with the bytes it
// finds: an earlier write's where two overlap.
TEST_F(SaveTest, ThePlanOfASaveIsWhatItWrites) {
    start();
    const FilePos mpq1 = session.builtin.StarcraftMpq1Pos[1];
    write("x.exe", BuiltinGameExe(1));
    open(path("x.exe"));
    type({"\\typed.mpq"});
    session.exe.view.boxes[0].edited = 1;
    StoreFound(session.exe, B("mine.mpq\0\0\0\0"), mpq1 + 1);
    session.exe.foundEdited[0] = 2;

    io::FaultInjector::reset();
    auto plan = PlanSave(session);
    ASSERT_TRUE(plan.ok()) << plan.error().describe();
    EXPECT_EQ(ChangingCalls(), 0u);
    EXPECT_SAME_BYTES(read("x.exe"), BuiltinGameExe(1));
    // The five fields, then the name inside the first, which finds the
    // field's new text there.
    ASSERT_EQ(plan->size(), 6u);
    const PlannedWrite& name = plan->back();
    EXPECT_EQ(name.offset, ToOffset(mpq1 + 1));
    EXPECT_SAME_BYTES(name.before, B("typed.mpq\0\0\0"));
    EXPECT_EQ(std::count_if(plan->begin(), plan->end(),
                            [](const PlannedWrite& w) { return w.changes(); }),
              2);

    const std::string expected = Applied(BuiltinGameExe(1), *plan);
    ASSERT_TRUE(Save(session).ok());
    EXPECT_SAME_BYTES(read("x.exe"), expected);
    EXPECT_SAME_BYTES(expected, BuiltinGameExe(1, {"\\mine.mpq"}));
}

TEST_F(SaveTest, ThePlanMakesTheChecksOfTheSave) {
    start();
    write("x.exe", BuiltinGameExe(1));
    open(path("x.exe"));
    type({std::string(17, 'x')});
    auto plan = PlanSave(session);
    ASSERT_FALSE(plan.ok());
    EXPECT_NE(plan.error().reason.find("more than the field's"), std::string::npos);

    type({"\\ok.mpq"});
    io::FaultInjector::failAt(io::Op::Open, 1, EACCES);
    plan = PlanSave(session);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().kind, ErrorKind::Access);
    EXPECT_SAME_BYTES(read("x.exe"), BuiltinGameExe(1));
}

// Save As plans its copy's length and the save's writes into the copy, on
// the bytes the copy takes: a name found in the archive is left out of a
// copy without it.
TEST_F(SaveAsTest, ThePlanIsWhatSaveAsWrites) {
    StoreFound(session.exe, B("end"), 1'300'000);
    StoreFound(session.exe, B("MPQ"), static_cast<FilePos>(exeLength + 1));
    for (ArchiveAnswer a : {ArchiveAnswer::Keep, ArchiveAnswer::Drop}) {
        SCOPED_TRACE(a == ArchiveAnswer::Keep ? "keep" : "drop");
        const bool keep = a == ArchiveAnswer::Keep;
        write("new.exe", "an older file");
        Session copy = session;
        io::FaultInjector::reset();
        auto plan = PlanSaveAs(copy, path("new.exe"), answer(a));
        ASSERT_TRUE(plan.ok()) << plan.error().describe();
        EXPECT_EQ(ChangingCalls(), 0u);
        EXPECT_TRUE(plan->copies);
        EXPECT_EQ(plan->keepsArchive, keep);
        EXPECT_EQ(plan->length, keep ? withArchive.size() : exeLength);
        EXPECT_EQ(plan->writes.size(), keep ? 7u : 6u);
        const std::string expected = Applied(withArchive.substr(0, plan->length), plan->writes);
        SaveAsResult r = SaveAs(copy, path("new.exe"), answer(a));
        ASSERT_TRUE(r.ok());
        EXPECT_SAME_BYTES(read("new.exe"), expected);
    }
    auto refused = PlanSaveAs(session, path("new.exe"), {});
    ASSERT_TRUE(refused.ok());
    EXPECT_TRUE(refused->refused);
    auto same = PlanSaveAs(session, source, {});
    ASSERT_TRUE(same.ok());
    EXPECT_FALSE(same->copies);
    EXPECT_TRUE(same->keepsArchive);
    EXPECT_EQ(same->length, withArchive.size());
    EXPECT_SAME_BYTES(read("old.exe"), withArchive);
}

}  // namespace
}  // namespace corvatel
