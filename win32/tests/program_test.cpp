#include "win32/program.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel::win32 {
namespace {

using corvatel::test::FsPath;

class RunExe : public corvatel::test::TempDir {
protected:
    // The started program's report, once it has written it.
    std::string report(const std::string& folder) const {
        const std::string file = folder + "/started.txt";
        for (int i = 0; i < 200 && !std::filesystem::exists(FsPath(path(file))); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return read(file);
    }
};

// Its own folder is the working directory of the program started, not this
// program's, also when the name is beyond the code page; and Run EXE does
// not wait: the program is still running, waiting for stop.txt, when the
// report is read.
TEST_F(RunExe, StartsTheProgramInItsOwnFolderWithoutWaiting) {
    const std::string folder = "Star Craft \u661f\u9645";
    std::filesystem::create_directories(FsPath(path(folder)));
    std::filesystem::copy_file(FsPath(CORVATEL_REPORT_FOLDER),
                               FsPath(path(folder + "/StarCraft.exe")));
    ASSERT_TRUE(StartProgram(path(folder + "\\StarCraft.exe")).ok());
    const std::string started = report(folder);
    EXPECT_EQ(started, path(folder));
    // It goes when told to, before its folder is removed.
    write(folder + "/stop.txt", "");
    for (int i = 0; i < 200 && std::filesystem::exists(FsPath(path(folder + "/stop.txt"))); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(FsPath(path(folder + "/stop.txt"))));
}

TEST_F(RunExe, AFileThatIsNoProgramIsNotStarted) {
    write("x.exe", "not a program");
    for (const char* name : {"x.exe", "missing.exe"}) {
        SCOPED_TRACE(name);
        const Status started = StartProgram(path(name));
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().path, path(name));
        // The system's reason, as a clause.
        EXPECT_FALSE(started.error().reason.empty());
        EXPECT_NE(started.error().reason.back(), '.');
    }
}

}  // namespace
}  // namespace corvatel::win32
