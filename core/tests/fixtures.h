// GoogleTest fixtures of the core and command-line tests: a temporary folder,
// child processes, the system's words for missing files, and byte-string
// assertions that name the first differing offset. The builders and byte
// helpers themselves are in core/tests/support/.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/edit/current_exe.h"
#include "core/tests/support/builders.h"
#include "core/tests/support/bytes.h"

namespace corvatel::test {

// The errno value of an exceeded disk quota. Windows has none; its full disk
// stands in.
#ifdef EDQUOT
inline constexpr int kQuotaExceeded = EDQUOT;
#else
inline constexpr int kQuotaExceeded = ENOSPC;
#endif

// One row of a table of file-layer failures: the nth call of kind op fails
// with err, and the error reported is of kind.
struct FaultCase {
    const char* name;
    io::Op op;
    std::uint64_t nth;
    int err;
    ErrorKind kind;

    // Clears the fault plan and arms this failure.
    void arm() const {
        io::FaultInjector::reset();
        io::FaultInjector::failAt(op, nth, err);
    }
};

// A UTF-8 path as the library's path and back: std::filesystem takes and
// gives a plain string in the system's code page, which is not UTF-8 on Windows.
std::filesystem::path FsPath(std::string_view utf8);
std::string Utf8(const std::filesystem::path& path);

// The system's words for a missing file, and for a file in a missing folder.
std::string MissingFileReason();
std::string MissingFolderReason();

// size bytes of zero pages that take memory only where they are written;
// data() is null when the system would not give them.
class ZeroPages {
public:
    explicit ZeroPages(std::size_t size);
    ~ZeroPages();
    ZeroPages(const ZeroPages&) = delete;
    ZeroPages& operator=(const ZeroPages&) = delete;
    char* data() const { return data_; }

private:
    char* data_ = nullptr;
    [[maybe_unused]] std::size_t size_ = 0;  // what munmap needs back; VirtualFree does not
};

// True when the tests may write where permission bits forbid it (root).
bool MayWriteAnywhere();

// A fresh folder removed at the end of the test, with the file layer's fault
// plan cleared before and after.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The path of name in the folder, '/' in name written as the system's separator.
    std::string path(std::string_view name) const;
    std::string write(std::string_view name, const std::string& bytes) const;
    // A file of length bytes that takes almost no room (sparse), with bytes
    // at each offset given.
    std::string sparse(std::string_view name, std::uint64_t length,
                       const std::vector<std::pair<std::uint64_t, std::string>>& parts = {}) const;
    std::string read(std::string_view name) const;
    // Names of the files in the folder, sorted.
    std::vector<std::string> listing() const;
#ifndef _WIN32  // owners and child processes as POSIX has them
    // When the tests run as root: the folder and everything in it now belong
    // to the unprivileged user InChild runs as.
    void giveAway() const;
#endif
    std::filesystem::path dir_;
};

#ifndef _WIN32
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
#endif

// For EXPECT_PRED_FORMAT2: succeeds when both hold the same bytes, otherwise
// fails with ByteDifference instead of printing both buffers whole.
::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr,
                                     std::string_view actual, std::string_view expected);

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
