/*
 * Looks names up in the executable's text, holds their shown and edited texts in items_, and takes
 * the renames over into the session's CurrentExe; the executable itself is not written here. Item
 * i belongs to slot i of FoundNames and FoundOffsets, so add and loadList extend both sides
 * together. Edits stay in items_ until close, which stores them and numbers them. loadList and
 * saveList put their list into session.table, so close must run before that table serves as the
 * version table again.
 */
#include "core/edit/name_editor.h"

#include <utility>
#include <vector>

namespace corvatel {

std::size_t StoreFound(CurrentExe& exe, std::string name, FilePos pos) {
    if (exe.FoundOffsets.empty()) exe.ResetFoundNames();
    // A name as found is no edit: it holds the file's own bytes.
    if (exe.FoundOffsets[0] == 0) {
        exe.FoundNames.clear();
        exe.FoundNames.push_back(std::move(name));
        exe.FoundOffsets.assign(1, pos);
        exe.foundEdited.assign(1, 0);
        return 0;
    }
    // foundEdited may be shorter than FoundNames; it is filled up first so that the 0 pushed below
    // lands in the new name's slot.
    exe.foundEdited.resize(exe.FoundNames.size(), 0);
    exe.FoundNames.push_back(std::move(name));
    exe.FoundOffsets.push_back(pos);
    exe.foundEdited.push_back(0);
    return exe.FoundNames.size() - 1;
}

// Fills up with zero bytes to exactly length: "abc" for 5 becomes "abc" and two zeros. Text that
// is too long gives nullopt and is never cut.
std::optional<std::string> PaddedName(std::string_view text, std::size_t length) {
    if (text.size() > length) return std::nullopt;
    std::string name(text);
    name.resize(length, '\0');
    return name;
}

// --- NameEditor -------------------------------------------------------------

NameEditor::NameEditor(Session& session, FileText text)
    : session_(&session),
      text_(std::move(text)),
      versionTable_(session.table),
      tableUnreadable_(session.tableUnreadable) {
    const CurrentExe& exe = session.exe;
    // The free slot at offset 0 gets no item. The next StoreFound overwrites it, so the first item
    // still meets slot 0.
    for (std::size_t i = 0; i < exe.FoundOffsets.size() && i < exe.FoundNames.size(); ++i)
        if (exe.FoundOffsets[i] > 0) items_.push_back(ShownText(exe.FoundNames[i]));
}

// The editor keeps a pointer to session, which must outlive it.
Result<NameEditor> NameEditor::open(Session& session) {
    auto text = FileText::read(session.exe.file);
    if (!text) return text.error();
    return NameEditor(session, std::move(*text));
}

Result<NameEditor> NameEditor::open(Session& session, FileText text) {
    return NameEditor(session, std::move(text));
}

std::string RenameTooLongText(std::string_view shownNew, std::string_view shownSearch,
                              std::string_view shownFound, FilePos pos, std::size_t room) {
    return std::string(shownNew) + " is longer than the name found for " +
           std::string(shownSearch) + ": " + std::string(shownFound) + " at position " +
           std::to_string(pos) + " has room for " + std::to_string(room) + " characters";
}

std::size_t NameEditor::storedLength(std::size_t item) const {
    const auto& names = session_->exe.FoundNames;
    return item < names.size() ? names[item].size() : 0;
}

std::optional<std::size_t> NameEditor::add(std::string_view s) {
    const FilePos pos = FindName(text_, s);
    if (pos == 0) return std::nullopt;
    std::string name = FoundNameAt(text_, pos, s.size());
    items_.push_back(ShownText(name));
    StoreFound(session_->exe, std::move(name), pos);
    return items_.size() - 1;
}

Status NameEditor::setItemText(std::size_t item, std::string text) {
    if (item >= items_.size())
        return Error::other(session_->exe.file, "there is no found name " + std::to_string(item));
    // The room is that of the stored name, not of the item's present text: an 8-byte name
    // shortened to 3 can grow to 8 again.
    const std::size_t room = storedLength(item);
    if (text.size() > room)
        return Error::other(session_->exe.file,
                            "the new name has " + std::to_string(text.size()) +
                                " characters; the name found there has room for " +
                                std::to_string(room));
    items_[item] = std::move(text);
    return {};
}

Result<std::vector<std::size_t>> NameEditor::loadList(const std::string& path) {
    if (auto st = ReadStringTable(path, session_->table); !st) return st.error();
    std::vector<std::size_t> from;
    CurrentExe& exe = session_->exe;
    exe.ResetFoundNames();
    items_.clear();
    const StringTable& list = session_->table;
    for (std::int32_t i = 0; i < list.count(); ++i) {
        const std::string_view s = list[static_cast<std::size_t>(i)];
        const FilePos pos = FindName(text_, s);
        // Strings not found get no item, so from maps items back to list entries: if only entries
        // 0 and 2 of three are found, it is {0, 2}.
        if (pos == 0) continue;
        std::string name = FoundNameAt(text_, pos, s.size());
        items_.push_back(ShownText(name));
        StoreFound(exe, std::move(name), pos);
        from.push_back(static_cast<std::size_t>(i));
    }
    return from;
}

Status NameEditor::saveList(const std::string& path) {
    if (items_.empty()) return {};
    StringTable list;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Padding keeps the stored name's length in the list, which loadList passes on as the
        // length of the name to fetch.
        auto padded = PaddedName(items_[i], storedLength(i));
        list.append(padded ? std::move(*padded) : items_[i]);
    }
    session_->table = std::move(list);
    return WriteStringTable(path, session_->table);
}

Status NameEditor::close() {
    CurrentExe& exe = session_->exe;
    exe.foundEdited.resize(exe.FoundNames.size(), 0);
    for (std::size_t i = 0; i < items_.size() && i < exe.FoundNames.size(); ++i) {
        auto padded = PaddedName(items_[i], exe.FoundNames[i].size());
        if (!padded || *padded == exe.FoundNames[i]) continue;
        // Renamed: the edit made after whatever was typed in the boxes so far.
        exe.FoundNames[i] = std::move(*padded);
        // Each rename takes its own number: with edits at 4, two renames get 5 and 6 in item
        // order.
        exe.foundEdited[i] = ++exe.edits;
    }

    const Result<std::string> path = session_->tableFile();
    if (path && path->empty()) {
        session_->table.clear();
        session_->tableUnreadable = false;
        return {};
    }
    StringTable table;
    if (Status st = path ? ReadStringTable(*path, table) : Status(path.error()); !st) {
        // Falls back to the table copied when the editor was made. The renames above stay in place
        // even though close returns the error.
        session_->table = versionTable_;
        session_->tableUnreadable = tableUnreadable_;
        return st;
    }
    session_->table = std::move(table);
    session_->tableUnreadable = false;
    return {};
}

}  // namespace corvatel
