// Synthetic executables and version tables for the tests of every layer,
// free of any test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/format/string_table.h"
#include "core/format/versions.h"

namespace corvatel::test {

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

// A user-data header ("MPQ" 1B): size bytes of user data, the archive header
// headerAt bytes further on from the user-data header, and own, the size of
// the user-data header itself.
std::string UserDataBytes(std::uint32_t headerAt, std::uint32_t size = 16, std::uint32_t own = 16);

// Executables of the four built-in versions with their field texts.
std::string BuiltinGameExe(int column, const std::vector<std::string>& texts = {});
std::string BuiltinEditorExe(int column, const std::vector<std::string>& texts = {});

// Where the tests append an archive behind a built-in game executable: the
// first multiple of 512 past its bytes.
inline constexpr std::size_t kGameArchiveAt = 1'000'448;
// exe filled up to kGameArchiveAt with the builder's filler byte, for an
// archive to follow.
std::string PaddedToArchive(std::string exe);
// The built-in game executable of column 1 with those field texts and an
// archive of 5000 bytes appended at kGameArchiveAt.
std::string GameWithArchive(const std::vector<std::string>& texts = {});

// A version-table entry of seven strings.
std::vector<std::string> Entry(std::string label, std::vector<std::string> positions);
// The list of a table as owned strings, the placeholder of an empty one included.
std::vector<std::string> Strings(const StringTable& table);
// The table file bytes for strings, written as the format lays them out.
std::string TableBytes(const std::vector<std::string>& strings);

}  // namespace corvatel::test
