#include "core/add_version.h"

#include <filesystem>

#include "core/file_io.h"
#include "core/string_table.h"
#include "core/texts.h"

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
        auto taken = io::exists(name);
        if (!taken) return taken.error();
        if (!*taken) return name;
        name = path + ".unreadable-" + std::to_string(n);
    }
}

}  // namespace

std::array<std::optional<std::string>, kEntrySlots - 1> SearchStrings(VersionKind kind) {
    const bool editor = IsEditorKind(kind);
    const bool expansion = IsExpansionKind(kind);
    std::array<std::optional<std::string>, kEntrySlots - 1> s;
    s[0] = std::string(editor ? kStarEditWord : kStarcraftWord);
    s[1] = Padded("\\patch_rt.mpq", 3);
    s[2] = Padded(expansion ? "\\Broodat.mpq" : "\\Stardat.mpq", 4);
    if (expansion) s[3] = Padded("\\Stardat.mpq", 4);
    s[4] = editor ? Padded("staredit\\scenario.chk", 3) : Padded("\\Install.exe", 4);
    if (!editor) s[5] = Padded("StarEdit.exe", 3);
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

// Appends entry to the session's table and writes the table.
Result<AddedVersion> WriteEntry(Session& session, const std::array<std::string, kEntrySlots>& entry) {
    AddedVersion added;
    const std::string& tablePath = session.tablePath;
    // Only a table that is not there is absent; one that cannot be looked at
    // now is never written over.
    auto present = io::exists(tablePath);
    if (!present) return present.error();
    if (session.tableUnreadable && *present) {
        // When it reads well now, the failure at start was a passing one:
        // its entries would be lost by writing the session's table.
        StringTable now;
        if (ReadStringTable(tablePath, now))
            return Error::other(tablePath, "the version table could not be read before and "
                                           "can be now: nothing was written; try again");
        auto old = io::readAll(tablePath);
        if (!old) return old.error();
        auto keep = KeepName(tablePath);
        if (!keep) return keep.error();
        CORVATEL_TRY(io::replaceWith(*keep, *old));
        added.kept = *keep;
    }

    StringTable next = session.table;
    // Strings behind the last whole entry belong to no entry; appending after
    // them would shift the new entry off its seven-string boundary.
    next.truncate(EntryCount(next) * kEntrySlots);
    for (const std::string& s : entry) next.append(s);
    added.index = EntryCount(next) - 1;
    // The user's own table is made with its folder at its first write.
    if (session.tableSource == TableSource::User)
        CORVATEL_TRY(io::makeFolders(std::filesystem::path(tablePath).parent_path().string()));
    CORVATEL_TRY(WriteStringTable(tablePath, next));
    session.table = std::move(next);
    session.tableUnreadable = false;
    return added;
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
    auto exe = io::readAll(exePath);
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
