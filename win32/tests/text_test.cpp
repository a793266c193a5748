/*
 * Pins the text conversions and the command line parsing to exact results. Bytes must survive a
 * trip to wide text and back, UTF-8 must map to UTF-16 with bad input still visible, and a table
 * of command lines must each give one path.
 */
#include "win32/text.h"

#include <gtest/gtest.h>

namespace corvatel::win32 {
namespace {

TEST(Win32Text, EveryByteRoundTripsThroughAControlsText) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::wstring shown = FromBytes(all);
    ASSERT_EQ(shown.size(), 256u);
    // The string was filled in byte order, so index 0xE9 holds byte 0xE9; sign extension would
    // give 0xFFE9 here.
    EXPECT_EQ(shown[0xE9], L'\u00e9');
    EXPECT_EQ(ToBytes(shown), all);
    // What no byte holds cannot be stored.
    EXPECT_EQ(ToBytes(L"a\u20ACb\u0401"), "a?b?");
}

TEST(Win32Text, MessagesAndPathsAreUtf8) {
    EXPECT_EQ(FromUtf8("caf\xc3\xa9 \xe6\x98\x9f"), L"caf\u00e9 \u661f");
    // U+1F3AE is a surrogate pair in UTF-16 and must become one four-byte sequence, not two of
    // three bytes.
    EXPECT_EQ(ToUtf8(L"caf\u00e9 \U0001F3AE"), "caf\xc3\xa9 \xf0\x9f\x8e\xae");
    // A byte that is no UTF-8 is shown as the replacement character, not dropped.
    EXPECT_EQ(FromUtf8("a\xff"
                       "b"),
              L"a\uFFFDb");
}

TEST(Win32Text, TheCommandLineAfterTheProgramIsOnePath) {
    struct Case {
        const char* name;
        const wchar_t* line;
        const wchar_t* path;
    } cases[] = {
        {"nothing", L"corvatel-edit.exe", L""},
        {"quoted", L"\"C:\\p q\\corvatel-edit.exe\" \"C:\\Star Craft\\x.exe\"",
         L"C:\\Star Craft\\x.exe"},
        {"unquoted with a space", L"corvatel-edit.exe C:\\Star Craft\\x.exe",
         L"C:\\Star Craft\\x.exe"},
        {"beyond the code page", L"corvatel-edit.exe C:\\\u661f\u9645\\\u00e9.exe",
         L"C:\\\u661f\u9645\\\u00e9.exe"},
        {"a long path", L"corvatel-edit.exe \\\\?\\C:\\g\\x.exe", L"\\\\?\\C:\\g\\x.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandLinePath(c.line), c.path);
    }
}

}  // namespace
}  // namespace corvatel::win32
