/*
 * Turns bytes that may or may not be UTF-8 into text that can be shown. Utf8SequenceLength decides
 * what counts as valid UTF-8; PathText asks it at each position and sends what it rejects, byte by
 * byte, through Latin1ToUtf8. EscapeControls judges single bytes and knows nothing of sequences.
 */
#include "core/format/byte_text.h"

namespace corvatel {

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            // Two bytes hold every value from 0x80 up: E9 gives C3 (C0 | 3) and A9 (80 | 29).
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // The second byte's range keeps out overlong forms, surrogates and codes
    // past U+10FFFF; the bytes after it are any continuation byte.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size test comes first so that at(1) is not read past the end of a cut sequence.
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return length;
}

std::string PathText(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        const std::size_t n = Utf8SequenceLength(path);
        if (n > 0) {
            out += path.substr(0, n);
            path.remove_prefix(n);
        } else {
            // One byte only, so that a valid sequence right behind it is still found: in E9 C3 A9
            // the E9 is converted and C3 A9 stays.
            out += Latin1ToUtf8(path.substr(0, 1));
            path.remove_prefix(1);
        }
    }
    return out;
}

std::string EscapeControls(std::string_view bytes, bool upperHalf) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // UTF-8 text needs upperHalf false: its continuation bytes fall in 0x80 to 0x9F too, and
        // C3 89 would be torn apart.
        if (b < 0x20 || b == 0x7F || (upperHalf && b >= 0x80 && b <= 0x9F)) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace corvatel
