// Byte texts at the edges of the command line: JSON and the terminal speak
// UTF-8, the files hold one byte per character (Latin-1).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file's bytes as text (Latin1ToUtf8, EscapeControls) and paths as text
// (PathText), as the windows show them too.
#include "core/format/byte_text.h"

namespace corvatel::cli {

// True when text is valid UTF-8 (no overlong form, surrogate or number
// beyond U+10FFFF).
bool IsUtf8(std::string_view text);

// text with each byte that does not belong to a UTF-8 character as U+FFFD.
std::string Utf8Replacing(std::string_view text);

// A byte text for a terminal, in double quotes: control bytes as \xNN, the
// rest as characters. On a terminal (terminal true) the bytes 0x80 to 0x9F,
// the controls of the upper half, are \xNN too.
std::string Readable(std::string_view bytes, bool terminal = false);

// A byte text of a file or a table as the text output shows it: on a
// terminal each control byte (below 0x20, 0x7F, 0x80 to 0x9F) as \xNN, so
// that none acts on the terminal; elsewhere every byte as its character.
std::string ShownText(std::string_view bytes, bool terminal);

// A command-line text as bytes: valid UTF-8 whose characters are all below 256
// becomes one byte per character; any other text is taken byte for byte.
std::string ArgumentBytes(std::string_view text);

}  // namespace corvatel::cli
