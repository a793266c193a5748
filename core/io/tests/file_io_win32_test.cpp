// The file layer on Windows: what the Win32 calls do differently from POSIX.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/file_io.h"
#include "core/io/file_io_internal.h"
#include "core/io/wide.h"
#include "core/tests/fixtures.h"
#include "core/tests/held_open.h"

namespace corvatel::io {
namespace {

using test::B;
using test::HeldOpen;

DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(wide::FromUtf8(path).value().c_str());
}

void SetAttributes(const std::string& path, DWORD attrs) {
    ASSERT_TRUE(::SetFileAttributesW(wide::FromUtf8(path).value().c_str(), attrs));
}

TEST(Win32Errors, CodesAreClassifiedByKind) {
    struct Case {
        DWORD code;
        ErrorKind kind;
    } cases[] = {
        {ERROR_ACCESS_DENIED, ErrorKind::Access},      {ERROR_SHARING_VIOLATION, ErrorKind::Access},
        {ERROR_LOCK_VIOLATION, ErrorKind::Access},     {ERROR_WRITE_PROTECT, ErrorKind::Access},
        {ERROR_USER_MAPPED_FILE, ErrorKind::Access},   {ERROR_DISK_FULL, ErrorKind::DiskFull},
        {ERROR_HANDLE_DISK_FULL, ErrorKind::DiskFull}, {ERROR_FILE_NOT_FOUND, ErrorKind::Other},
        {ERROR_PATH_NOT_FOUND, ErrorKind::Other},      {ERROR_INVALID_NAME, ErrorKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Error e = detail::SystemError(c.code, "C:\\g\\x.exe");
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.path, "C:\\g\\x.exe");
        // One line of the system's words, as strerror gives them.
        ASSERT_FALSE(e.reason.empty());
        EXPECT_EQ(e.reason.find_first_of("\r\n"), std::string::npos) << e.reason;
        EXPECT_NE(e.reason.back(), '.') << e.reason;
    }
}

class Win32Files : public test::TempDir {};

TEST_F(Win32Files, BytesAreNeverText) {
    // Text mode would end the file at 1A and turn line feeds into CR LF.
    const std::string bytes = B("MPQ\x1A\x20\0\0\0\r\n\n\x1A\r");
    auto f = File::open(write("b.bin", ""), Mode::ReadWrite);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(f->writeAt(0, bytes).ok());
    ASSERT_TRUE(f->close().ok());
    EXPECT_SAME_BYTES(read("b.bin"), bytes);
    auto all = ReadAll(path("b.bin"));
    ASSERT_TRUE(all.ok());
    EXPECT_TRUE(*all == bytes);
}

// A folder's entries come as the UTF-8 of their wide names, each with its kind.
TEST_F(Win32Files, FolderEntriesAreUtf8WithTheirKinds) {
    write("caf\xc3\xa9.exe", "MZ");
    std::filesystem::create_directory(test::FsPath(path("d\xc3\xa9j\xc3\xa0")));
    auto entries = FolderEntries(path(""));
    ASSERT_TRUE(entries.ok()) << entries.error().describe();
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    EXPECT_EQ(*entries,
              (std::vector<FolderEntry>{{"caf\xc3\xa9.exe", false}, {"d\xc3\xa9j\xc3\xa0", true}}));
    const auto missing = FolderEntries(path("gone"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().path, path("gone"));
}

TEST_F(Win32Files, OffsetsPast4GiBOnASparseFile) {
    const std::uint64_t beyond = (std::uint64_t{5} << 30) + 3;
    const std::string file = sparse("big.bin", beyond, {{(std::uint64_t{4} << 30) + 7, "near"}});
    auto f = File::open(file, Mode::ReadWrite);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(f->writeAt(beyond, std::string("tail")).ok());
    EXPECT_EQ(*f->size(), beyond + 4);
    char buf[4];
    ASSERT_EQ(*f->readAt(beyond, buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "tail");
    ASSERT_EQ(*f->readAt((std::uint64_t{4} << 30) + 7, buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "near");
    ASSERT_TRUE(f->resize((std::uint64_t{4} << 30) + 9).ok());
    EXPECT_EQ(*f->size(), (std::uint64_t{4} << 30) + 9);
    EXPECT_EQ(*f->readAt((std::uint64_t{4} << 30) + 7, buf), 2u);
    EXPECT_EQ(*f->readAt(beyond, buf), 0u);
    ASSERT_TRUE(f->close().ok());
    EXPECT_EQ(std::filesystem::file_size(test::FsPath(file)), (std::uint64_t{4} << 30) + 9);
}

TEST_F(Win32Files, SameFileUnderEveryName) {
    const std::string game = write("game.exe", "MZ game");
    write("other.exe", "MZ game");
    std::filesystem::create_directory(test::FsPath(path("sub")));
    std::filesystem::create_hard_link(test::FsPath(game), test::FsPath(path("hard.exe")));
    std::string forward = game;
    for (char& c : forward)
        if (c == '\\') c = '/';
    std::string upper = game;
    for (std::size_t i = upper.size() - 8; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    std::wstring shortName(MAX_PATH, L'\0');
    shortName.resize(
        ::GetShortPathNameW(wide::FromUtf8(game)->c_str(), shortName.data(), MAX_PATH));

    struct Case {
        const char* name;
        std::string other;
        bool same;
    } cases[] = {
        {"Itself", game, true},
        {"OtherCase", upper, true},
        {"ForwardSlashes", forward, true},
        {"ThroughAFolderAndBack", path("sub") + "\\..\\game.exe", true},
        {"LongForm", "\\\\?\\" + game, true},
        {"ShortName", wide::ToUtf8(shortName), true},
        {"HardLink", path("hard.exe"), true},
        {"EqualBytesElsewhere", path("other.exe"), false},
        {"Missing", path("none.exe"), false},
        {"TheFolder", path("sub"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (": " + c.other));
        EXPECT_EQ(SameFile(game, c.other), c.same);
        EXPECT_EQ(SameFile(c.other, game), c.same);
    }
}

TEST_F(Win32Files, ReplacementKeepsTheAttributesAndCleansUpWhenDropped) {
    const std::string target = write("run.exe", "old");
    SetAttributes(target, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    {
        auto rep = Replacement::begin(target);
        ASSERT_TRUE(rep.ok());
        ASSERT_TRUE(rep->file().writeAt(0, std::string("half")).ok());
        // dropped without commit
    }
    EXPECT_EQ(read("run.exe"), "old");
    EXPECT_EQ(listing(), std::vector<std::string>{"run.exe"});

    ASSERT_TRUE(ReplaceWith(target, std::string("new")).ok());
    EXPECT_EQ(read("run.exe"), "new");
    EXPECT_TRUE(Attributes(target) & FILE_ATTRIBUTE_HIDDEN);

    // A new file takes the attributes of the file it is a copy of.
    const std::string source = write("src.exe", "src");
    SetAttributes(source, FILE_ATTRIBUTE_READONLY);
    {
        auto rep = Replacement::begin(path("copy.exe"), source);
        ASSERT_TRUE(rep.ok());
        ASSERT_TRUE(rep->file().writeAt(0, std::string("src")).ok());
        ASSERT_TRUE(rep->commit().ok());
    }
    EXPECT_TRUE(Attributes(path("copy.exe")) & FILE_ATTRIBUTE_READONLY);
    // A dropped read-only one still goes.
    {
        auto rep = Replacement::begin(path("copy2.exe"), source);
        ASSERT_TRUE(rep.ok());
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"copy.exe", "run.exe", "src.exe"}));
    SetAttributes(source, FILE_ATTRIBUTE_NORMAL);
    SetAttributes(path("copy.exe"), FILE_ATTRIBUTE_NORMAL);
}

// Asked to, a replacement of a file that was not there leaves alone one that
// another program made meanwhile; while none is there it is put in place.
TEST_F(Win32Files, ANewcomerIsNotWrittenOverWhenAsked) {
    for (bool newcomer : {true, false}) {
        SCOPED_TRACE(newcomer ? "made meanwhile" : "still absent");
        const std::string target = path(newcomer ? "a.tbl" : "b.tbl");
        auto rep = Replacement::begin(target);
        ASSERT_TRUE(rep.ok());
        rep->onlyWhileAbsent();
        ASSERT_TRUE(rep->file().writeAt(0, std::string("mine")).ok());
        if (newcomer) write("a.tbl", "theirs");
        Status st = rep->commit();
        EXPECT_EQ(st.ok(), !newcomer);
        EXPECT_EQ(read(newcomer ? "a.tbl" : "b.tbl"), newcomer ? "theirs" : "mine");
        if (!st) {
            EXPECT_EQ(st.error().code, EEXIST);
            EXPECT_EQ(st.error().reason, kNewcomerText);
        }
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.tbl", "b.tbl"}));
}

// A corvatel killed part way through a save: the system takes its new file
// away with its handle, the target keeps its bytes, and its lock goes too.
TEST_F(Win32Files, AReplacementWhoseProcessIsKilledLeavesNothingBehind) {
    const std::string target = write("game.exe", "MZ old");
    HeldOpen writer(target, HeldOpen::How::Replacing);
    ASSERT_TRUE(writer.holding());
    ASSERT_EQ(listing().size(), 2u);  // the new file, being written beside the target
    writer.kill();
    EXPECT_EQ(listing(), std::vector<std::string>{"game.exe"});
    EXPECT_EQ(read("game.exe"), "MZ old");
    ASSERT_TRUE(ReplaceWith(target, std::string("MZ new")).ok());
    EXPECT_EQ(read("game.exe"), "MZ new");
    EXPECT_EQ(listing(), std::vector<std::string>{"game.exe"});
}

TEST_F(Win32Files, AFileHeldByAnotherProgramIsAnAccessError) {
    const std::string game = write("game.exe", "MZ running");
    HeldOpen holder(game);
    ASSERT_TRUE(holder.holding());

    // Reading it is fine, as reading a running program's file is.
    auto reader = File::open(game, Mode::Read);
    ASSERT_TRUE(reader.ok());
    EXPECT_TRUE(reader->close().ok());

    auto writer = File::open(game, Mode::ReadWrite);
    ASSERT_FALSE(writer.ok());
    EXPECT_EQ(writer.error().kind, ErrorKind::Access);
    EXPECT_EQ(writer.error().path, game);

    const Status replaced = ReplaceWith(game, std::string("MZ new"));
    ASSERT_FALSE(replaced.ok());
    EXPECT_EQ(replaced.error().kind, ErrorKind::Access);
    EXPECT_EQ(replaced.error().path, game);

    const Status removed = Remove(game);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().kind, ErrorKind::Access);

    EXPECT_EQ(read("game.exe"), "MZ running");
    EXPECT_EQ(listing(), std::vector<std::string>{"game.exe"});
}

TEST_F(Win32Files, OneWriterAtATime) {
    const std::string table = write("ExeData.tbl", "old");
    {
        HeldOpen other(table, HeldOpen::How::WriteLock);
        ASSERT_TRUE(other.holding());
        auto lock = WriteLock::acquire(table);
        ASSERT_FALSE(lock.ok());
        EXPECT_EQ(lock.error().kind, ErrorKind::Access);
        EXPECT_EQ(lock.error().reason, kLockedText);
        const Status replaced = ReplaceWith(table, std::string("new"));
        ASSERT_FALSE(replaced.ok());
        EXPECT_EQ(replaced.error().reason, kLockedText);
        EXPECT_EQ(read("ExeData.tbl"), "old");
        EXPECT_EQ(listing(), std::vector<std::string>{"ExeData.tbl"});
    }
    // Once the other writer is done the file is this one's; a second lock
    // in the same process shares the first.
    auto first = WriteLock::acquire(table);
    ASSERT_TRUE(first.ok()) << first.error().describe();
    auto second = WriteLock::acquire(table);
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(ReplaceWith(table, std::string("new")).ok());
    EXPECT_EQ(read("ExeData.tbl"), "new");
    // Held until the last lock on it goes; then another writer may take it.
    *first = WriteLock();
    {
        HeldOpen blocked(table, HeldOpen::How::WriteLock);
        EXPECT_FALSE(blocked.holding());
    }
    *second = WriteLock();
    HeldOpen later(table, HeldOpen::How::WriteLock);
    EXPECT_TRUE(later.holding());
}

TEST_F(Win32Files, LongPathsPastTheOldLimit) {
    std::string folder = "f";
    while (path(folder).size() < 300) folder += "\\" + std::string(40, 'd');
    std::filesystem::create_directories(test::FsPath(path(folder)));
    const std::string file = path(folder + "\\game.exe");
    ASSERT_GT(file.size(), std::size_t{MAX_PATH});
    ASSERT_TRUE(ReplaceWith(file, std::string("MZ long")).ok());
    EXPECT_TRUE(Exists(file).value());
    auto all = ReadAll(file);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(*all, "MZ long");
    // Written in place under its lock, and replaced where it is: the lock's
    // name and the replaced file's final path are the long path's too.
    {
        auto lock = WriteLock::acquire(file);
        ASSERT_TRUE(lock.ok()) << lock.error().describe();
        auto open = File::open(file, Mode::ReadWrite);
        ASSERT_TRUE(open.ok());
        ASSERT_TRUE(open->writeAt(3, std::string("LONG")).ok());
    }
    EXPECT_EQ(ReadAll(file).value(), "MZ LONG");
    auto again = ReplaceWith(file, std::string("MZ again"));
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_EQ(ReadAll(file).value(), "MZ again");
    ASSERT_TRUE(Rename(file, path(folder + "\\moved.exe")).ok());
    EXPECT_FALSE(Exists(file).value());
    EXPECT_TRUE(Remove(path(folder + "\\moved.exe")).ok());
}

// The folder the Known Folder API names is the one every program knows as
// %APPDATA%, and it is there.
TEST(Win32Folders, TheUsersDataFolderIsAppData) {
    wchar_t appData[32768];
    const DWORD n = ::GetEnvironmentVariableW(L"APPDATA", appData, 32768);
    ASSERT_GT(n, 0u);
    const std::string folder = UserDataFolder();
    EXPECT_EQ(folder, wide::ToUtf8(std::wstring_view(appData, n)));
    EXPECT_TRUE(Exists(folder).value());
    EXPECT_TRUE(WritableFolder(folder));
}

}  // namespace
}  // namespace corvatel::io
