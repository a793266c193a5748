// What a file holds as text (field texts, found names, version labels) is
// bytes, one character each (Latin-1). The windows and the command line show
// it as UTF-8, and on one line with its control bytes written out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvatel {

// Bytes read as Latin-1, written as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

// The length (1 to 4) of the UTF-8 sequence text begins with; 0 when it
// begins with none: an empty text, a byte that starts no sequence, a cut
// sequence, an overlong form, a surrogate or a code past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text);

// A path or a file name as a UTF-8 text shows it: its UTF-8 sequences as
// they are, each other byte as its Latin-1 character. A name in the system's
// own encoding shows as it is; an old Latin-1 name (a FAT disk's, a Windows
// program's folder) shows its letters instead of replacement characters.
std::string PathText(std::string_view path);

// Bytes shown on one line, as a terminal shows them: each control byte as
// \xNN, the others as they are. The controls are the bytes below 0x20 and
// 0x7F, and, unless upperHalf is false, those of the upper half, 0x80 to
// 0x9F.
std::string EscapeControls(std::string_view bytes, bool upperHalf = true);

}  // namespace corvatel
