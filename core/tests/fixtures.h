// GoogleTest fixtures of the core and command-line tests: a temporary folder
// and byte-string assertions that name the first differing offset. The
// builders and byte helpers themselves are in core/tests/support/.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/current_exe.h"
#include "core/tests/support/builders.h"
#include "core/tests/support/bytes.h"

namespace corvatel::test {

// A fresh folder removed at the end of the test, with the file layer's fault
// plan cleared before and after.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(std::string_view name) const;
    std::string write(std::string_view name, const std::string& bytes) const;
    std::string read(std::string_view name) const;
    // Names of the files in the folder, sorted.
    std::vector<std::string> listing() const;
    // When the tests run as root: the folder and everything in it now belong
    // to the unprivileged user InChild runs as.
    void giveAway() const;
    std::filesystem::path dir_;
};

// For EXPECT_PRED_FORMAT2: succeeds when both hold the same bytes, otherwise
// fails with ByteDifference instead of printing both buffers whole.
::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr,
                                     std::string_view actual, std::string_view expected);

// The user and group a child runs as when the tests run as root.
inline constexpr unsigned kUnprivileged = 65534;

// Runs f in a child process and returns what f returned. With unprivileged,
// a child of root first becomes kUnprivileged (a child of any other user
// stays that user, who is unprivileged already). A child that has not
// finished within seconds is killed: the result is then "timed out".
std::string InChild(const std::function<std::string()>& f, bool unprivileged,
                    unsigned seconds = 20);

// InChild in two steps, so that several children run at once: each is
// started from the one thread of the test (a child forked while another
// thread holds the allocator's lock would wait for it for ever).
struct Child {
    int pid = -1;
    int fd = -1;  // the read end of the child's result
};
Child StartChild(const std::function<std::string()>& f, bool unprivileged, unsigned seconds = 20);
std::string FinishChild(const Child& child);

}  // namespace corvatel::test

namespace corvatel {
// How GoogleTest shows a CurrentExe whose comparison failed: every field, the
// view's boxes included.
void PrintTo(const CurrentExe& exe, std::ostream* os);
}  // namespace corvatel

#define EXPECT_SAME_BYTES(actual, expected) \
    EXPECT_PRED_FORMAT2(::corvatel::test::SameBytes, actual, expected)
#define ASSERT_SAME_BYTES(actual, expected) \
    ASSERT_PRED_FORMAT2(::corvatel::test::SameBytes, actual, expected)
