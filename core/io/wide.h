// Text at the Win32 calls: the program holds paths and messages in UTF-8,
// Windows takes and gives UTF-16.
#pragma once
#ifdef _WIN32

#include <optional>
#include <string>
#include <string_view>

namespace corvatel::wide {

// UTF-16 of a UTF-8 text; none when text is not valid UTF-8.
std::optional<std::wstring> FromUtf8(std::string_view text);
// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

}  // namespace corvatel::wide

#endif
