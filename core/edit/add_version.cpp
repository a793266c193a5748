#include "core/edit/add_version.h"

#include "core/edit/texts.h"
#include "core/format/string_table.h"
#include "core/io/file_io.h"
#include "core/io/paths.h"

namespace corvatel {
namespace {

std::string Padded(std::string_view text, std::size_t zeros) {
    return std::string(text) + std::string(zeros, '\0');
}

// A free name beside path for keeping its bytes: "ExeData.tbl.unreadable",
// then "ExeData.tbl.unreadable-2", ...
Result<std::string> KeepName(const std::string& path) {
    std::string name = path + ".unreadable";
    for (int n = 2;; ++n) {
        auto taken = io::Exists(name);
        if (!taken) return taken.error();
        if (!*taken) return name;
        name = path + ".unreadable-" + std::to_string(n);
    }
}

}  // namespace

std::array<std::optional<std::string>, kEntrySlots - 1> SearchStrings(VersionKind kind) {
    const KindInfo& info = KindOf(kind);
    std::array<std::optional<std::string>, kEntrySlots - 1> s;
    s[0] = std::string(info.word);
    for (std::size_t i = 0; i < info.searches.size(); ++i)
        if (!info.searches[i].text.empty())
            s[i + 1] = Padded(info.searches[i].text, info.searches[i].zeros);
    return s;
}

std::string EntryLabelPrefix(VersionKind kind) { return std::string(KindName(kind)) + " v"; }

std::optional<std::string> PositionText(std::size_t offset) {
    const auto pos = ToFilePos(offset);
    if (!pos) return std::nullopt;
    return std::to_string(*pos);
}

Result<std::array<std::string, kEntrySlots>> BuildVersionEntry(std::string_view exe,
                                                               VersionKind kind,
                                                               std::string_view versionText) {
    std::array<std::string, kEntrySlots> entry;
    entry[0] = EntryLabelPrefix(kind) + std::string(versionText);
    const auto searches = SearchStrings(kind);
    for (std::size_t slot = 1; slot < kEntrySlots; ++slot) {
        const auto& needle = searches[slot - 1];
        if (!needle) {
            entry[slot] = std::string(1, '\0');
            continue;
        }
        const std::size_t at = exe.find(*needle);
        if (at == std::string_view::npos) {
            entry[slot] = "0";
            continue;
        }
        auto text = PositionText(at);
        if (!text)
            return Error::other("", "the text searched for slot " + std::to_string(slot) +
                                        " lies at offset " + std::to_string(at) +
                                        ", beyond the largest position a version table holds "
                                        "(2,147,483,647): nothing was added");
        entry[slot] = std::move(*text);
    }
    return entry;
}

Result<bool> VersionKnown(const Session& session, const std::string& exePath) {
    auto found = FindVersion(exePath, session.table, session.builtin);
    if (!found) return found.error();
    return found->found;
}

namespace {

// True when table starts with the whole entries of start.
bool StartsWithEntriesOf(const StringTable& table, const StringTable& start) {
    const auto n = static_cast<std::size_t>(EntryCount(start)) * kEntrySlots;
    if (table.count() < static_cast<std::int32_t>(n)) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (table[i] != start[i]) return false;
    return true;
}

// The table the entry is appended to: the version table as it is now, read
// again under its write lock, so that entries another program appended since
// this session read it are kept. The session's entries stay where they are,
// since its open file may be known by one of them: a table changed in any
// other way is not written. A table whose bytes are not a table (now, or
// already at start) is kept beside it first, and the session's entries are
// written in its place.
Result<StringTable> CurrentTable(const Session& session, AddedVersion& added) {
    const std::string& tablePath = session.tablePath;
    // Only a table that is not there is absent; one that cannot be looked at
    // now is never written over.
    auto present = io::Exists(tablePath);
    if (!present) return present.error();
    if (!*present) return session.table;
    auto old = io::ReadAll(tablePath);
    if (!old) return old.error();
    auto parsed = ParseStringTable(*old, tablePath);
    if (parsed) {
        // When it reads well now, the failure at start was a passing one:
        // what the user was told of the table no longer holds.
        if (session.tableUnreadable)
            return Error::other(tablePath, "the version table could not be read before and "
                                           "can be now: nothing was written; try again");
        if (!StartsWithEntriesOf(*parsed, session.table))
            return Error::other(tablePath, "the version table has been changed by another "
                                           "program since it was read: nothing was written");
        return std::move(*parsed);
    }
    auto keep = KeepName(tablePath);
    if (!keep) return keep.error();
    // The kept bytes are as private as the table they come from.
    CORVATEL_TRY(io::ReplaceWith(*keep, *old, tablePath));
    added.kept = *keep;
    return session.table;
}

// Appends entry to the version table and writes the table; the session
// then holds the table written.
Result<AddedVersion> AppendEntry(Session& session,
                                 const std::array<std::string, kEntrySlots>& entry) {
    AddedVersion added;
    const std::string& tablePath = session.tablePath;
    // The user's own table is made with its folder at its first write. The
    // folder is cut from the UTF-8 path as it is: std::filesystem would take
    // it for the system's code page on Windows.
    if (session.tableSource == TableSource::User) {
        std::string folder(paths::FolderPart(tablePath));
        if (folder.size() > 1 && paths::IsSeparator(folder.back())) folder.pop_back();
        CORVATEL_TRY(io::MakeFolders(folder));
    }
    // Held from the reading of the table to the rename of the new one, so no
    // other writer's entry falls between them.
    auto out = io::Replacement::begin(tablePath);
    if (!out) return out.error();
    // A table that is not there yet has no lock to hold: one another program
    // makes meanwhile is not written over.
    out->onlyWhileAbsent();
    auto current = CurrentTable(session, added);
    if (!current) return current.error();

    StringTable next = std::move(*current);
    // Strings behind the last whole entry belong to no entry; appending after
    // them would shift the new entry off its seven-string boundary.
    next.truncate(EntryCount(next) * kEntrySlots);
    for (const std::string& s : entry) next.append(s);
    added.index = EntryCount(next) - 1;
    auto bytes = EncodeStringTable(next, tablePath);
    if (!bytes) return bytes.error();
    CORVATEL_TRY(out->file().writeAt(0, *bytes));
    CORVATEL_TRY(out->commit());
    session.table = std::move(next);
    session.tableUnreadable = false;
    return added;
}

// AppendEntry, once more on the table another program has just made.
Result<AddedVersion> WriteEntry(Session& session,
                                const std::array<std::string, kEntrySlots>& entry) {
    for (int attempt = 1;; ++attempt) {
        auto added = AppendEntry(session, entry);
        if (added || added.error().code != EEXIST || attempt == 4) return added;
    }
}

}  // namespace

Result<AddedVersion> AddVersion(Session& session, const std::string& exePath, VersionKind kind,
                                std::string_view versionText) {
    if (versionText.size() > kMaxVersionText)
        return Error::other("", "the version text \"" + std::string(versionText) +
                                    "\" is longer than " + std::to_string(kMaxVersionText) +
                                    " characters");
    auto known = VersionKnown(session, exePath);
    if (!known) return known.error();
    if (*known) return Error::other(exePath, std::string(kVersionKnownText));
    auto exe = io::ReadAll(exePath);
    if (!exe) return exe.error();
    // Positions first: an entry that cannot be stored changes no file.
    auto entry = BuildVersionEntry(*exe, kind, versionText);
    if (!entry) return Error::other(exePath, entry.error().reason);

    // Every failure from here on is one of writing the version table, its
    // reading for a kept copy included.
    auto added = WriteEntry(session, *entry);
    if (!added) return added.error().writing();
    return added;
}

}  // namespace corvatel
