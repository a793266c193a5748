/*
 * Loads and saves string tables. Reading goes from ReadStringTable to ParseStringTable, which
 * takes the offsets from the file, lets StringEnds work out where each string stops and keeps the
 * file's bytes with one span per string. Writing goes through EncodeStringTable, which lays the
 * strings out one after another, so strings that shared bytes in the file read no longer share
 * them in the file written. Throughout, spans_ holds at least one entry: with count_ 0 it is the
 * placeholder.
 */
#include "core/format/string_table.h"

#include <algorithm>
#include <array>

#include "core/io/file_io.h"

namespace corvatel {
namespace {

// The low byte comes first. Both offset and offset + 1 must lie inside b, which is not checked
// here.
std::uint32_t U16At(const std::string& b, std::size_t offset) {
    return static_cast<unsigned char>(b[offset]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[offset + 1])) << 8;
}

}  // namespace

void StringTable::clear() {
    bytes_.clear();
    spans_.assign(1, Span{});
    count_ = 0;
}

void StringTable::append(std::string_view s) {
    // The placeholder is in spans_ but not in count_; left there, it would become string 0.
    if (count_ == 0) spans_.clear();
    // The span is recorded before the bytes go in, because the buffer's old size is the new
    // string's offset.
    spans_.push_back(Span{bytes_.size(), s.size()});
    bytes_.append(s);
    ++count_;
}

void StringTable::truncate(std::int32_t n) {
    if (n <= 0) {
        clear();
        return;
    }
    if (n >= count_) return;
    // The dropped strings' bytes stay in bytes_: the spans of a parsed table may overlap or lie in
    // any order, so cutting the buffer could damage a kept string.
    spans_.resize(static_cast<std::size_t>(n));
    count_ = n;
}

bool operator==(const StringTable& a, const StringTable& b) {
    // The counts matter as well as the sizes: an empty table and a table of one empty string both
    // have size 1 and an empty text at 0.
    if (a.count_ != b.count_ || a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

Result<std::int32_t> ReadStringCount(const std::string& path) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    std::array<char, 2> head{};
    CORVATEL_TRY(file->readZeroFilled(0, head));
    CORVATEL_TRY(file->close());
    return static_cast<std::int32_t>(static_cast<unsigned char>(head[0]) +
                                     256 * static_cast<unsigned char>(head[1]));
}

std::vector<std::uint64_t> StringEnds(const std::vector<std::uint32_t>& offsets,
                                      std::uint64_t length) {
    const std::size_t n = offsets.size();
    std::vector<std::uint64_t> ends(n, length);
    if (n == 0) return ends;
    // The next greater offset in cyclic order, for every entry at once: walk
    // the list twice from its end, keeping a stack of the offsets met so far
    // that no nearer entry hides (strictly decreasing from the bottom). The
    // second pass stands for the entries that the cycle meets after the wrap.
    std::vector<std::uint32_t> stack;
    stack.reserve(n);
    // With offsets 10, 20, 15 and length 30, the ends become 20, 30, 20: 15 finds 20 after the
    // wrap, and 20 finds nothing greater and keeps length.
    for (std::size_t k = 2 * n; k-- > 0;) {
        const std::uint32_t off = offsets[k % n];
        while (!stack.empty() && stack.back() <= off) stack.pop_back();
        if (k < n && !stack.empty()) ends[k] = stack.back();
        stack.push_back(off);
    }
    // This overrides the cyclic result: with offsets 10, 4, 6 the string at 4 ends at 10, not at
    // 6.
    const std::uint32_t first = offsets[0];
    for (std::size_t i = 0; i < n; ++i)
        if (offsets[i] < first) ends[i] = first;
    return ends;
}

Result<StringTable> ParseStringTable(std::string b, const std::string& path) {
    StringTable table;
    const std::size_t length = b.size();
    std::uint32_t n = 0;
    if (length >= 1) n = static_cast<unsigned char>(b[0]);
    if (length >= 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8;
    // An empty file or a zero count is an empty table, not an error. A lone nonzero byte goes on
    // and fails the length check below.
    if (n == 0) return table;
    // The count is a signed 16-bit number in the format; 32,768 and more is not a table.
    if (n >= 32768)
        return Error::other(path, "not a string table: its count " + std::to_string(n) +
                                      " is more than 32,767");
    if (length < 2 + 2 * static_cast<std::size_t>(n))
        return Error::other(path, "not a string table: the file ends inside its list of " +
                                      std::to_string(n) + " offsets");

    std::vector<std::uint32_t> offsets(n);
    for (std::uint32_t i = 0; i < n; ++i) offsets[i] = U16At(b, 2 + 2 * std::size_t{i});
    const std::vector<std::uint64_t> ends = StringEnds(offsets, length);

    table.spans_.clear();
    table.spans_.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t off = offsets[i];
        // The largest offset finds no greater one and ends at length, so it fails here when it
        // lies past the file's end. An offset equal to length passes and gives an empty string.
        if (ends[i] < off)
            return Error::other(path, "not a string table: string " + std::to_string(i) +
                                          " starts at offset " + std::to_string(off) +
                                          ", past the end of the file");
        // A string that starts past the end but ends further still is empty.
        const std::size_t from = std::min<std::size_t>(off, length);
        const std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(ends[i]), length);
        table.spans_.push_back(StringTable::Span{from, to - from});
    }
    // The whole file is kept, count and offset list included, because the spans count from its
    // first byte.
    table.bytes_ = std::move(b);
    table.count_ = static_cast<std::int32_t>(n);
    return table;
}

Status ReadStringTable(const std::string& path, StringTable& table) {
    auto bytes = io::ReadAll(path);
    if (!bytes) return bytes.error();
    auto parsed = ParseStringTable(std::move(*bytes), path);
    if (!parsed) return parsed.error();
    // Reached only after both the read and the parse succeeded, so a failure leaves the caller's
    // table alone.
    table = std::move(*parsed);
    return {};
}

Result<std::string> EncodeStringTable(const StringTable& table, const std::string& path) {
    const std::size_t n = table.count() > 0 ? static_cast<std::size_t>(table.count()) : 0;
    // At the top of each turn total is the offset of string i. With two strings the first starts
    // at 6, so 65,529 bytes in it still put the second at 65,535. The last string's own length is
    // not limited. The check also caps the count: 32,767 strings would put even the first at
    // 65,536.
    std::size_t total = 2 + 2 * n;
    for (std::size_t i = 0; i < n; ++i) {
        // Every offset, the last one included, must fit in 16 bits.
        if (total > 0xFFFF)
            return Error::other(path, "the strings are too long for a string table: string " +
                                          std::to_string(i) + " would start at offset " +
                                          std::to_string(total) +
                                          ", above the format's limit of 65535");
        total += table[i].size();
    }
    std::string out;
    out.reserve(total);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    std::size_t offset = 2 + 2 * n;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<char>(offset & 0xFF));
        out.push_back(static_cast<char>(offset >> 8));
        offset += table[i].size();
    }
    for (std::size_t i = 0; i < n; ++i) out += table[i];
    return out;
}

Status WriteStringTable(const std::string& path, const StringTable& table) {
    auto bytes = EncodeStringTable(table, path);
    if (!bytes) return bytes.error();
    return io::ReplaceWith(path, *bytes);
}

}  // namespace corvatel
