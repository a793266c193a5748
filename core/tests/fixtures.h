// Test fixtures: a temporary folder, byte strings with their zero bytes, and
// synthetic executables with words and fields at chosen positions.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/string_table.h"
#include "core/versions.h"

namespace corvatel::testing {

// Bytes from a string literal, zero bytes included: B("ab\0c") has 4 bytes.
template <std::size_t N>
std::string B(const char (&s)[N]) {
    return std::string(s, N - 1);
}
// Bytes from numbers: Bytes({0x03, 0x00, 0x61}).
std::string Bytes(std::initializer_list<int> values);

// The errno value of an exceeded disk quota. Windows has none; its full disk
// stands in.
#ifdef EDQUOT
inline constexpr int kQuotaExceeded = EDQUOT;
#else
inline constexpr int kQuotaExceeded = ENOSPC;
#endif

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
    std::size_t size_ = 0;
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

// A synthetic executable: a length and the bytes placed at 1-based positions.
class ExeBuilder {
public:
    explicit ExeBuilder(std::size_t length) : bytes_(length, '\x90') {}
    ExeBuilder& put(FilePos pos, std::string_view bytes);
    // A field: text then zero bytes up to width.
    ExeBuilder& field(FilePos pos, int width, std::string_view text);
    // An archive appended at offset: the signature then body bytes, the first
    // four of them the archive's size as its header declares it.
    ExeBuilder& archiveAt(std::size_t offset, std::size_t bodyLength);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Executables of the four built-in versions with their field texts.
std::string BuiltinGameExe(int column, const std::vector<std::string>& texts = {});
std::string BuiltinEditorExe(int column, const std::vector<std::string>& texts = {});

// A version-table entry of seven strings.
std::vector<std::string> Entry(std::string label, std::vector<std::string> positions);
// The list of a table as owned strings, the placeholder of an empty one included.
std::vector<std::string> Strings(const StringTable& table);
// The table file bytes for strings, written as the format lays them out.
std::string TableBytes(const std::vector<std::string>& strings);

}  // namespace corvatel::testing
