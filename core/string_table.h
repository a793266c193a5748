// String-table files: a 16-bit count, a list of 16-bit offsets, then the bytes
// of the strings. The version table and the name list files use this format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"

namespace corvatel {

// The working table. When count is 0 the list holds one empty placeholder;
// otherwise it holds exactly count strings.
struct StringTable {
    std::vector<std::string> strings{std::string()};
    std::int32_t count = 0;

    void clear() {
        strings.assign(1, std::string());
        count = 0;
    }
    // Appends a string, replacing the placeholder of an empty table.
    void append(std::string s);
    friend bool operator==(const StringTable&, const StringTable&) = default;
};

// The count stored in the first two bytes; missing bytes count as zero.
Result<std::int32_t> ReadStringCount(const std::string& path);

// Replaces table with the file's strings. A file that cannot be read leaves
// table exactly as it was.
Status ReadStringTable(const std::string& path, StringTable& table);

// The strings of a string-table file held in memory.
Result<StringTable> ParseStringTable(const std::string& bytes, const std::string& path);

// The bytes WriteStringTable stores for table, or an error when a string would
// need an offset of 65,536 or more.
Result<std::string> EncodeStringTable(const StringTable& table, const std::string& path);

// Writes the first count strings of table to path, replacing the file as a
// whole: a failure leaves any earlier file at path as it was.
Status WriteStringTable(const std::string& path, const StringTable& table);

}  // namespace corvatel
