// The name editor's work: finding zero-terminated names anywhere in the
// current file, renaming them in place within the room they have, and name
// list files. The names found are kept in CurrentExe (FoundNames and
// FoundOffsets); Save writes them into the file.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/current_exe.h"
#include "core/format/string_table.h"
#include "core/format/versions.h"
#include "core/io/error.h"
#include "core/io/file_io.h"

namespace corvatel {

// The whole current file as the name search sees it. Position 1 is the first
// byte, as for FilePos. Either the program's own copy (the name editor's
// window keeps one while it is open, so the file cannot change under it) or
// the file's pages mapped read-only (the command line, which reads each byte
// once). A file longer than the largest FilePos is refused before anything
// is read: its positions could not be stored.
class FileText {
public:
    FileText() = default;
    explicit FileText(std::string_view bytes);

    // The program's own copy of the file.
    static Result<FileText> read(const std::string& path);
    // The file mapped, or read into a copy where it cannot be mapped.
    static Result<FileText> map(const std::string& path);

    std::string_view bytes() const {
        return map_.bytes().empty() ? std::string_view(copy_.get(), size_) : map_.bytes();
    }
    std::size_t size() const { return bytes().size(); }
    // Fails when the mapped file was shortened while its bytes were used:
    // what was found there may be zeros standing in for lost bytes.
    Status check() const { return map_.check(); }

private:
    std::unique_ptr<char[]> copy_;
    std::size_t size_ = 0;
    io::Mapping map_;
};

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

// Stores a found name: in slot 0 while it is free, otherwise in a new slot at
// the end. Returns the slot's index.
std::size_t StoreFound(CurrentExe& exe, std::string name, FilePos pos);

// A found name renamed to text within its stored length: text, then zero
// bytes up to the length the name has. None when text does not fit.
std::optional<std::string> PaddedName(std::string_view text, std::size_t length);

// The window's data: the file's text, and the list, whose item i always shows
// slot i of the found names. The version table is borrowed for list files and
// put back by close().
class NameEditor {
public:
    // Opens on the current file: reads it whole and lists the names found so
    // far. When the file cannot be read nothing is changed.
    static Result<NameEditor> open(Session& session);
    // Opens on the text of the current file already at hand.
    static Result<NameEditor> open(Session& session, FileText text);

    const FileText& text() const { return text_; }
    const std::vector<std::string>& items() const { return items_; }
    // The most a rename of item i may use: its slot's stored length.
    std::size_t storedLength(std::size_t item) const;

    // Add: finds s and stores the name found; returns the new item's index,
    // none when s is not in the file.
    std::optional<std::size_t> add(std::string_view s);

    // The text of item i as typed in the rename box. Refused when longer
    // than the stored length; the item then keeps its text.
    Status setItemText(std::size_t item, std::string text);

    // Load List: reads the list file into the borrowed table, then replaces
    // the found names with the names of the list found in the file (names not
    // found are passed over). Returns, for each new item, the index of its
    // string in the list file. A file that cannot be read changes nothing.
    Result<std::vector<std::size_t>> loadList(const std::string& path);

    // Save List: one string per item, its text padded with zero bytes to its
    // slot's stored length. An empty list writes no file.
    Status saveList(const std::string& path);

    // Closing: each item's text padded back to its slot's stored length
    // becomes the found name, and the version table is read again from
    // tablePath (an empty table when the file is gone). When it exists but
    // cannot be read, the version table the window was opened with is put back
    // and the error returned.
    Status close();

private:
    NameEditor(Session& session, FileText text);
    Session* session_;
    FileText text_;
    std::vector<std::string> items_;
    StringTable versionTable_;  // as it was when the window opened
    bool tableUnreadable_ = false;
};

}  // namespace corvatel
