#include "core/search/name_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "core/io/file_io.h"
#include "core/io/pieces.h"

namespace corvatel {
namespace {

constexpr std::array<unsigned char, 256> MakeFold() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return t;
}
// A to Z folded to a to z; every other byte stays itself.
constexpr std::array<unsigned char, 256> kFold = MakeFold();

inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }
constexpr bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How often a byte turns up in executables and their data, roughly: the
// search looks for the needle's least common byte first. Letters count both
// of their cases.
constexpr std::array<std::uint8_t, 256> MakeRank() {
    std::array<std::uint8_t, 256> r{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t v = 60;  // other high bytes
        if (c < 0x20)
            v = 70;  // control bytes
        else if (c >= '0' && c <= '9')
            v = 90;
        else if (IsLetter(static_cast<unsigned char>(c)))
            v = 120;
        else if (c < 0x7F)
            v = 40;  // punctuation: . \ _ -
        r[static_cast<std::size_t>(c)] = v;
    }
    for (char c : std::string_view("etaoinsrETAOINSR")) r[static_cast<unsigned char>(c)] = 140;
    r[' '] = 130;
    r[0x00] = 255;
    r[0xFF] = 220;
    for (int c : {0x90, 0xCC, 0x8B, 0x89, 0x83, 0x01, 0x04, 0x08, 0x10, 0xC0, 0xE8, 0x0F})
        r[static_cast<std::size_t>(c)] = 200;
    r['$'] = 150;
    return r;
}
constexpr std::array<std::uint8_t, 256> kRank = MakeRank();

// Folded comparison of m bytes.
inline bool SameFolded(const char* a, const unsigned char* folded, std::size_t m) {
    for (std::size_t i = 0; i < m; ++i)
        if (Fold(a[i]) != folded[i]) return false;
    return true;
}

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Horspool over folded bytes from offset from: the fallback when the
// needle's rarest byte is common in this file.
std::size_t Horspool(std::string_view hay, const std::string& folded, std::size_t from) {
    const std::size_t n = hay.size();
    const std::size_t m = folded.size();
    const auto* needle = reinterpret_cast<const unsigned char*>(folded.data());
    std::array<std::size_t, 256> shift;
    shift.fill(m);
    for (std::size_t i = 0; i + 1 < m; ++i) {
        const std::size_t s = m - 1 - i;
        shift[needle[i]] = s;
        // An upper-case byte of the file folds to the needle's lower-case one.
        if (needle[i] >= 'a' && needle[i] <= 'z') shift[needle[i] - ('a' - 'A')] = s;
    }
    const unsigned char last = needle[m - 1];
    const char* h = hay.data();
    for (std::size_t at = from; at + m <= n;) {
        const auto c = static_cast<unsigned char>(h[at + m - 1]);
        if (kFold[c] == last && SameFolded(h + at, needle, m - 1)) return at;
        at += shift[c];
    }
    return kNone;
}

// The two needle bytes the filter looks at, both cases of each, and the
// needle itself for the comparison of each candidate.
struct Filter {
    const char* h;
    std::size_t n;
    const unsigned char* needle;
    std::size_t m;
    std::size_t i1, i2;  // positions in the needle
    unsigned char lo1, up1, lo2, up2;
};

// Candidates verified before the filter counts as passing too many: from
// then on more than one candidate in 64 bytes hands over to Horspool.
constexpr std::size_t kDenseAfter = 256;
inline bool Dense(std::size_t candidates, std::size_t start) {
    return candidates >= kDenseAfter && candidates * 64 > start;
}
constexpr std::size_t kDense = kNone - 1;

// One start at a time: the tail the wide filters leave, and the whole file
// where no wide filter is there.
std::size_t ScanPlain(const Filter& f, std::size_t& s, std::size_t& candidates) {
    const std::size_t last = f.n - f.m;
    for (; s <= last; ++s) {
        const auto a = static_cast<unsigned char>(f.h[s + f.i1]);
        const auto b = static_cast<unsigned char>(f.h[s + f.i2]);
        if ((a != f.lo1 && a != f.up1) || (b != f.lo2 && b != f.up2)) continue;
        if (SameFolded(f.h + s, f.needle, f.m)) return s;
        if (Dense(++candidates, s)) {
            ++s;
            return kDense;
        }
    }
    return kNone;
}

#if defined(__x86_64__)

// Checks the candidates of one block's mask, lowest first.
inline std::size_t CheckMask(const Filter& f, std::size_t s, std::uint32_t mask,
                             std::size_t& candidates) {
    for (; mask != 0; mask &= mask - 1) {
        const std::size_t at = s + static_cast<std::size_t>(__builtin_ctz(mask));
        if (SameFolded(f.h + at, f.needle, f.m)) return at;
        ++candidates;
    }
    return kNone;
}

// 16 starts at a time: the two bytes of each start compared with both
// cases at once, the needle compared only where both match.
std::size_t ScanSse2(const Filter& f, std::size_t& s, std::size_t& candidates) {
    constexpr std::size_t kWidth = 16;
    const std::size_t last = f.n - f.m;
    const __m128i lo1 = _mm_set1_epi8(static_cast<char>(f.lo1));
    const __m128i up1 = _mm_set1_epi8(static_cast<char>(f.up1));
    const __m128i lo2 = _mm_set1_epi8(static_cast<char>(f.lo2));
    const __m128i up2 = _mm_set1_epi8(static_cast<char>(f.up2));
    for (; s <= last && last - s >= kWidth - 1; s += kWidth) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.h + s + f.i1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.h + s + f.i2));
        const __m128i both =
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, lo1), _mm_cmpeq_epi8(a, up1)),
                          _mm_or_si128(_mm_cmpeq_epi8(b, lo2), _mm_cmpeq_epi8(b, up2)));
        const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(both));
        if (mask == 0) continue;
        if (const std::size_t at = CheckMask(f, s, mask, candidates); at != kNone) return at;
        if (Dense(candidates, s)) {
            s += kWidth;
            return kDense;
        }
    }
    return ScanPlain(f, s, candidates);
}

// The same, 32 starts at a time.
__attribute__((target("avx2"))) std::size_t ScanAvx2(const Filter& f, std::size_t& s,
                                                     std::size_t& candidates) {
    constexpr std::size_t kWidth = 32;
    const std::size_t last = f.n - f.m;
    const __m256i lo1 = _mm256_set1_epi8(static_cast<char>(f.lo1));
    const __m256i up1 = _mm256_set1_epi8(static_cast<char>(f.up1));
    const __m256i lo2 = _mm256_set1_epi8(static_cast<char>(f.lo2));
    const __m256i up2 = _mm256_set1_epi8(static_cast<char>(f.up2));
    for (; s <= last && last - s >= kWidth - 1; s += kWidth) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.h + s + f.i1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.h + s + f.i2));
        const __m256i both =
            _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, lo1), _mm256_cmpeq_epi8(a, up1)),
                             _mm256_or_si256(_mm256_cmpeq_epi8(b, lo2), _mm256_cmpeq_epi8(b, up2)));
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
        if (mask == 0) continue;
        if (const std::size_t at = CheckMask(f, s, mask, candidates); at != kNone) return at;
        if (Dense(candidates, s)) {
            s += kWidth;
            return kDense;
        }
    }
    return ScanSse2(f, s, candidates);
}

#endif

SearchPath g_path = SearchPath::Auto;

// Asked of the processor by the first search, not at the program's start:
// the compiler's own feature test (__builtin_cpu_supports) brings a
// constructor that runs a dozen CPUID queries before main, each one a trap
// to the hypervisor in a virtual machine, in every command.
bool HasAvx2() {
#if defined(__x86_64__)
    static const bool has = [] {
        unsigned eax = 0;
        unsigned ebx = 0;
        unsigned ecx = 0;
        unsigned edx = 0;
        if (__get_cpuid_max(0, nullptr) < 7) return false;
        __cpuid(1, eax, ebx, ecx, edx);
        constexpr unsigned kOsXsave = 1u << 27;
        constexpr unsigned kAvx = 1u << 28;
        if ((ecx & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
        // The system saves the vector registers' upper halves (XCR0: SSE and AVX state).
        unsigned xcr0 = 0;
        unsigned xcr0High = 0;
        __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
        if ((xcr0 & 0x6u) != 0x6u) return false;
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        constexpr unsigned kAvx2 = 1u << 5;
        return (ebx & kAvx2) != 0;
    }();
    return has;
#else
    return false;
#endif
}

// The scan the processor and the chosen path allow.
std::size_t Scan(const Filter& f, std::size_t& s, std::size_t& candidates) {
#if defined(__x86_64__)
    switch (g_path) {
        case SearchPath::Plain: return ScanPlain(f, s, candidates);
        case SearchPath::Sse2: return ScanSse2(f, s, candidates);
        case SearchPath::Avx2:
        case SearchPath::Auto: break;
    }
    return HasAvx2() ? ScanAvx2(f, s, candidates) : ScanSse2(f, s, candidates);
#else
    return ScanPlain(f, s, candidates);
#endif
}

// The first offset of the folded needle in hay, or kNone.
std::size_t Search(std::string_view hay, const std::string& folded) {
    const std::size_t n = hay.size();
    const std::size_t m = folded.size();
    if (m > n) return kNone;
    const auto* needle = reinterpret_cast<const unsigned char*>(folded.data());

    // The needle's two least common bytes (the same one for a needle of
    // one byte); of equally rare ones, the second is taken far from the first,
    // so that the two rarely match together by chance.
    std::size_t i1 = 0;
    for (std::size_t i = 1; i < m; ++i)
        if (kRank[needle[i]] < kRank[needle[i1]]) i1 = i;
    std::size_t i2 = i1;
    auto distance = [&](std::size_t i) { return i > i1 ? i - i1 : i1 - i; };
    for (std::size_t i = 0; i < m; ++i) {
        if (i == i1) continue;
        if (i2 == i1 || kRank[needle[i]] < kRank[needle[i2]] ||
            (kRank[needle[i]] == kRank[needle[i2]] && distance(i) > distance(i2)))
            i2 = i;
    }
    auto upper = [](unsigned char c) {
        return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    };
    const Filter f{hay.data(),        n,          needle,           m, i1, i2, needle[i1],
                   upper(needle[i1]), needle[i2], upper(needle[i2])};
    std::size_t s = 0;
    std::size_t candidates = 0;
    const std::size_t at = Scan(f, s, candidates);
    // When candidates come too thickly the skipping search does better on the rest.
    if (at == kDense) return Horspool(hay, folded, s);
    return at;
}

// The same over pieces of 4 MiB searched on several threads. Each piece is
// searched with the needle's length less one byte of the next piece, for the
// matches that start in it and end in the next; the lowest piece with a match
// holds the first one.
std::size_t SearchInPieces(std::string_view hay, const std::string& folded) {
    const std::size_t m = folded.size();
    const std::size_t piece = std::max(std::size_t{4} << 20, m);
    // Each piece's first match; a thread writes only its own piece's.
    std::vector<std::size_t> at(hay.size() / piece + 1, kNone);
    const std::optional<std::size_t> first = LookThrough(hay.size(), piece, [&](const Piece& p) {
        const std::size_t end = hay.size() - p.end >= m - 1 ? p.end + m - 1 : hay.size();
        const std::size_t found = Search(hay.substr(p.begin, end - p.begin), folded);
        if (found == kNone) return false;
        at[p.index] = p.begin + found;
        return true;
    });
    return first ? at[*first] : kNone;
}

}  // namespace

void UseSearchPath(SearchPath path) { g_path = path; }

bool HasSearchPath(SearchPath path) {
#if defined(__x86_64__)
    return path != SearchPath::Avx2 || HasAvx2();
#else
    return path == SearchPath::Auto || path == SearchPath::Plain;
#endif
}

FilePos FindName(const FileText& text, std::string_view s) {
    const std::string_view hay = text.bytes();
    if (hay.empty()) return 0;
    if (s.empty()) return 1;
    std::string folded(s);
    for (char& c : folded) c = static_cast<char>(Fold(c));
    const std::size_t at = SearchInPieces(hay, folded);
    // FileText holds no more bytes than positions can number.
    return at == kNone ? 0 : ToFilePos(at).value_or(0);
}

std::string Get0Char(const FileText& file, std::string_view Text, FilePos offset) {
    if (const auto zero = Text.find('\0'); zero != std::string_view::npos) {
        const auto after = Text.find_first_not_of('\0', zero);
        return std::string(Text.substr(0, after));
    }
    std::string name(Text);
    const std::string_view bytes = file.bytes();
    if (offset < 1) return name;
    const std::size_t from = static_cast<std::size_t>(ToOffset(offset)) + Text.size();
    if (from >= bytes.size()) return name;
    const auto* p =
        static_cast<const char*>(std::memchr(bytes.data() + from, 0, bytes.size() - from));
    const std::size_t to = p ? static_cast<std::size_t>(p - bytes.data()) : bytes.size();
    name.append(bytes.substr(from, to - from));
    return name;
}

std::string ShownText(std::string_view name) {
    return std::string(name.substr(0, name.find('\0')));
}

std::string FoundNameAt(const FileText& file, FilePos pos, std::size_t searchLength) {
    if (pos < 1) return {};
    const std::string_view matched =
        file.bytes().substr(static_cast<std::size_t>(ToOffset(pos)), searchLength);
    return Get0Char(file, matched, pos);
}

}  // namespace corvatel
