/*
 * Converts between UTF-8 and UTF-16 with two system calls each way: the first only measures, the
 * second fills a string of that size. The length is passed explicitly, so no terminator is
 * counted.
 */
#include "core/io/wide.h"

#include <windows.h>

#include <limits>

namespace corvatel::wide {

std::optional<std::wstring> FromUtf8(std::string_view text) {
    // The system call treats a length of zero as an error, yet empty text is valid.
    if (text.empty()) return std::wstring();
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    // Invalid UTF-8 makes the measuring call return 0.
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, out.data(), n);
    return out;
}

std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) return std::string();
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::string();
    const int length = static_cast<int>(text.size());
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    // A failure here looks the same to the caller as empty text.
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace corvatel::wide
