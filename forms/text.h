// The two kinds of text a form hands to its view. What the file holds (field
// texts, found names, version labels) is bytes, one character each
// (Latin-1); what the user is told in messages and tooltips is UTF-8, since
// it quotes paths, which the core keeps as the file system's own bytes
// (UTF-8 on Windows, and shown as UTF-8 elsewhere).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvatel::forms {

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

// Bytes shown on one line, as a terminal shows them: each control byte
// (below 0x20, 0x7F, 0x80 to 0x9F) as \xNN; the others as they are.
std::string EscapeControls(std::string_view bytes);

}  // namespace corvatel::forms
