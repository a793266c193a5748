// String-table files: a 16-bit count, a list of 16-bit offsets, then the bytes
// of the strings. The version table and the name list files use this format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/error.h"

namespace corvatel {

// The working table. When count() is 0 the list holds one empty placeholder;
// otherwise it holds exactly count() strings.
//
// The strings are views into one buffer: a table read from a file keeps that
// file's bytes once, however many of its strings share them, so its memory
// stays proportional to the file's size.
class StringTable {
public:
    StringTable() = default;

    std::int32_t count() const { return count_; }
    // The length of the list: count(), or 1 for the placeholder.
    std::size_t size() const { return spans_.size(); }
    // String i of the list, i < size(). Valid until the table changes.
    std::string_view operator[](std::size_t i) const {
        return std::string_view(bytes_).substr(spans_[i].offset, spans_[i].length);
    }

    void clear();
    // Appends a string, replacing the placeholder of an empty table.
    void append(std::string_view s);
    // Keeps the first n strings (n <= count()); 0 leaves an empty table.
    void truncate(std::int32_t n);

    friend bool operator==(const StringTable& a, const StringTable& b);

private:
    friend Result<StringTable> ParseStringTable(std::string bytes, const std::string& path);
    struct Span {
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    std::string bytes_;
    std::vector<Span> spans_{Span{}};
    std::int32_t count_ = 0;
};

// The count stored in the first two bytes; missing bytes count as zero.
Result<std::int32_t> ReadStringCount(const std::string& path);

// Replaces table with the file's strings. A file that cannot be read leaves
// table exactly as it was.
Status ReadStringTable(const std::string& path, StringTable& table);

// The strings of a string-table file held in memory.
Result<StringTable> ParseStringTable(std::string bytes, const std::string& path);

// Where each string of a table ends, by the reading rule: at the first offset
// greater than its own met when cycling through the list from the entry after
// it; at the first string's offset when its own lies below that; at length
// when no offset exceeds its own. Linear in the number of offsets.
std::vector<std::uint64_t> StringEnds(const std::vector<std::uint32_t>& offsets,
                                      std::uint64_t length);

// The bytes WriteStringTable stores for table, or an error when a string would
// need an offset of 65,536 or more.
Result<std::string> EncodeStringTable(const StringTable& table, const std::string& path);

// Writes the first count strings of table to path, replacing the file as a
// whole: a failure leaves any earlier file at path as it was.
Status WriteStringTable(const std::string& path, const StringTable& table);

}  // namespace corvatel
