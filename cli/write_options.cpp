/*
 * Turns the backup and dry-run options into a choice for the core and reports the outcome.
 * AddWriteOptions must run before parsing and ChosenBackup after it, since the latter asks the
 * registered options whether they were given. The choice then goes either to BackUp, before the
 * command's own writing, or to PlannedBackupOf, whose name ends up in the DryRun that PrintDryRun
 * shows. Failures are printed here and come back as a status for the command to return.
 */
#include "cli/write_options.h"

#include <cstdlib>
#include <ostream>

#include "cli/json.h"
#include "cli/text.h"

namespace corvatel::cli {
namespace {

// Keeps an unset variable (nullopt) apart from one set to an empty text, and copies the value
// because later environment calls may invalidate the pointer.
std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

// The parser writes into options later, so the object must stay at the same address until parsing
// and the command are done.
void AddWriteOptions(CLI::App* command, WriteOptions& options) {
    options.backup =
        command
            ->add_flag("-b,--backup", options.backupWord,
                       "Back up the file before it is changed or replaced; CONTROL "
                       "is " +
                           io::BackupWordsText() + " (default: VERSION_CONTROL, else existing)")
            ->type_name("[=CONTROL]");
    options.suffixOption =
        command
            ->add_option("--suffix", options.suffix,
                         "Suffix of a simple backup (default: SIMPLE_BACKUP_SUFFIX, else ~); "
                         "makes a backup")
            ->type_name("SUFFIX");
    command->add_flag("-n,--dry-run", options.dryRun,
                      "Check everything and show what would be written; write nothing");
}

Step<io::BackupChoice> ChosenBackup(Context& ctx, const std::string& command,
                                    const WriteOptions& options) {
    io::BackupRequest request;
    // Either option asks for a backup, but the environment alone does not: with
    // VERSION_CONTROL=numbered and no option, none is made.
    request.asked = options.backup->count() > 0 || options.suffixOption->count() > 0;
    // -b and --backup without a word give "true", which is no control word.
    if (options.backup->count() > 0 && options.backupWord != "true")
        request.control = options.backupWord;
    // Passed on only when given, which leaves SIMPLE_BACKUP_SUFFIX to decide otherwise.
    if (options.suffixOption->count() > 0) request.suffix = options.suffix;
    request.environmentControl = Environment("VERSION_CONTROL");
    request.environmentSuffix = Environment("SIMPLE_BACKUP_SUFFIX");
    auto choice = io::ChooseBackup(request);
    if (!choice) {
        ctx.err << "corvatel: " << command << ": " << PathText(choice.error().reason) << '\n';
        return Step<io::BackupChoice>::failed(kUsage);
    }
    return {*choice, kOk};
}

int BackUp(Context& ctx, const std::string& path, const io::BackupChoice& choice,
           std::optional<std::string>& made) {
    auto backup = io::MakeBackup(path, choice);
    if (!backup) {
        // Copied so the reason can be extended before Fail prints it. The added words hold only if
        // the caller has not yet written anything, so call this before the first change. On
        // failure made keeps its old value.
        Error e = backup.error();
        e.reason += " (no backup was made; nothing was written)";
        return Fail(ctx, e, e.side == Side::Write);
    }
    made = *backup;
    return kOk;
}

void PrintBackup(Context& ctx, const std::string& path, const std::optional<std::string>& made) {
    if (made && !ctx.json && !ctx.quiet)
        ctx.out << "Backed up " << PathText(path) << " as " << PathText(*made) << '\n';
}

void PutBackup(nlohmann::ordered_json& doc, const std::optional<std::string>& made) {
    if (made)
        PutPath(doc, "backup", *made);
    else
        doc["backup"] = nullptr;
}

Step<std::optional<std::string>> PlannedBackupOf(Context& ctx, const std::string& path,
                                                 const io::BackupChoice& choice) {
    auto name = io::PlannedBackup(path, choice);
    if (!name) return Step<std::optional<std::string>>::failed(Fail(ctx, name.error()));
    return {*name, kOk};
}

int PrintDryRun(Context& ctx, const DryRun& run) {
    const std::string file = PathText(run.file);
    if (ctx.json) {
        // Starts as an array so that a run without changed writes gives [] and not null.
        nlohmann::ordered_json writes = nlohmann::ordered_json::array();
        for (const PlannedWrite& w : run.writes)
            if (w.changes())
                writes.push_back({{"pos", w.offset + 1},
                                  {"length", w.bytes.size()},
                                  {"old", JsonText(w.before)},
                                  {"new", JsonText(w.bytes)}});
        // file and backup start as null to fix their place in the key order; PutPath and PutBackup
        // fill them in below.
        nlohmann::ordered_json doc{{"file", nullptr},
                                   {"dryRun", true},
                                   {"backup", nullptr},
                                   {"newLength", run.replacedLength
                                                     ? nlohmann::ordered_json(*run.replacedLength)
                                                     : nullptr},
                                   {"writes", writes},
                                   {"cut",
                                    run.cut
                                        ? nlohmann::ordered_json{{"length", run.cut->length},
                                                                 {"newLength", run.cut->newLength}}
                                        : nlohmann::ordered_json(nullptr)}};
        PutPath(doc, "file", run.file);
        PutBackup(doc, run.backup);
        PrintJson(ctx, doc);
        return kOk;
    }
    std::ostream& out = ctx.out;
    if (run.backup) out << "Would back up " << file << " as " << PathText(*run.backup) << '\n';
    if (run.replacedLength)
        out << "Would replace " << file << " with a file of " << *run.replacedLength << " bytes\n";
    // Set by writes that change bytes, not by the mere presence of planned writes, so a list of
    // identical writes still counts as nothing new.
    bool any = false;
    for (const PlannedWrite& w : run.writes) {
        if (!w.changes()) continue;
        any = true;
        out << "Would write " << file << " at position " << w.offset + 1 << " (" << w.bytes.size()
            << " bytes): " << Readable(w.before, ctx.outIsTerminal) << " -> "
            << Readable(w.bytes, ctx.outIsTerminal) << '\n';
    }
    if (run.cut)
        out << "Would cut " << file << " from " << run.cut->length << " to " << run.cut->newLength
            << " bytes\n";
    // The backup is left out of this test: a run can name a backup and still report that the bytes
    // are the same.
    if (!any && !run.replacedLength && !run.cut)
        out << "Would write nothing new to " << file << ": the bytes are the same\n";
    out << "Dry run: nothing was written\n";
    return kOk;
}

}  // namespace corvatel::cli
