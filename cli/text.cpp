/*
 * Works byte by byte on text of unknown encoding, stepping by the length Utf8SequenceLength
 * reports, where 0 means no valid character starts there. Display goes from file bytes to UTF-8,
 * and ArgumentBytes goes the other way for typed text.
 */
#include "cli/text.h"

namespace corvatel::cli {

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SequenceLength(text.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Utf8Replacing(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SequenceLength(text.substr(i));
        out += n == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(i, n);
        // A bad byte advances by one, so the loop still ends and a valid character right after it
        // is kept.
        i += n == 0 ? 1 : n;
    }
    return out;
}

std::string ArgumentBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(text[i]);
            continue;
        }
        // Two-byte sequences C2 80 .. C3 BF are the characters 128 to 255.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // For é, C3 A9, this gives (3 << 6) | 0x29 = 0xE9.
            out.push_back(static_cast<char>(((c & 0x03) << 6) |
                                            (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
            continue;
        }
        return std::string(text);  // not Latin-1 as UTF-8: the bytes as they are
    }
    return out;
}

std::string Readable(std::string_view bytes, bool terminal) {
    // Escaping comes first, while one byte is still one character; after conversion, continuation
    // bytes would fall in the 0x80 to 0x9F range.
    return '"' + Latin1ToUtf8(EscapeControls(bytes, terminal)) + '"';
}

std::string ShownText(std::string_view bytes, bool terminal) {
    return terminal ? Latin1ToUtf8(EscapeControls(bytes)) : Latin1ToUtf8(bytes);
}

}  // namespace corvatel::cli
