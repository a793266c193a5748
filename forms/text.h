// The two kinds of text a form hands to its view. What the file holds (field
// texts, found names, version labels) is bytes, one character each
// (Latin-1); what the user is told in messages and tooltips is UTF-8, since
// it quotes paths, which the core keeps as the file system's own bytes
// (UTF-8 on Windows, and shown as UTF-8 elsewhere).
#pragma once

#include <string>
#include <string_view>

namespace corvatel::forms {

// Bytes read as Latin-1, written as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

// Bytes shown on one line, as a terminal shows them: each control byte
// (below 0x20, 0x7F, 0x80 to 0x9F) as \xNN; the others as they are.
std::string EscapeControls(std::string_view bytes);

}  // namespace corvatel::forms
