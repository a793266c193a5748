// Test fixtures: a temporary folder, byte strings with their zero bytes, and
// synthetic executables with words and fields at chosen positions.
#pragma once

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
