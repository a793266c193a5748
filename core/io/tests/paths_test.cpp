/*
 * Checks how a path splits into folder and name, when it counts as absolute, and how a folder is
 * joined to a name. kWindowsPaths picks the expected value, so the same inputs run on either
 * platform and pin down that a backslash separates only on Windows.
 */
#include "core/io/paths.h"

#include <gtest/gtest.h>

namespace corvatel::paths {
namespace {

TEST(Paths, FolderAndNameParts) {
    struct Case {
        const char* path;
        const char* posixFolder;    // where only '/' separates
        const char* windowsFolder;  // where '\' does too, after drives and shares
    } cases[] = {
        {"game.exe", "", ""},
        {"/g/x/game.exe", "/g/x/", "/g/x/"},
        {"/game.exe", "/", "/"},
        {"g/", "g/", "g/"},
        {"C:\\Games\\game.exe", "", "C:\\Games\\"},
        {"C:\\game.exe", "", "C:\\"},
        {"C:game.exe", "", "C:"},
        {"C:/Games/x\\game.exe", "C:/Games/", "C:/Games/x\\"},
        {"\\\\server\\share\\game.exe", "", "\\\\server\\share\\"},
        {"\\\\?\\C:\\Games\\game.exe", "", "\\\\?\\C:\\Games\\"},
        {"dir\\name", "", "dir\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string folder = kWindowsPaths ? c.windowsFolder : c.posixFolder;
        EXPECT_EQ(FolderPart(c.path), folder);
        // Put together, the two parts must give back the path byte for byte, so no separator is
        // lost or doubled.
        EXPECT_EQ(std::string(FolderPart(c.path)) + std::string(NamePart(c.path)), c.path);
    }
    EXPECT_TRUE(IsAbsolute("/opt/x"));
    EXPECT_FALSE(IsAbsolute("opt/x"));
    EXPECT_EQ(IsAbsolute("C:\\x"), kWindowsPaths);
    EXPECT_EQ(IsAbsolute("\\\\server\\share"), kWindowsPaths);
    // Without a separator after the drive, the path is relative to that drive's current folder,
    // even on Windows.
    EXPECT_FALSE(IsAbsolute("C:x"));
}

TEST(Paths, WithSeparatorAddsOneOnlyWhenMissing) {
    const std::string sep(1, kSeparator);
    EXPECT_EQ(WithSeparator("/opt/app"), "/opt/app" + sep);
    EXPECT_EQ(WithSeparator("/opt/app/"), "/opt/app/");
    EXPECT_EQ(WithSeparator(""), sep);
    // Elsewhere a backslash is an ordinary name byte, so a slash is still added after it.
    EXPECT_EQ(WithSeparator("C:\\app\\"), kWindowsPaths ? "C:\\app\\" : "C:\\app\\/");
}

TEST(Paths, JoinKeepsNamesBeyondTheCodePage) {
    const std::string folder =
        kWindowsPaths ? "C:\\Spiele \u00fc\\\u661f\\bin\\.." : "/opt/Spiele \u00fc/\u661f/bin/..";
    // The trailing bin and .. cancel out, so Join does more than append the name.
    const std::string expected = kWindowsPaths ? "C:\\Spiele \u00fc\\\u661f\\ExeData.tbl"
                                               : "/opt/Spiele \u00fc/\u661f/ExeData.tbl";
    EXPECT_EQ(Join(folder, "ExeData.tbl"), expected);
}

}  // namespace
}  // namespace corvatel::paths
