// Reads of bytes the caller knows are there, each cut short in turn as when
// another program cuts the file at that moment: the cut is an error, never
// fewer bytes taken for the file's.
#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "core/edit/current_exe.h"
#include "core/edit/name_editor.h"
#include "core/io/file_io.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::BuiltinGameExe;
using test::ExeBuilder;

class KnownLengthReads : public test::TempDir {};

TEST_F(KnownLengthReads, ACutReadIsAnErrorAndAReadPastTheEndIsNot) {
    // An archive behind 70 KiB: the scan by reading takes two blocks.
    constexpr std::size_t kExe = std::size_t{70} << 10;
    const std::string exe = ExeBuilder(kExe).archiveAt(kExe, 600).bytes();
    const std::string path = write("a.exe", exe);
    // What each read gives, as text to compare; map: whether the file may be mapped.
    const struct {
        const char* name;
        bool map;
        std::function<Result<std::string>()> read;
    } cases[] = {
        {"the whole file", true, [&] { return io::ReadAll(path); }},
        {"the name editor's copy", true,
         [&]() -> Result<std::string> {
             auto text = FileText::read(path);
             if (!text) return text.error();
             return std::string(text->bytes());
         }},
        {"the archive scan of a file that cannot be mapped", false,
         [&]() -> Result<std::string> {
             auto file = io::File::open(path, io::Mode::Read);
             if (!file) return file.error();
             auto scan = GetExeLen(*file);
             if (!scan) return scan.error();
             return std::to_string(scan->exeLength) + (scan->hasArchive ? " archive" : " none");
         }},
        {"bytes that run past the end", true,
         [&]() -> Result<std::string> {
             auto file = io::File::open(path, io::Mode::Read);
             if (!file) return file.error();
             std::string tail(600, 'x');
             CORVATEL_TRY(file->readZeroFilled(exe.size() - 300, tail));
             return tail;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        io::FaultInjector::reset();
        if (!c.map) io::FaultInjector::failAt(io::Op::Map, 1, ENODEV);
        const Result<std::string> whole = c.read();
        ASSERT_TRUE(whole.ok()) << whole.error().describe();
        const std::uint64_t reads = io::FaultInjector::calls(io::Op::Read);
        ASSERT_GT(reads, 0u);
        for (std::uint64_t n = 1; n <= reads; ++n) {
            SCOPED_TRACE("read " + std::to_string(n));
            io::FaultInjector::reset();
            if (!c.map) io::FaultInjector::failAt(io::Op::Map, 1, ENODEV);
            io::FaultInjector::shortenAt(io::Op::Read, n, 100);
            const Result<std::string> cut = c.read();
            if (cut.ok()) {
                ADD_FAILURE() << "taken for the file's bytes: " << cut->size() << " bytes";
                continue;
            }
            EXPECT_TRUE(io::IsShortened(cut.error())) << cut.error().describe();
            EXPECT_EQ(cut.error().path, path);
        }
    }
    // Where the file ends, fewer bytes are its end: zeros, no error.
    auto file = io::File::open(path, io::Mode::Read);
    ASSERT_TRUE(file.ok());
    std::string past(50, 'x');
    ASSERT_TRUE(file->readZeroFilled(exe.size() - 10, past).ok());
    EXPECT_SAME_BYTES(past, exe.substr(exe.size() - 10) + std::string(40, '\0'));
}

// Another program cuts the file while it is opened, between two reads: the
// open fails and the file opened before stays current, rather than showing a
// version, an archive or texts of bytes that are gone.
TEST_F(KnownLengthReads, AFileCutWhileItIsOpenedIsNotShown) {
    std::string game = BuiltinGameExe(0);
    game.resize(1'000'448, '\x90');
    game += ExeBuilder(0).archiveAt(0, 3000).bytes();
    const struct {
        const char* name;
        io::Op op;
        std::uint64_t nth;
    } moments[] = {
        {"as the version's word is read", io::Op::Read, 2},
        {"as the archive scan maps the file", io::Op::Map, 1},
        {"as the first field is read", io::Op::Read, 3},
    };
    Session session;
    Startup(session, path("app"), "");
    ASSERT_TRUE(OpenFile(session, write("before.exe", BuiltinGameExe(1))).ok());
    const CurrentExe before = session.exe;
    for (const auto& m : moments) {
        for (const std::uint64_t length : {std::uint64_t{0}, std::uint64_t{250'000}}) {
            SCOPED_TRACE(std::string(m.name) + ", cut to " + std::to_string(length) + " bytes");
            const std::string file = write("g.exe", game);
            io::FaultInjector::reset();
            io::FaultInjector::atCall(m.op, m.nth, [&] {
                std::filesystem::resize_file(test::FsPath(file), length);
            });
            const Status st = OpenFile(session, file);
            EXPECT_GE(io::FaultInjector::calls(m.op), m.nth) << "the moment was not reached";
            if (st.ok()) {
                ADD_FAILURE() << "opened as " << session.exe.view.versionCaption;
                session.exe = before;
                continue;
            }
            EXPECT_TRUE(io::IsShortened(st.error())) << st.error().describe();
            EXPECT_EQ(session.exe, before);
        }
    }
}

}  // namespace
}  // namespace corvatel
