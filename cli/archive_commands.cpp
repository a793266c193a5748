// corvatel import, extract and remove: the archive appended to an executable.
#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <string_view>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "cli/write_options.h"
#include "core/edit/archive.h"
#include "core/io/file_io.h"
#include "mpq/archive_reader.h"

namespace corvatel::cli {
namespace {

// An executable opened as the main window would open it before the archive
// buttons work on it. A command that writes it holds its lock from before it
// is read.
struct OpenedExe {
    Session session;
    // Empty for a command that only reads the file.
    std::optional<io::WriteLock> lock;
};

// Gives either the opened file or the exit status the command returns at once. The lock comes
// first, so that what is read stays what will be written over.
Step<OpenedExe> OpenExe(Context& ctx, const std::string& file, bool forWriting) {
    OpenedExe opened{StartSession(ctx), std::nullopt};
    if (forWriting) {
        auto lock = LockForWriting(ctx, file);
        if (!lock) return Step<OpenedExe>::failed(lock.status);
        // Moved beside the session, so that it is held until the command returns, past the backup
        // and the write.
        opened.lock = std::move(*lock);
    }
    if (auto st = OpenFile(opened.session, file); !st)
        return Step<OpenedExe>::failed(Fail(ctx, st.error()));
    return {std::move(opened), kOk};
}

// A failure to write the executable or the target uses the shared texts; one
// of reading a file only read from is reported by its own reason.
int FailCopy(Context& ctx, const Error& error) {
    return Fail(ctx, error, error.side == Side::Write);
}

void Warn(Context& ctx, const std::string& path, const std::string& message) {
    ctx.err << "corvatel: warning: " << PathText(path) << ": " << message << '\n';
}

// Looks at the source's archive before it is copied: one the archive library
// cannot open, or whose header declares more bytes than follow it, is copied
// all the same.
int CheckSource(Context& ctx, const std::string& source) {
    auto found = CheckImportSource(source);
    if (!found) return Fail(ctx, found.error());
    if (found->shortWarning) Warn(ctx, source, *found->shortWarning);
    // The library is tried at the very offset the search found, so the warning speaks of the bytes
    // that will be copied.
    auto opens = mpq::TryOpenArchive(source, found->start);
    if (!opens) return Fail(ctx, opens.error());
    // A refusal by the library is only a warning; an error of the call itself, handled above, ends
    // the command.
    if (opens->failure) Warn(ctx, source, ImportedUnopenedText(*opens->failure));
    return kOk;
}

// An archive is found only at a multiple of 512: without align, a warning
// that it will not be, before the import.
void WarnUnaligned(Context& ctx, const CurrentExe& exe, bool align) {
    const std::uint64_t n = exe.ExeLength;
    // With 1000 bytes, the next multiple of 512 is 1024, so a warning names both lengths. With
    // 1024 the two are equal and nothing is said.
    const std::uint64_t padded = AlignedLength(n);
    if (align || padded == n) return;
    Warn(ctx, exe.file, UnalignedImportText(n, padded) + " (--align pads it first)");
}

// Goes from the checks that cost least to the write: the options, the lock and the open, what FILE
// already holds, then SOURCE. A dry run takes the same checks and warnings and leaves just before
// the backup.
int ImportCommand(Context& ctx, const std::string& file, const std::string& source, bool align,
                  bool force, const WriteOptions& write) {
    const auto backup = ChosenBackup(ctx, "import", write);
    if (!backup) return backup.status;
    auto opened = OpenExe(ctx, file, true);
    if (!opened) return opened.status;
    // A reference into the session, not a copy: the import works on it, and the messages after the
    // import read its length from it.
    CurrentExe& exe = opened->session.exe;
    // Refused before the source is looked at or the file padded.
    if (auto st = RequireNoArchive(exe); !st) return Fail(ctx, st.error());
    // --force lifts this check alone. The one above, for an archive already appended, holds with
    // or without it.
    if (!force) {
        if (auto st = RequireGameLoadsImport(exe); !st)
            return Fail(ctx, file, st.error().reason + "; --force imports it all the same");
    }
    if (int st = CheckSource(ctx, source); st != kOk) return st;
    WarnUnaligned(ctx, exe, align);
    // The core asks whether to pad and offers two numbers. The command line has answered already,
    // so both are ignored. The plan and the import get the same answer and so decide alike.
    const PadQuestion pad = [align](std::uint64_t, std::uint64_t) { return align; };
    // --force has to be told twice: it skips the check above, and it keeps the core from refusing
    // for the same reason.
    const OtherGameArchive other = force ? OtherGameArchive::Import : OtherGameArchive::Refuse;
    if (write.dryRun) {
        // Only says which backup would be made; BackUp is not reached in a dry run.
        auto planned = PlannedBackupOf(ctx, file, *backup.value);
        if (!planned) return planned.status;
        auto plan = PlanImport(exe, source, pad, other);
        if (!plan) return FailCopy(ctx, plan.error());
        // A source without an archive comes back as a plan that imports nothing, not as an error,
        // so it needs a test of its own.
        if (!plan->imports) return Fail(ctx, source, std::string(kNoArchiveText));
        return PrintDryRun(ctx, {file, *planned, plan->newLength(), {}, std::nullopt});
    }
    std::optional<std::string> made;
    // The backup must exist before the import changes the file. If it fails, the command ends here
    // with FILE as it was.
    if (int st = BackUp(ctx, file, *backup.value, made); st != kOk) return st;
    // The padding goes into the import's new file: nothing is written before it is done.
    auto report = Import(exe, source, pad, other);
    if (!report) return FailCopy(ctx, report.error());
    if (!report->imported) return Fail(ctx, source, std::string(kNoArchiveText));
    // Said only now, when the padding is really in the file; a failed import gives no such
    // warning.
    if (report->padding > 0) Warn(ctx, exe.file, PaddedImportText(report->padding, exe.ExeLength));
    if (ctx.json) {
        // The null entries hold the places of their keys, since the document keeps the order of
        // insertion. The paths come in the second list, the backup from PutBackup.
        auto doc = WithPaths({{"file", nullptr},
                              {"source", nullptr},
                              {"exeLength", exe.ExeLength},
                              {"sourceStart", report->sourceStart},
                              {"archiveLength", report->length},
                              {"backup", nullptr}},
                             {{"file", file}, {"source", source}});
        PutBackup(doc, made);
        PrintJson(ctx, doc);
        return kOk;
    }
    PrintBackup(ctx, file, made);
    if (!ctx.quiet) ctx.out << ImportedText(PathText(source), PathText(file)) << '\n';
    return kOk;
}

// Copies the archive to stdout, every byte as it is.
int ExtractToStdout(Context& ctx, const CurrentExe& exe) {
    // Must come before the first byte: a text-mode stream, as Windows has, would turn each 0x0A
    // into two bytes.
    ctx.terminal.binaryOutput();
    // Serves only to stop ExtractTo at the first piece that fails. Its text is not printed from
    // here, because the stream's state is tested before the result.
    const Error unwritten = Error::other("", "cannot write the archive to the standard output");
    auto written = ExtractTo(exe, [&](std::string_view piece) -> Status {
        ctx.out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (!ctx.out) return unwritten;
        return {};
    });
    // An output that cannot be written is said once, as for every command,
    // when the command ends.
    if (!ctx.out) return kFailed;
    // The stream is still good here, so the error is not one of the output and has to be reported.
    if (!written) return Fail(ctx, written.error());
    // The last bytes may still sit in the buffer, and a full disk or a closed pipe may show only
    // now. So the status is taken after the flush.
    ctx.out.flush();
    return ctx.out ? kOk : kFailed;
}

int ExtractCommand(Context& ctx, const std::string& file, const std::string& out, bool force) {
    // "-" is the standard output, for pipes; then it carries the archive alone.
    if (out == "-" && ctx.json) {
        // The JSON document and the archive would share one stream, and neither could be read back
        // from it.
        ctx.err << "corvatel: extract: --json cannot be used when the archive goes to the "
                   "standard output (-)\n";
        return kUsage;
    }
    // An archive shown on a terminal is noise, and its bytes may be taken
    // for the terminal's own commands.
    if (out == "-" && !force && ctx.terminal.outputIsTerminal())
        return Fail(ctx, "",
                    "extract: would write binary data to a terminal; redirect the standard "
                    "output to a file or a pipe, or add --force");
    // No lock: extract leaves FILE as it is.
    auto opened = OpenExe(ctx, file, false);
    if (!opened) return opened.status;
    const CurrentExe& exe = opened->session.exe;
    if (out == "-") return ExtractToStdout(ctx, exe);
    auto written = Extract(exe, out);
    // The error may come from reading FILE or from writing OUT; FailCopy tells them apart by the
    // error's side.
    if (!written) return FailCopy(ctx, written.error());
    if (ctx.json)
        PrintJson(ctx, WithPaths({{"file", nullptr},
                                  {"out", nullptr},
                                  {"archiveStart", exe.ExeLength},
                                  {"archiveLength", *written}},
                                 {{"file", file}, {"out", out}}));
    else if (!ctx.quiet)
        ctx.out << "Extracted the archive of " << PathText(file) << " (" << *written
                << (*written == 1 ? " byte" : " bytes") << " from offset " << exe.ExeLength
                << ") to " << PathText(out) << '\n';
    return kOk;
}

// Takes y or yes in any letter case with blanks around it: " Yes \r" becomes "yes". Anything else,
// an empty answer too, is a no.
bool IsYes(std::string answer) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // For an answer of blanks alone the search gives npos, and this erases everything. On the next
    // line npos + 1 wraps to 0, which is valid for the empty string.
    answer.erase(0, answer.find_first_not_of(" \t"));
    answer.erase(answer.find_last_not_of(" \t\r") + 1);
    return answer == "y" || answer == "yes";
}

// Says what will be cut before it cuts, in three ways: a dry run prints it with the plan, a
// terminal shows it in the question, and --yes writes it to the error output. The backup and the
// cut come after that.
int RemoveCommand(Context& ctx, const std::string& file, bool yes, const WriteOptions& write) {
    const auto backup = ChosenBackup(ctx, "remove", write);
    if (!backup) return backup.status;
    auto opened = OpenExe(ctx, file, true);
    if (!opened) return opened.status;
    CurrentExe& exe = opened->session.exe;
    // Refused before anybody is asked.
    if (auto st = RequireArchive(exe); !st) return Fail(ctx, st.error());
    // What is cut, said before it is: a signature inside the program's own
    // bytes is cut there all the same.
    auto cut = mpq::TryOpenArchive(file, exe.ExeLength);
    // Stops only when the attempt itself fails. An archive the library refuses can still be
    // removed; the refusal becomes part of the text about the cut.
    if (!cut) return Fail(ctx, cut.error());
    const std::string failure = cut->failure.value_or("");
    // Also handed on behind a newline, so that a further line of the text can name the program and
    // the file like the first.
    const std::string prefix = "corvatel: " + PathText(file) + ": ";
    if (exe.gameLoadsFirst)
        Warn(ctx, file,
             "the game loads " + GameArchiveText(*exe.gameLoadsFirst) +
                 " first, not the archive at offset " + std::to_string(exe.ExeLength) +
                 " that remove cuts off; that one stays in the file");
    // Comes before the question, so a dry run needs neither a terminal nor --yes.
    if (write.dryRun) {
        auto planned = PlannedBackupOf(ctx, file, *backup.value);
        if (!planned) return planned.status;
        auto plan = PlanRemove(exe);
        if (!plan) return Fail(ctx, plan.error(), true);
        ctx.err << prefix << RemoveCutText(exe.ExeLength, cut->length, failure, "\n" + prefix)
                << '\n';
        return PrintDryRun(ctx, {file,
                                 *planned,
                                 std::nullopt,
                                 {},
                                 DryRun::Cut{plan->length, plan->newLength}});
    }
    if (!yes) {
        // Without a terminal nobody can agree, so the command refuses and does not take silence
        // for a yes.
        if (!ctx.terminal.interactive())
            return Fail(ctx, file,
                        "the archive was not removed: there is no terminal to ask; "
                        "add --yes to remove it without asking");
        auto answer =
            ctx.terminal.ask(PathText(file) + ":\n" + RemoveQuestionText("\n") + "\n" +
                             RemoveCutText(exe.ExeLength, cut->length, failure, "\n") + " [y/N] ");
        // No answer at all counts as a no. Either way the command ends as a failure, so a script
        // can tell that the archive is still there.
        if (!answer || !IsYes(*answer)) return Fail(ctx, file, "the archive was not removed");
    } else {
        ctx.err << prefix << RemoveCutText(exe.ExeLength, cut->length, failure, "\n" + prefix)
                << '\n';
    }
    // Kept from before the cut, so that the report gives the offset where the archive began,
    // whatever Remove leaves in exe.
    const std::uint64_t removed = exe.ExeLength;
    std::optional<std::string> made;
    if (int st = BackUp(ctx, file, *backup.value, made); st != kOk) return st;
    // The true asks for the shared texts of a failed write whatever the error's side, unlike
    // FailCopy, which looks at it.
    if (auto st = Remove(exe); !st) return Fail(ctx, st.error(), true);
    if (ctx.json)
        if (ctx.json) {
            // libraryError is null when the library could open the archive, and its reason when it
            // could not.
            auto doc =
                WithPaths({{"file", nullptr},
                           {"exeLength", removed},
                           {"archiveLength", cut->length},
                           {"libraryError", cut->failure ? nlohmann::ordered_json(*cut->failure)
                                                         : nlohmann::ordered_json(nullptr)},
                           {"backup", nullptr}},
                          {{"file", file}});
            PutBackup(doc, made);
            PrintJson(ctx, doc);
            return kOk;
        }
    PrintBackup(ctx, file, made);
    if (!ctx.quiet)
        ctx.out << "Removed the archive of " << PathText(file) << ": " << cut->length
                << (cut->length == 1 ? " byte" : " bytes") << " cut off at offset " << removed
                << '\n';
    return kOk;
}

}  // namespace

// The callbacks keep a reference to ctx, so ctx must outlive app.
void AddArchiveCommands(CLI::App& app, Context& ctx, int& status) {
    // One shape for the three commands: other is SOURCE for import and OUT for extract. A flag
    // that a command does not offer stays false.
    struct Args {
        std::string file, other;
        bool yes = false;
        bool align = false;
        bool force = false;
        WriteOptions write;
    };
    // The options write into these fields when the command line is parsed, after this function has
    // returned. The callback's copy of the pointer keeps them alive until then.
    auto imp = std::make_shared<Args>();
    auto* import =
        AddCommand(app, status, "import",
                   "Append the archive found in SOURCE to FILE, which has none", [&ctx, imp] {
                       return ImportCommand(ctx, imp->file, imp->other, imp->align, imp->force,
                                            imp->write);
                   });
    import->add_option("FILE", imp->file, "Executable to append the archive to")
        ->required()
        ->check(InputFile("import"));
    import->add_option("SOURCE", imp->other, "Archive, or a file with an appended archive")
        ->required()
        ->check(InputFile("import"));
    import->add_flag("--align", imp->align,
                     "Pad FILE with zero bytes to a multiple of 512 first, so that the archive "
                     "is found when FILE is opened again");
    import->add_flag("--force", imp->force,
                     "Import even where the game would load another archive FILE already holds");
    // Only import and remove get these options, as the commands that change FILE.
    AddWriteOptions(import, imp->write);

    auto ext = std::make_shared<Args>();
    auto* extract =
        AddCommand(app, status, "extract", "Write the archive appended to FILE to OUT",
                   [&ctx, ext] { return ExtractCommand(ctx, ext->file, ext->other, ext->force); });
    extract->add_option("FILE", ext->file, "Executable with an appended archive")
        ->required()
        ->check(InputFile("extract"));
    // No InputFile check here: OUT need not exist yet, and "-" is not a file.
    extract
        ->add_option("OUT", ext->other,
                     "File to write the archive to (replaced if it exists); - for stdout")
        ->required();
    extract->add_flag("--force", ext->force,
                      "Write the archive to the standard output even when it is a terminal");

    auto rem = std::make_shared<Args>();
    auto* remove =
        AddCommand(app, status, "remove", "Cut the appended archive off FILE",
                   [&ctx, rem] { return RemoveCommand(ctx, rem->file, rem->yes, rem->write); });
    remove->add_option("FILE", rem->file, "Executable with an appended archive")
        ->required()
        ->check(InputFile("remove"));
    remove->add_flag("--yes,-y", rem->yes, "Remove without asking");
    AddWriteOptions(remove, rem->write);
}

}  // namespace corvatel::cli
