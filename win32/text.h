// Text at the edge between the windows and the rest of the program. What a
// file holds (field texts, found names, labels) is bytes, one character each
// (Latin-1), so every byte round-trips through a control; messages, tooltips
// and paths are UTF-8. Windows takes and gives UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace corvatel::win32 {

// Bytes as the characters 0 to 255.
std::wstring FromBytes(std::string_view bytes);
// The characters 0 to 255 as bytes; a character above 255, which no byte
// holds, becomes '?'.
std::string ToBytes(std::wstring_view text);
// UTF-8 as UTF-16; an invalid sequence becomes U+FFFD.
std::wstring FromUtf8(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// The file named on the command line (UTF-16, as GetCommandLineW gives it):
// every argument after the program's name, joined by spaces, is one path,
// so a path with spaces needs no quotes. Empty when there is none.
std::wstring CommandLinePath(const wchar_t* commandLine);

}  // namespace corvatel::win32
