/*
 * Builds the bytes of test files in memory. ExeBuilder lays texts over a run of filler bytes, the
 * two Builtin functions use it to place field texts at the positions of a built-in version, and
 * GameWithArchive puts an archive behind such an executable. TableBytes lays out a string table by
 * itself, so its result does not depend on the encoder.
 */
#include "core/tests/support/builders.h"

#include "core/tests/support/bytes.h"

namespace corvatel::test {

// Positions start at 1, which is index 0 of the string; a pos of 0 is not allowed.
ExeBuilder& ExeBuilder::put(FilePos pos, std::string_view bytes) {
    const auto at = static_cast<std::size_t>(pos - 1);
    // Growing comes first, because replace throws when its start lies past the end. A gap before
    // the new bytes gets the filler.
    if (bytes_.size() < at + bytes.size()) bytes_.resize(at + bytes.size(), '\x90');
    bytes_.replace(at, bytes.size(), bytes);
    return *this;
}

ExeBuilder& ExeBuilder::field(FilePos pos, int width, std::string_view text) {
    std::string bytes(text);
    // Cuts a text longer than width as well, so it cannot run into the next field.
    bytes.resize(static_cast<std::size_t>(width), '\0');
    return put(pos, bytes);
}

ExeBuilder& ExeBuilder::archiveAt(std::size_t offset, std::size_t bodyLength) {
    // Cuts whatever lies past offset, or fills up to it, so that the archive starts exactly there.
    bytes_.resize(offset, '\x90');
    bytes_.append("MPQ\x1A\x20\0\0\0", 8);
    // The header's declared size, as far as the body reaches: the whole archive.
    const std::size_t size = 8 + bodyLength;
    // A bodyLength of 5000 gives the size 5008 = 0x1390, stored low byte first as 90 13 00 00. The
    // bytes after it are a pattern that repeats every 256 bytes.
    for (std::size_t i = 0; i < bodyLength; ++i)
        bytes_.push_back(static_cast<char>(i < 4 ? (size >> (8 * i)) & 0xFF : i * 7 + 3));
    return *this;
}

// In the bytes size comes before headerAt, the reverse of the parameters.
std::string UserDataBytes(std::uint32_t headerAt, std::uint32_t size, std::uint32_t own) {
    return std::string("MPQ\x1B", 4) + Le32(size) + Le32(headerAt) + Le32(own);
}

namespace {
// Texts are matched by index, so replacing the third one means giving the first two as well.
std::string TextOr(const std::vector<std::string>& texts, std::size_t i, std::string fallback) {
    return i < texts.size() ? texts[i] : fallback;
}
}  // namespace

std::string BuiltinGameExe(int column, const std::vector<std::string>& texts) {
    const auto p = InitBuiltinPositions();
    const auto c = static_cast<std::size_t>(column);
    ExeBuilder exe(1'000'000);
    exe.put(p.StarcraftIdPos[c], "Starcraft")
        .field(p.StarcraftMpq1Pos[c], 16, TextOr(texts, 0, "\\patch_rt.mpq"))
        .field(p.StarcraftMpq2Pos[c], 16, TextOr(texts, 1, "\\Broodat.mpq"))
        .field(p.StarcraftMpq3Pos[c], 16, TextOr(texts, 2, "\\Stardat.mpq"))
        .field(p.StarcraftInstallPos[c], 16, TextOr(texts, 3, "\\Install.exe"))
        .field(p.StarcraftEditorPos[c], 16, TextOr(texts, 4, "StarEdit.exe"));
    return exe.bytes();
}

std::string BuiltinEditorExe(int column, const std::vector<std::string>& texts) {
    const auto p = InitBuiltinPositions();
    const auto c = static_cast<std::size_t>(column);
    ExeBuilder exe(500'000);
    exe.put(p.StarEditIdPos[c], "StarEdit")
        .field(p.StarEditMpq1Pos[c], 16, TextOr(texts, 0, "\\patch_rt.mpq"))
        .field(p.StarEditMpq2Pos[c], 16, TextOr(texts, 1, "\\Broodat.mpq"))
        .field(p.StarEditMpq3Pos[c], 16, TextOr(texts, 2, "\\Stardat.mpq"))
        .field(p.StarEditChkPos[c], 24, TextOr(texts, 3, "staredit\\scenario.chk"));
    return exe.bytes();
}

std::string PaddedToArchive(std::string exe) {
    // An executable of 1,000,000 bytes gets 448 filler bytes; one longer than kGameArchiveAt would
    // be cut.
    exe.resize(kGameArchiveAt, '\x90');
    return exe;
}

std::string GameWithArchive(const std::vector<std::string>& texts) {
    return ExeBuilder(0).put(1, BuiltinGameExe(1, texts)).archiveAt(kGameArchiveAt, 5000).bytes();
}

std::vector<std::string> Entry(std::string label, std::vector<std::string> positions) {
    std::vector<std::string> e{std::move(label)};
    for (auto& p : positions) e.push_back(std::move(p));
    // Unused slots hold one zero byte rather than an empty string, and positions beyond
    // kEntrySlots are dropped.
    e.resize(kEntrySlots, std::string(1, '\0'));
    return e;
}

std::vector<std::string> Strings(const StringTable& table) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < table.size(); ++i) list.emplace_back(table[i]);
    return list;
}

std::string TableBytes(const std::vector<std::string>& strings) {
    const std::size_t n = strings.size();
    std::string head, body;
    head.push_back(static_cast<char>(n & 0xFF));
    head.push_back(static_cast<char>(n >> 8));
    // The first string starts behind the count and the n offsets: "ab" and "cde" get the offsets 2
    // + 2 * 2 = 6 and 8. The caller keeps the count and the offsets within 16 bits, as higher bits
    // are dropped without an error.
    std::size_t offset = 2 + 2 * n;
    for (const auto& s : strings) {
        head.push_back(static_cast<char>(offset & 0xFF));
        head.push_back(static_cast<char>(offset >> 8));
        offset += s.size();
        body += s;
    }
    return head + body;
}

}  // namespace corvatel::test
