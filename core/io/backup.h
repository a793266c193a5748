// Backups of a file a command is about to change: what the user asked for
// (the usual --backup words and the suffix), the name the backup takes, and
// the copy itself, made whole in the file's folder before the change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/io/error.h"

namespace corvatel::io {

enum class BackupControl {
    None,      // no backup
    Numbered,  // FILE.~N~, N one more than the highest there is
    Existing,  // numbered when FILE has numbered backups already, else simple
    Simple,    // FILE and the suffix, replacing an earlier one
};

struct BackupWord {
    std::string_view word;
    BackupControl control;
};
// The words a backup control is named by, in the order they are listed.
inline constexpr BackupWord kBackupWords[] = {
    {"none", BackupControl::None},         {"off", BackupControl::None},
    {"numbered", BackupControl::Numbered}, {"t", BackupControl::Numbered},
    {"existing", BackupControl::Existing}, {"nil", BackupControl::Existing},
    {"simple", BackupControl::Simple},     {"never", BackupControl::Simple},
};
// "none, off, numbered, t, existing, nil, simple, never".
std::string BackupWordsText();

// The control word names, or that a beginning of words names when all the
// words it begins name one control ("num", "ex"); none otherwise.
std::optional<BackupControl> BackupControlNamed(std::string_view word);

inline constexpr std::string_view kDefaultBackupSuffix = "~";

struct BackupChoice {
    BackupControl control = BackupControl::None;
    std::string suffix{kDefaultBackupSuffix};

    bool makes() const { return control != BackupControl::None; }
    friend bool operator==(const BackupChoice&, const BackupChoice&) = default;
};

// What a command line asked for, and the environment's defaults for it.
struct BackupRequest {
    bool asked = false;                  // -b, --backup or --suffix was given
    std::optional<std::string> control;  // the word of --backup=CONTROL
    std::optional<std::string> suffix;   // the text of --suffix
    // VERSION_CONTROL and SIMPLE_BACKUP_SUFFIX, when set.
    std::optional<std::string> environmentControl;
    std::optional<std::string> environmentSuffix;
};

// The backup a request makes. A control word given wins over the
// environment's, which wins over "existing"; an empty one counts as none
// given. The suffix is --suffix's, else the environment's, else "~"; one that
// is empty or holds a folder separator gives "~" as well, so that a backup
// is never the file itself or in another folder. A word that names no
// control is refused with the valid words named.
Result<BackupChoice> ChooseBackup(const BackupRequest& request);

// The name the backup of path takes under choice: path and the suffix, or
// path and ".~N~", N one more than the highest number of path's numbered
// backups in its folder. None when choice makes no backup.
Result<std::optional<std::string>> BackupName(const std::string& path, const BackupChoice& choice);

// The backup MakeBackup(path, choice) would make: its name, or none when
// choice makes no backup or nothing is at path. Nothing is written.
Result<std::optional<std::string>> PlannedBackup(const std::string& path,
                                                 const BackupChoice& choice);

// Copies the file at path to its backup name (PlannedBackup): a new file in the same folder,
// given path's permission bits and renamed into place once its bytes are on
// the disk, so that a backup is whole or not there. A numbered backup never
// replaces a file that another program made meanwhile. Returns the backup's
// name; none when choice makes no backup or nothing is at path. On failure
// nothing is left behind and an earlier backup of that name is as it was.
Result<std::optional<std::string>> MakeBackup(const std::string& path, const BackupChoice& choice);

}  // namespace corvatel::io
