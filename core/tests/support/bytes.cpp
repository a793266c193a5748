/*
 * Makes, stores and compares the byte strings the tests work on; files are opened in binary mode
 * so that line ends stay as they are. ByteDifference finds the first differing offset and has
 * HexFrom show a few bytes of each side from there.
 */
#include "core/tests/support/bytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace corvatel::test {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    // The cast keeps the low eight bits, so bytes from 0x80 up can be listed as plain numbers.
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::string Le32(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, just as an empty file does.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so fail() is asked only afterwards and covers
    // that step too.
    out.close();
    return !out.fail();
}

namespace {

// Up to kShown bytes from offset as hex pairs, "(end)" when there are none.
std::string HexFrom(std::string_view bytes, std::size_t offset) {
    constexpr std::size_t kShown = 8;
    if (offset >= bytes.size()) return "(end)";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    const std::size_t end = std::min(bytes.size(), offset + kShown);
    for (std::size_t i = offset; i < end; ++i) {
        // Without the unsigned type a byte from 0x80 up could be negative and index in front of
        // kDigits.
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (i > offset) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    if (end < bytes.size()) out += " ...";
    return out;
}

}  // namespace

std::string ByteDifference(std::string_view actual, std::string_view expected) {
    if (actual == expected) return {};
    // With both ends given, mismatch stops at the end of the shorter side: "ab" against "abc"
    // gives offset 2, shown as "(end)" against 63.
    const auto first =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
    const auto offset = static_cast<std::size_t>(first - actual.begin());
    return "bytes differ at offset " + std::to_string(offset) + " (actual " +
           std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size()) +
           " bytes): actual " + HexFrom(actual, offset) + ", expected " + HexFrom(expected, offset);
}

}  // namespace corvatel::test
