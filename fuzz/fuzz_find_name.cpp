// The name search against its definition: the first position where every
// byte of the text matches, A to Z matching a to z, every other byte only
// itself. Input: one byte giving the text's length, the text, then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/search/name_search.h"
#include "fuzz/check.h"

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

corvatel::FilePos PlainFind(std::string_view hay, std::string_view s) {
    if (hay.empty()) return 0;
    if (s.empty()) return 1;
    for (std::size_t at = 0; at + s.size() <= hay.size(); ++at) {
        std::size_t k = 0;
        while (k < s.size() && Fold(hay[at + k]) == Fold(s[k])) ++k;
        if (k == s.size()) return static_cast<corvatel::FilePos>(at + 1);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t m = std::min<std::size_t>(static_cast<unsigned char>(in[0]), size - 1);
    const std::string_view s = in.substr(1, m);
    const corvatel::FileText text{std::string(in.substr(1 + m))};
    const corvatel::FilePos pos = corvatel::FindName(text, s);
    FUZZ_CHECK(pos == PlainFind(text.bytes(), s));
    // The name found there: the file's own bytes of the match, then up to the
    // next zero byte; a match holding a zero byte ends after its zero bytes.
    if (pos > 0) {
        const std::string_view rest = text.bytes().substr(static_cast<std::size_t>(pos - 1));
        const std::string_view matched = rest.substr(0, s.size());
        std::string_view expected;
        if (const auto zero = matched.find('\0'); zero != std::string_view::npos)
            expected = matched.substr(0, matched.find_first_not_of('\0', zero));
        else
            expected = rest.substr(0, rest.find('\0', matched.size()));
        FUZZ_CHECK(corvatel::FoundNameAt(text, pos, s.size()) == expected);
    }
    return 0;
}
