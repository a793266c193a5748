// The name search: the first place where a text occurs in a whole file,
// letters matched in either case, and the zero-terminated name found there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/format/versions.h"
#include "core/search/file_text.h"

namespace corvatel {

// The first position at which s occurs, letters A to Z matching a to z and
// every other byte matching only itself; 0 when there is none. An empty s
// matches at position 1 of a file that is not empty.
FilePos FindName(const FileText& text, std::string_view s);

// How FindName filters its candidates: two of the search's bytes compared
// 32 starts at a time (AVX2), 16 at a time (SSE2) or one at a time. Auto, the
// normal choice, takes the widest the processor has; tests choose each path
// in turn, the ones HasSearchPath accepts.
enum class SearchPath { Auto, Avx2, Sse2, Plain };
void UseSearchPath(SearchPath path);
bool HasSearchPath(SearchPath path);

// Text followed by the bytes of the file from position offset + length of
// Text up to the next zero byte (exclusive) or the end. When Text itself
// holds a zero byte, the name ends within Text: after that zero byte and the
// zero bytes that follow it there.
std::string Get0Char(const FileText& file, std::string_view Text, FilePos offset);

// A name's text as the list and the rename box show it: up to its first zero byte.
std::string ShownText(std::string_view name);

// The found name for a search at pos: the file's own bytes there, as many as
// the search text has, completed by Get0Char.
std::string FoundNameAt(const FileText& file, FilePos pos, std::size_t searchLength);

}  // namespace corvatel
