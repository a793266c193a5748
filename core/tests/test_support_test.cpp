/*
 * Checks the one-line report of where two byte strings first differ, together with the assertion
 * built on it. One table drives both: an empty difference stands for equal strings, for which the
 * assertion must succeed, and otherwise its message must carry the same report.
 */
#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel::test {
namespace {

TEST(ByteDifference, NamesTheFirstDifferingOffsetAndTheBytesFromThere) {
    // 1 << 20 is 1048576, so in the last case the strings agree up to offset 1048575. Actual has
    // 21 bytes from there, of which the report shows eight and then "..."; expected has one.
    const std::string mb(1 << 20, 'x');
    struct Case {
        const char* name;
        std::string actual;
        std::string expected;
        std::string difference;
    } cases[] = {
        {"Equal", B("a\0b"), B("a\0b"), ""},
        {"BothEmpty", "", "", ""},
        {"InTheMiddle", B("ab\0d"), "abcd",
         "bytes differ at offset 2 (actual 4 bytes, expected 4 bytes): actual 00 64, expected 63 "
         "64"},
        {"ActualCutShort", "abc", "abcdef",
         "bytes differ at offset 3 (actual 3 bytes, expected 6 bytes): actual (end), expected 64 "
         "65 66"},
        {"ActualLonger", "ab", "a",
         "bytes differ at offset 1 (actual 2 bytes, expected 1 bytes): actual 62, expected (end)"},
        {"HighBytes", Bytes({0xFF, 0x80}), Bytes({0xFF, 0x7F}),
         "bytes differ at offset 1 (actual 2 bytes, expected 2 bytes): actual 80, expected 7f"},
        {"LateInAMegabyte", mb + "y" + std::string(20, 'z'), mb + "q",
         "bytes differ at offset 1048576 (actual 1048597 bytes, expected 1048577 bytes): actual "
         "79 7a 7a 7a 7a 7a 7a 7a ..., expected 71"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ByteDifference(c.actual, c.expected), c.difference);
        // "a" and "e" take the place of the two expressions' texts, which the message puts before
        // the report.
        const ::testing::AssertionResult same = SameBytes("a", "e", c.actual, c.expected);
        EXPECT_EQ(static_cast<bool>(same), c.difference.empty());
        if (!c.difference.empty()) {
            EXPECT_EQ(same.message(), "a and e: " + c.difference);
        }
    }
}

}  // namespace
}  // namespace corvatel::test
