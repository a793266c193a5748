/*
 * Converts string tables between a StringTable in memory and the bytes of a file. Reading runs
 * from ReadStringTable through ParseStringTable, which checks the count, the offset list and each
 * string's start; writing runs from WriteStringTable through EncodeStringTable. Both directions
 * work on a complete buffer, so an error in the content comes back before the caller's table or
 * the file at path is changed. ReadStringCount stands apart and reads only the first two bytes.
 */
#include "core/string_table.h"

#include <array>

#include "core/file_io.h"

namespace corvatel {
namespace {

// Low byte first. The casts matter where char is signed: 0xF0 would otherwise be widened with its
// upper bits set. The caller guarantees that offset + 1 lies inside b.
std::uint32_t u16At(const std::string& b, std::size_t offset) {
    return static_cast<unsigned char>(b[offset]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[offset + 1])) << 8;
}

}  // namespace

void StringTable::append(std::string s) {
    // Without this the empty placeholder would stay in the list as string 0, and count would be
    // one short of its size.
    if (count == 0)
        strings.clear();
    strings.push_back(std::move(s));
    ++count;
}

Result<std::int32_t> ReadStringCount(const std::string& path) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    std::array<char, 2> head{};
    CORVATEL_TRY(file->readZeroFilled(0, head));
    CORVATEL_TRY(file->close());
    // Up to 65,535 can come back: neither the limit of 32,767 nor the file's length is checked
    // here, as ParseStringTable does.
    return static_cast<std::int32_t>(static_cast<unsigned char>(head[0]) +
                                     256 * static_cast<unsigned char>(head[1]));
}

Result<StringTable> ParseStringTable(const std::string& b, const std::string& path) {
    StringTable table;
    const std::size_t length = b.size();
    std::uint32_t n = 0;
    if (length >= 1) n = static_cast<unsigned char>(b[0]);
    if (length >= 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8;
    // An empty file, or one with a zero count, is a valid empty table: the default one with its
    // placeholder.
    if (n == 0) return table;
    // The count is a signed 16-bit number in the format; 32,768 and more is not a table.
    if (n >= 32768)
        return Error::other(path, "not a string table: its count " + std::to_string(n) +
                                      " is more than 32,767");
    if (length < 2 + 2 * static_cast<std::size_t>(n))
        return Error::other(path, "not a string table: the file ends inside its list of " +
                                      std::to_string(n) + " offsets");

    std::vector<std::uint32_t> offsets(n);
    for (std::uint32_t i = 0; i < n; ++i) offsets[i] = u16At(b, 2 + 2 * std::size_t{i});
    const std::uint32_t first = offsets[0];

    table.strings.clear();
    table.strings.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t off = offsets[i];
        // A string ends at the first greater offset met when cycling through
        // the list from the entry after it, at the first string's offset when
        // it lies below it, and at the end of the file when nothing exceeds it.
        std::uint64_t end = length;
        // With offsets 8, 12, 10 and a length of 14, string 0 ends at 12, string 1 at 14 and
        // string 2 at 12. The comparison is strict, so an equal offset does not end a string.
        for (std::uint32_t step = 1; step < n; ++step) {
            const std::uint32_t j = (i + step) % n;
            const std::uint32_t cand = off < first ? first : offsets[j];
            if (cand > off) {
                end = cand;
                break;
            }
        }
        if (end < off)
            return Error::other(path, "not a string table: string " + std::to_string(i) +
                                          " starts at offset " + std::to_string(off) +
                                          ", past the end of the file");
        // A string that starts past the end but ends further still is empty.
        const std::size_t from = std::min<std::size_t>(off, length);
        const std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(end), length);
        table.strings.push_back(b.substr(from, to - from));
    }
    table.count = static_cast<std::int32_t>(n);
    return table;
}

Status ReadStringTable(const std::string& path, StringTable& table) {
    auto bytes = io::readAll(path);
    if (!bytes) return bytes.error();
    auto parsed = ParseStringTable(*bytes, path);
    if (!parsed) return parsed.error();
    table = std::move(*parsed);
    return {};
}

Result<std::string> EncodeStringTable(const StringTable& table, const std::string& path) {
    const std::size_t n = table.count > 0 ? static_cast<std::size_t>(table.count) : 0;
    // Both fields are public, so count can disagree with the list.
    if (n > table.strings.size())
        return Error::other(path, "the table holds fewer strings than its count");
    std::size_t total = 2 + 2 * n;
    for (std::size_t i = 0; i < n; ++i) {
        // Every offset, the last one included, must fit in 16 bits.
        if (total > 0xFFFF)
            return Error::other(path, "the strings are too long for a string table: string " +
                                          std::to_string(i) + " would start at offset " +
                                          std::to_string(total) + ", above the format's limit of 65535");
        total += table.strings[i].size();
    }
    std::string out;
    out.reserve(total);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    std::size_t offset = 2 + 2 * n;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<char>(offset & 0xFF));
        out.push_back(static_cast<char>(offset >> 8));
        offset += table.strings[i].size();
    }
    for (std::size_t i = 0; i < n; ++i) out += table.strings[i];
    return out;
}

Status WriteStringTable(const std::string& path, const StringTable& table) {
    auto bytes = EncodeStringTable(table, path);
    if (!bytes) return bytes.error();
    return io::replaceWith(path, *bytes);
}

}  // namespace corvatel
