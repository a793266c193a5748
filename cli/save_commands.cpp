// corvatel set and save-as: the window's Save and Save As for scripts.
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "cli/write_options.h"
#include "core/edit/save.h"
#include "core/edit/texts.h"

namespace corvatel::cli {
namespace {

using Json = nlohmann::ordered_json;

// A field that was not named stays an empty optional, which differs from one named with an empty
// text: the second is engaged, so Set passes it to SetFieldText and counts it as a named field.
struct SetArgs {
    std::string file;
    std::array<std::optional<std::string>, kFields.size()> texts;  // by field
    WriteOptions write;
};

// Works in memory until the last steps: choose the backup mode, lock, read, put the new texts into
// the session, and then make the backup and save. Each return above the BackUp call therefore
// leaves FILE as it was, which is what the "nothing written" messages promise.
int Set(Context& ctx, const SetArgs& args) {
    const auto backup = ChosenBackup(ctx, "set", args.write);
    if (!backup) return backup.status;
    Session session = StartSession(ctx);
    // The lock is taken before the file is read, so that the bytes edited are those that Save
    // later replaces. It is a local, so it lasts until the command returns.
    const auto lock = LockForWriting(ctx, args.file);
    if (!lock) return lock.status;
    if (auto st = OpenFile(session, args.file); !st) return Fail(ctx, st.error());
    CurrentExe& exe = session.exe;
    if (!exe.kind)
        return Fail(ctx, args.file,
                    "unrecognised file (\"" + std::string(kUnknownExeText) +
                        "\"): nothing written");

    // Every field named is checked before anything is written.
    bool any = false;
    // One index serves both arrays: texts[i] belongs to kFields[i], as AddSaveCommands fills it.
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!args.texts[i]) continue;
        any = true;
        const Field field = kFields[i];
        const std::string option = "--" + std::string(FieldOptionName(field));
        // This changes the open session, not the disk. If a second field is refused after a first
        // was accepted, the first change is dropped with the session.
        if (auto st = SetFieldText(exe, field, ArgumentBytes(*args.texts[i])); !st)
            return Fail(ctx, args.file, st.error().reason + " (" + option + "): nothing written");
    }
    if (!any) {
        ctx.err << "corvatel: set: name at least one field (--mpq1, --mpq2, --mpq3, --install, "
                   "--chk, --editor)\n";
        return kUsage;
    }
    // Placed after the field checks, so that a dry run refuses the same texts as a real one. From
    // here it takes PlannedBackupOf and PlanSave where the real run takes BackUp and Save.
    if (args.write.dryRun) {
        auto planned = PlannedBackupOf(ctx, exe.file, *backup.value);
        if (!planned) return planned.status;
        auto plan = PlanSave(session);
        if (!plan) return Fail(ctx, plan.error(), true);
        return PrintDryRun(ctx, {exe.file, *planned, std::nullopt, std::move(*plan), std::nullopt});
    }
    std::optional<std::string> made;
    // The backup comes before Save, since it must hold the old bytes; if it fails, the command
    // stops with the file unsaved.
    if (int st = BackUp(ctx, exe.file, *backup.value, made); st != kOk) return st;
    if (auto st = Save(session); !st) return Fail(ctx, st.error(), true);
    if (ctx.json) {
        // An ordered_json keeps its keys in the order of insertion, so the nulls hold the places
        // of "file" and "backup" in the document until their values are put in.
        auto doc = WithPaths({{"file", nullptr},
                              {"version", JsonText(exe.view.versionCaption)},
                              {"fields", FieldsJson(exe.view, exe.kind)},
                              {"backup", nullptr}},
                             {{"file", exe.file}});
        PutBackup(doc, made);
        PrintJson(ctx, doc);
    } else {
        PrintBackup(ctx, exe.file, made);
        if (!ctx.quiet) ctx.out << "Saved " << PathText(exe.file) << '\n';
    }
    return kOk;
}

// Both flags false means that the question about the archive was not answered, which SaveAsCommand
// treats differently from --without-archive. Both true is ruled out on the command line.
struct SaveAsArgs {
    std::string file, newFile;
    bool withArchive = false, withoutArchive = false;
    WriteOptions write;
};

int SaveAsCommand(Context& ctx, const SaveAsArgs& args) {
    const auto backup = ChosenBackup(ctx, "save-as", args.write);
    if (!backup) return backup.status;
    Session session = StartSession(ctx);
    if (auto st = OpenFile(session, args.file); !st) return Fail(ctx, st.error());
    // The command does not prompt. Without this refusal a missing answer would reach the lambda
    // below and count as Drop, leaving the archive out of the new file unasked.
    if (SaveAsAsks(session.exe, args.newFile) && !args.withArchive && !args.withoutArchive)
        return Fail(ctx, args.file,
                    "the file has an appended archive: say whether the new file keeps it "
                    "(--with-archive or --without-archive); nothing written");
    // Onto the file itself Save As is a save: the archive stays, whatever
    // was asked for a copy.
    const bool copies = SaveAsCopies(session.exe, args.newFile);
    // Reads the flags through a reference to args, which outlives both calls that take the lambda.
    const ArchiveQuestion keep = [&args] {
        return args.withArchive ? ArchiveAnswer::Keep : ArchiveAnswer::Drop;
    };
    if (args.write.dryRun) {
        auto planned = PlannedBackupOf(ctx, args.newFile, *backup.value);
        if (!planned) return planned.status;
        auto plan = PlanSaveAs(session, args.newFile, keep);
        if (!plan) return Fail(ctx, plan.error(), true);
        DryRun run{args.newFile, *planned, std::nullopt, std::move(plan->writes), std::nullopt};
        if (plan->copies) run.replacedLength = plan->length;
        return PrintDryRun(ctx, run);
    }
    // The file that NEWFILE's new bytes replace, when there is one.
    std::optional<std::string> made;
    // What is backed up here is the file at NEWFILE, not the source.
    if (int st = BackUp(ctx, args.newFile, *backup.value, made); st != kOk) return st;
    SaveAsResult r = SaveAs(session, args.newFile, keep);
    // The result has two parts, each with its own error, and both must have succeeded before
    // success is reported.
    if (!r.copy) return Fail(ctx, r.copy.error(), true);
    if (!r.save) return Fail(ctx, r.save.error(), true);
    // After SaveAs the session's file is the new one, so the messages below take the new path from
    // exe.file and the source from args.file.
    const CurrentExe& exe = session.exe;
    if (!ctx.json) PrintBackup(ctx, args.newFile, made);
    if (ctx.json) {
        auto doc = WithPaths({{"file", nullptr},
                              {"source", nullptr},
                              {"exeLength", exe.ExeLength},
                              {"hasArchive", exe.HasArchive},
                              {"backup", nullptr}},
                             {{"file", exe.file}, {"source", args.file}});
        PutBackup(doc, made);
        PrintJson(ctx, doc);
    } else if (!ctx.quiet && !copies)
        ctx.out << "Saved " << PathText(args.file) << " as " << PathText(exe.file)
                << ", which is the same file" << (exe.HasArchive ? "; its archive stays\n" : "\n");
    else if (!ctx.quiet)
        ctx.out << "Saved " << PathText(args.file) << " as " << PathText(exe.file)
                << (exe.HasArchive ? " with its archive\n" : "\n");
    return kOk;
}

}  // namespace

// The options are bound to fields of the argument structs, and parsing happens after this function
// has returned. The structs are therefore shared: the command's lambda holds a reference count and
// keeps them alive. ctx is captured by reference and must outlive the parse.
void AddSaveCommands(CLI::App& app, Context& ctx, int& status) {
    auto set = std::make_shared<SetArgs>();
    auto* setCmd =
        AddCommand(app, status, "set", "Replace the texts of the name fields of FILE and save it",
                   [&ctx, set] { return Set(ctx, *set); });
    setCmd->add_option("FILE", set->file, "Executable to change")
        ->required()
        ->check(InputFile("set"));
    // The callbacks run at parse time, after the loop has ended, so the index is captured by
    // value; a reference to it would dangle.
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        setCmd->add_option_function<std::string>(
            "--" + std::string(FieldOptionName(kFields[i])),
            [set, i](const std::string& t) { set->texts[i] = t; },
            "New text of the " + std::string(FieldName(kFields[i])) + " field");
    }
    AddWriteOptions(setCmd, set->write);

    auto saveAs = std::make_shared<SaveAsArgs>();
    auto* saveAsCmd = AddCommand(app, status, "save-as",
                                 "Save FILE as NEWFILE, with or without its appended archive",
                                 [&ctx, saveAs] { return SaveAsCommand(ctx, *saveAs); });
    saveAsCmd->add_option("FILE", saveAs->file, "Executable to copy")
        ->required()
        ->check(InputFile("save-as"));
    saveAsCmd->add_option("NEWFILE", saveAs->newFile, "The new file")->required();
    auto* with = saveAsCmd->add_flag("--with-archive", saveAs->withArchive,
                                     "The new file keeps the appended archive");
    auto* without = saveAsCmd->add_flag("--without-archive", saveAs->withoutArchive,
                                        "The new file ends where the archive began");
    with->excludes(without);
    AddWriteOptions(saveAsCmd, saveAs->write);
}

}  // namespace corvatel::cli
