/*
 * Converts between the bytes or UTF-8 of the program and the UTF-16 of Windows, and rebuilds a
 * path from the command line. Unconvertible characters are replaced rather than reported as
 * errors.
 */
#include "win32/text.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "core/io/wide.h"

namespace corvatel::win32 {

std::wstring FromBytes(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    // Through unsigned char first: where char is signed, 0xE9 would otherwise widen to 0xFFE9.
    for (char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return text;
}

std::string ToBytes(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (wchar_t c : text) bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return bytes;
}

std::wstring FromUtf8(std::string_view text) {
    if (auto wide = wide::FromUtf8(text)) return *wide;
    // Not UTF-8: each invalid byte as U+FFFD, through the system's own rule.
    std::wstring out(text.size(), L'\0');
    // Flags of 0 make the call replace bad bytes instead of failing. One unit per byte is room
    // enough, as four bytes give at most two units.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::string ToUtf8(std::wstring_view text) { return wide::ToUtf8(text); }

std::wstring CommandLinePath(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(commandLine, &count);
    if (!words) return {};
    std::wstring path;
    // Starts after the program's name. An unquoted C:\Star Craft\x.exe arrives as two words and is
    // joined again.
    for (int i = 1; i < count; ++i) {
        if (i > 1) path += L' ';
        path += words[i];
    }
    ::LocalFree(words);
    return path;
}

}  // namespace corvatel::win32
