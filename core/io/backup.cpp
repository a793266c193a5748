/*
 * Picks a name for the backup of a file and copies the file there. ChooseBackup settles the
 * control and the suffix from the request, the environment values it carries and the defaults.
 * PlannedBackup uses that choice to name a backup only when the file exists, leaving BackupName to
 * decide between a number and the suffix. MakeBackup takes the planned name and does the copy; an
 * empty name means success with nothing to back up.
 */
#include "core/io/backup.h"

#include <algorithm>
#include <vector>

#include "core/io/copy.h"
#include "core/io/file_io.h"
#include "core/io/paths.h"

namespace corvatel::io {
namespace {

// The number N of a name that is name followed by ".~N~", N without leading
// zeros; 0 for any other name.
std::uint64_t BackupNumber(std::string_view entry, std::string_view name) {
    if (!entry.starts_with(name)) return 0;
    entry.remove_prefix(name.size());
    // Fewer than 4 characters leave no room for a digit: ".~~" passes the two tests before and
    // would give empty digits. For ".~12~" the middle part is "12".
    if (!entry.starts_with(".~") || !entry.ends_with("~") || entry.size() < 4) return 0;
    const std::string_view digits = entry.substr(2, entry.size() - 3);
    // At most 18 digits keep n, and the number after it, inside 64 bits.
    if (digits.front() == '0' || digits.size() > 18) return 0;
    std::uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// The highest number of path's numbered backups; 0 when it has none.
Result<std::uint64_t> HighestBackup(const std::string& path) {
    std::string folder(paths::FolderPart(path));
    // A bare file name has no folder part; its backups are looked for in the current folder.
    if (folder.empty()) folder = ".";
    auto entries = FolderEntries(folder);
    if (!entries) return entries.error();
    const std::string_view name = paths::NamePart(path);
    std::uint64_t highest = 0;
    // Takes the highest number, not a count: with backups 1 and 7 the next is 8, and gaps stay
    // unfilled.
    for (const FolderEntry& entry : *entries)
        highest = std::max(highest, BackupNumber(entry.name, name));
    return highest;
}

// An empty suffix would name the file itself, and a separator could lead into another folder.
bool UsableSuffix(const std::string& suffix) {
    return !suffix.empty() && std::none_of(suffix.begin(), suffix.end(), paths::IsSeparator);
}

}  // namespace

std::string BackupWordsText() {
    std::string text;
    for (const BackupWord& w : kBackupWords) {
        if (!text.empty()) text += ", ";
        text += w.word;
    }
    return text;
}

std::optional<BackupControl> BackupControlNamed(std::string_view word) {
    if (word.empty()) return std::nullopt;
    std::optional<BackupControl> named;
    // The search goes on after a first fit, as a later word may match in full or belong to another
    // control. Two words of the same control do not clash.
    for (const BackupWord& w : kBackupWords) {
        if (w.word == word) return w.control;
        if (!w.word.starts_with(word)) continue;
        if (named && *named != w.control) return std::nullopt;  // the beginning of two
        named = w.control;
    }
    return named;
}

Result<BackupChoice> ChooseBackup(const BackupRequest& request) {
    BackupChoice choice;
    if (!request.asked) return choice;
    auto given = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    std::string word = "existing";
    std::string from;
    if (given(request.control)) {
        word = *request.control;
        from = "--backup";
    } else if (given(request.environmentControl)) {
        word = *request.environmentControl;
        from = "VERSION_CONTROL";
    }
    const auto control = BackupControlNamed(word);
    if (!control)
        return Error::other("", "invalid backup type '" + word + "' (" + from +
                                    "); valid types are " + BackupWordsText());
    choice.control = *control;
    // Unlike the control, presence alone decides here: an empty suffix in the request hides the
    // environment's and then gives way to the default below.
    if (request.suffix)
        choice.suffix = *request.suffix;
    else if (request.environmentSuffix)
        choice.suffix = *request.environmentSuffix;
    if (!UsableSuffix(choice.suffix)) choice.suffix = kDefaultBackupSuffix;
    return choice;
}

Result<std::optional<std::string>> BackupName(const std::string& path, const BackupChoice& choice) {
    if (!choice.makes()) return std::optional<std::string>();
    std::uint64_t highest = 0;
    if (choice.control != BackupControl::Simple) {
        auto found = HighestBackup(path);
        if (!found) return found.error();
        highest = *found;
    }
    // With a highest of 2 both controls give ".~3~"; with no numbered backup Numbered starts at
    // ".~1~" and Existing uses the suffix.
    if (choice.control == BackupControl::Numbered ||
        (choice.control == BackupControl::Existing && highest > 0))
        return std::optional<std::string>(path + ".~" + std::to_string(highest + 1) + "~");
    return std::optional<std::string>(path + choice.suffix);
}

Result<std::optional<std::string>> PlannedBackup(const std::string& path,
                                                 const BackupChoice& choice) {
    if (!choice.makes()) return std::optional<std::string>();
    auto present = Exists(path);
    if (!present) return present.error();
    if (!*present) return std::optional<std::string>();
    return BackupName(path, choice);
}

Result<std::optional<std::string>> MakeBackup(const std::string& path, const BackupChoice& choice) {
    auto name = PlannedBackup(path, choice);
    if (!name) return name.error();
    if (!*name) return name;
    const std::string& backup = **name;
    // A backup name that leads to the file itself (a link) would copy the
    // file onto itself and keep nothing.
    if (SameFile(backup, path))
        return Error::other(backup, "the backup would be the file itself: no backup was made",
                            Side::Write);
    auto in = File::open(path, Mode::Read);
    if (!in) return in.error();
    auto length = in->size();
    if (!length) return length.error();
    auto out = Replacement::begin(backup, path);
    if (!out) return out.error();
    // Simple gives the same name each time, so it may meet its own earlier backup and is left
    // without this limit.
    if (choice.control != BackupControl::Simple) out->onlyWhileAbsent();
    CORVATEL_TRY(CopyRange(*in, 0, out->file(), 0, *length));
    CORVATEL_TRY(in->close());
    // Committing comes last, so a failed copy or close returns before it is reached.
    CORVATEL_TRY(out->commit());
    return name;
}

}  // namespace corvatel::io
