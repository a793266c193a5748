// The name editor's work: the names the name search found in the current
// file, renaming them in place within the room they have, and name list
// files. The names found are kept in CurrentExe (FoundNames and
// FoundOffsets); Save writes them into the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/edit/current_exe.h"
#include "core/format/string_table.h"
#include "core/format/versions.h"
#include "core/io/error.h"
#include "core/search/file_text.h"
#include "core/search/name_search.h"

namespace corvatel {

// Stores a found name: in slot 0 while it is free, otherwise in a new slot at
// the end. Returns the slot's index.
std::size_t StoreFound(CurrentExe& exe, std::string name, FilePos pos);

// A found name renamed to text within its stored length: text, then zero
// bytes up to the length the name has. None when text does not fit.
std::optional<std::string> PaddedName(std::string_view text, std::size_t length);

// Why a rename is refused: "NEW is longer than the name found for SEARCH:
// FOUND at position POS has room for ROOM characters". The front end passes
// the names as it shows them (quoted, control bytes escaped).
std::string RenameTooLongText(std::string_view shownNew, std::string_view shownSearch,
                              std::string_view shownFound, FilePos pos, std::size_t room);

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
