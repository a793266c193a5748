// The options of every command that writes an executable: a backup of the
// file before it is changed or replaced (-b, --backup[=CONTROL], --suffix),
// and a dry run (-n, --dry-run) that checks and shows what would be written
// without writing it. The backup and the plans come from the core; these
// only read the options and print.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "core/edit/save.h"
#include "core/io/backup.h"

namespace corvatel::cli {

struct WriteOptions {
    bool dryRun = false;
    std::string backupWord;  // --backup's CONTROL; "true" when given without one
    std::string suffix;
    CLI::Option* backup = nullptr;
    CLI::Option* suffixOption = nullptr;
};

// Adds -b/--backup[=CONTROL], --suffix and -n/--dry-run to command.
void AddWriteOptions(CLI::App* command, WriteOptions& options);

// The backup the options ask for, VERSION_CONTROL and SIMPLE_BACKUP_SUFFIX
// read where they leave it open. A word that names no control is a malformed
// command line: printed, with the status kUsage.
Step<io::BackupChoice> ChosenBackup(Context& ctx, const std::string& command,
                                    const WriteOptions& options);

// Makes the backup of path the choice asks for, just before the command
// changes or replaces it; on failure printed, and the command writes nothing.
// The name of the backup made, if any, goes into made.
int BackUp(Context& ctx, const std::string& path, const io::BackupChoice& choice,
           std::optional<std::string>& made);
// "Backed up PATH as NAME" when a backup was made (text output, unless quiet).
void PrintBackup(Context& ctx, const std::string& path, const std::optional<std::string>& made);

// The backup made, as doc["backup"]: its name (kept apart when it is not
// UTF-8, as every path is), or null.
void PutBackup(nlohmann::ordered_json& doc, const std::optional<std::string>& made);

// What a dry run shows: the backup that would be made, the file that would
// be replaced with its new length, the writes into it (or into the file
// itself), and a cut.
struct DryRun {
    std::string file;  // the file the command changes or replaces
    std::optional<std::string> backup;
    std::optional<std::uint64_t> replacedLength;  // the file is replaced by one this long
    std::vector<PlannedWrite> writes;
    struct Cut {
        std::uint64_t length = 0;
        std::uint64_t newLength = 0;
    };
    std::optional<Cut> cut;
};
// The backup a dry run names: printed on failure.
Step<std::optional<std::string>> PlannedBackupOf(Context& ctx, const std::string& path,
                                                 const io::BackupChoice& choice);
// Prints the dry run, as text or as its JSON document; returns kOk.
int PrintDryRun(Context& ctx, const DryRun& run);

}  // namespace corvatel::cli
