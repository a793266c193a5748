// Capturing a further executable version: the known strings are searched in
// the file and their positions become a new seven-string entry of the
// version table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/edit/current_exe.h"
#include "core/format/versions.h"
#include "core/io/error.h"

namespace corvatel {

// The strings searched for slots 1 to 6 of an entry of kind; none for a slot
// the kind does not use. Exact bytes, zero bytes included.
std::array<std::optional<std::string>, kEntrySlots - 1> SearchStrings(VersionKind kind);

// "Starcraft v", "StarEdit v", "Starcraft (BW) v" or "StarEdit (BW) v".
std::string EntryLabelPrefix(VersionKind kind);

// The decimal text of the position of the byte at offset; none when that
// position is beyond the largest FilePos, which the table could not give back.
std::optional<std::string> PositionText(std::size_t offset);

// The seven strings of the entry for an executable whose bytes are exe:
// the label, then for each slot the position of the first occurrence of its
// search string as decimal text ("0" when absent), one zero byte for none.
// An occurrence beyond the largest FilePos is an error (its path left empty).
Result<std::array<std::string, kEntrySlots>> BuildVersionEntry(std::string_view exe,
                                                               VersionKind kind,
                                                               std::string_view versionText);

// The longest version text an entry's label takes.
inline constexpr std::size_t kMaxVersionText = 4;

// True when the session already identifies the file at exePath, by a built-in
// version or a table entry: such a file is not added again.
Result<bool> VersionKnown(const Session& session, const std::string& exePath);

struct AddedVersion {
    std::int32_t index = 0;           // the new entry
    std::optional<std::string> kept;  // where an unreadable earlier table was kept
};

// Appends the entry for the file at exePath to session.table and rewrites the
// version table at session.tablePath. Refused, with nothing changed, when the
// version text is longer than kMaxVersionText and when the session already
// knows the file (kVersionKnownText). When the table cannot be written,
// session.table is put back as it was. An existing table that could not be
// read at start is first kept beside it under a name of its own (returned),
// so adding a version never silently destroys it. Strings behind the last
// whole entry, which no entry uses, are dropped so the new entry starts on its
// seven-string boundary.
Result<AddedVersion> AddVersion(Session& session, const std::string& exePath, VersionKind kind,
                                std::string_view versionText);

}  // namespace corvatel
