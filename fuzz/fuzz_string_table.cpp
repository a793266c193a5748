// The string-table reader against the reading rule as stated: a count, the
// offsets, and each string's end found by a cyclic scan from the entry after
// it. Long lists are only read (time and memory are the check there): the
// plain scan is quadratic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/format/string_table.h"
#include "fuzz/check.h"

namespace {

using corvatel::StringTable;

constexpr std::size_t kPlainLimit = 2048;

std::uint32_t U16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// The strings as (from, to) pairs into b, or false where the read must fail.
bool PlainRead(std::string_view b, std::vector<std::pair<std::size_t, std::size_t>>& out) {
    const std::size_t length = b.size();
    std::uint32_t n = length >= 1 ? static_cast<unsigned char>(b[0]) : 0;
    if (length >= 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8;
    if (n == 0) return true;
    if (n >= 32768 || length < 2 + 2 * std::size_t{n}) return false;
    const std::uint32_t first = U16(b, 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t off = U16(b, 2 + 2 * std::size_t{i});
        std::uint64_t end = length;
        std::uint32_t j = i + 1 == n ? 0 : i + 1;
        while (j != i) {
            const std::uint32_t cand = off < first ? first : U16(b, 2 + 2 * std::size_t{j});
            if (cand > off) {
                end = cand;
                break;
            }
            j = j + 1 == n ? 0 : j + 1;
        }
        if (end < off) return false;
        const std::size_t from = off < length ? off : length;
        const std::size_t to = end < length ? static_cast<std::size_t>(end) : length;
        out.emplace_back(from, to);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto table = corvatel::ParseStringTable(bytes, "fuzz.tbl");
    const std::size_t n = size >= 2 ? U16(bytes, 0) : (size == 1 ? bytes[0] & 0xFF : 0);
    if (n > kPlainLimit) return 0;

    std::vector<std::pair<std::size_t, std::size_t>> expected;
    const bool readable = PlainRead(bytes, expected);
    FUZZ_CHECK(table.ok() == readable);
    if (!readable) return 0;
    FUZZ_CHECK(table->count() == static_cast<std::int32_t>(expected.size()));
    if (expected.empty()) {
        FUZZ_CHECK(table->size() == 1 && (*table)[0].empty());
        return 0;
    }
    FUZZ_CHECK(table->size() == expected.size());
    bool anyEmpty = false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto [from, to] = expected[i];
        FUZZ_CHECK((*table)[i] == std::string_view(bytes).substr(from, to - from));
        anyEmpty = anyEmpty || from == to;
    }
    // Written and read again, a table without empty strings comes back whole.
    if (!anyEmpty) {
        auto encoded = corvatel::EncodeStringTable(*table, "fuzz.tbl");
        if (encoded) {
            auto back = corvatel::ParseStringTable(*encoded, "fuzz.tbl");
            FUZZ_CHECK(back.ok());
            FUZZ_CHECK(*back == *table);
        }
    }
    return 0;
}
