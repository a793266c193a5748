#include "cli/text.h"

namespace corvatel::cli {

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t extra = c < 0x80                ? 0
                                  : c >= 0xC2 && c < 0xE0 ? 1
                                  : c >= 0xE0 && c < 0xF0 ? 2
                                  : c >= 0xF0 && c < 0xF5 ? 3
                                                          : 4;
        if (extra == 4 || i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::string PathText(std::string_view path) {
    return IsUtf8(path) ? std::string(path) : Latin1ToUtf8(path);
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
            out.push_back(static_cast<char>(((c & 0x03) << 6) |
                                            (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
            continue;
        }
        return std::string(text);  // not Latin-1 as UTF-8: the bytes as they are
    }
    return out;
}

namespace {

// Each byte as its character, controls as \xNN: those below 0x20 and 0x7F
// always, 0x80 to 0x9F when upper is set.
std::string Escaped(std::string_view bytes, bool upper) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || (upper && c >= 0x80 && c < 0xA0)) {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out.push_back(ch);
        }
    }
    return Latin1ToUtf8(out);
}

}  // namespace

std::string Readable(std::string_view bytes, bool terminal) {
    return '"' + Escaped(bytes, terminal) + '"';
}

std::string ShownText(std::string_view bytes, bool terminal) {
    return terminal ? Escaped(bytes, true) : Latin1ToUtf8(bytes);
}

}  // namespace corvatel::cli
