// What a file holds as text (field texts, found names, version labels) is
// bytes, one character each (Latin-1). The windows and the command line show
// it as UTF-8, and on one line with its control bytes written out.
#pragma once

#include <string>
#include <string_view>

namespace corvatel {

// Bytes read as Latin-1, written as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

// Bytes shown on one line, as a terminal shows them: each control byte as
// \xNN, the others as they are. The controls are the bytes below 0x20 and
// 0x7F, and, unless upperHalf is false, those of the upper half, 0x80 to
// 0x9F.
std::string EscapeControls(std::string_view bytes, bool upperHalf = true);

}  // namespace corvatel
