// corvatel import, extract and remove: the archive appended to an executable.
#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <ostream>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "core/archive.h"
#include "core/archive_header.h"
#include "core/file_io.h"

namespace corvatel::cli {
namespace {

// An executable opened as the main window would open it before the archive
// buttons work on it. A command that writes it holds its lock from before it
// is read.
struct OpenedExe {
    Session session;
    std::optional<io::WriteLock> lock;
};

Step<OpenedExe> OpenExe(Context& ctx, const std::string& file, bool forWriting) {
    OpenedExe opened{StartSession(ctx), std::nullopt};
    if (forWriting) {
        auto lock = LockForWriting(ctx, file);
        if (!lock) return Step<OpenedExe>::failed(lock.status);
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

// Looks at the source's archive before it is copied: none (with a word on a
// later-format header), or a header that declares more bytes than follow it,
// which is copied all the same.
int CheckSource(Context& ctx, const std::string& source) {
    auto found = FindArchive(source);
    if (!found) return Fail(ctx, found.error());
    if (!found->hasArchive) return Fail(ctx, source, NoArchiveMessage(found->later));
    auto file = io::File::open(source, io::Mode::Read);
    if (!file) return Fail(ctx, file.error());
    auto size = file->size();
    if (!size) return Fail(ctx, size.error());
    std::array<char, kArchiveHeaderSize> head{};
    auto got = file->readAt(found->start, head);
    if (!got) return Fail(ctx, got.error());
    const ArchiveHeader header = ReadArchiveHeader(std::string_view(head.data(), *got));
    const std::uint64_t present = *size - found->start;
    if (header.declaredSize && *header.declaredSize > present)
        Warn(ctx, source,
             "the archive's header declares " + std::to_string(*header.declaredSize) +
                 " bytes, but only " + std::to_string(present) +
                 " follow its signature; the archive is imported as it is");
    return kOk;
}

// Cuts the executable back to its length before the padding.
void Unpad(const std::string& path, std::uint64_t length) {
    auto file = io::File::open(path, io::Mode::ReadWrite);
    if (!file) return;
    (void)file->resize(length);
    (void)file->close();
}

// An archive is found only at a multiple of 512. With align, pads the
// executable with zero bytes to the next one first; without, warns.
int CheckAlignment(Context& ctx, CurrentExe& exe, bool align) {
    const std::uint64_t n = exe.ExeLength;
    if (n % kArchiveAlign == 0) return kOk;
    const std::uint64_t padded = n + (kArchiveAlign - n % kArchiveAlign);
    if (!align) {
        Warn(ctx, exe.file,
             "the file is " + std::to_string(n) +
                 " bytes, not a multiple of 512: the archive will not be found once the file is "
                 "opened again (--align pads the file with zero bytes to " +
                 std::to_string(padded) + " bytes first)");
        return kOk;
    }
    auto file = io::File::open(exe.file, io::Mode::ReadWrite);
    if (!file) return Fail(ctx, file.error(), true);
    Status st = file->resize(padded);
    if (st) st = file->close();
    if (!st) {
        Unpad(exe.file, n);
        return Fail(ctx, st.error(), true);
    }
    exe.ExeLength = padded;
    Warn(ctx, exe.file,
         "padded with " + std::to_string(padded - n) + " zero bytes to " + std::to_string(padded) +
             " bytes so that the archive is found; remove cuts the file back to " +
             std::to_string(padded) + " bytes, not " + std::to_string(n));
    return kOk;
}

int ImportCommand(Context& ctx, const std::string& file, const std::string& source, bool align,
                  bool force) {
    auto opened = OpenExe(ctx, file, true);
    if (!opened) return opened.status;
    CurrentExe& exe = opened->session.exe;
    // Refused before the source is looked at or the file padded.
    if (auto st = RequireNoArchive(exe); !st) return Fail(ctx, st.error());
    if (!force) {
        if (auto st = RequireGameLoadsImport(exe); !st)
            return Fail(ctx, file, st.error().reason + "; --force imports it all the same");
    }
    if (int st = CheckSource(ctx, source); st != kOk) return st;
    const std::uint64_t unpadded = exe.ExeLength;
    if (int st = CheckAlignment(ctx, exe, align); st != kOk) return st;
    auto report = Import(exe, source, force ? OtherGameArchive::Import : OtherGameArchive::Refuse);
    if (!report || !report->imported) {
        if (exe.ExeLength != unpadded) Unpad(file, unpadded);
        if (!report) return FailCopy(ctx, report.error());
        return Fail(ctx, source, std::string(kNoArchiveText));
    }
    if (ctx.json) {
        PrintJson(ctx, {{"file", PathText(file)},
                        {"source", PathText(source)},
                        {"exeLength", exe.ExeLength},
                        {"sourceStart", report->sourceStart},
                        {"archiveLength", report->length}});
        return kOk;
    }
    ctx.out << ImportedText(PathText(source), PathText(file)) << '\n';
    return kOk;
}

// Copies the archive to stdout in pieces of the copies' size, every byte as
// it is.
int ExtractToStdout(Context& ctx, const CurrentExe& exe) {
    auto file = io::File::open(exe.file, io::Mode::Read);
    if (!file) return Fail(ctx, file.error());
    auto length = file->size();
    if (!length) return Fail(ctx, length.error());
    ctx.terminal.binaryOutput();
    std::vector<char> piece(std::size_t{1} << 20);
    for (std::uint64_t at = exe.ExeLength; at < *length;) {
        auto got = file->readAt(at, piece);
        if (!got) return Fail(ctx, got.error());
        if (*got == 0) break;  // the file shrank while it was read
        ctx.out.write(piece.data(), static_cast<std::streamsize>(*got));
        if (!ctx.out) return Fail(ctx, "", "cannot write the archive to the standard output");
        at += *got;
    }
    ctx.out.flush();
    if (!ctx.out) return Fail(ctx, "", "cannot write the archive to the standard output");
    return kOk;
}

int ExtractCommand(Context& ctx, const std::string& file, const std::string& out, bool force) {
    // "-" is the standard output, for pipes; then it carries the archive alone.
    if (out == "-" && ctx.json) {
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
    auto opened = OpenExe(ctx, file, false);
    if (!opened) return opened.status;
    const CurrentExe& exe = opened->session.exe;
    if (out == "-") {
        // The copy to the standard output does not go through Extract: the
        // core's refusal first.
        if (auto st = RequireArchive(exe); !st) return Fail(ctx, st.error());
        return ExtractToStdout(ctx, exe);
    }
    auto written = Extract(exe, out);
    if (!written) return FailCopy(ctx, written.error());
    if (ctx.json)
        PrintJson(ctx, {{"file", PathText(file)},
                        {"out", PathText(out)},
                        {"archiveStart", exe.ExeLength},
                        {"archiveLength", *written}});
    return kOk;
}

bool IsYes(std::string answer) {
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    answer.erase(0, answer.find_first_not_of(" \t"));
    answer.erase(answer.find_last_not_of(" \t\r") + 1);
    return answer == "y" || answer == "yes";
}

int RemoveCommand(Context& ctx, const std::string& file, bool yes) {
    auto opened = OpenExe(ctx, file, true);
    if (!opened) return opened.status;
    CurrentExe& exe = opened->session.exe;
    // Refused before anybody is asked.
    if (auto st = RequireArchive(exe); !st) return Fail(ctx, st.error());
    if (exe.gameLoadsFirst)
        Warn(ctx, file,
             "the game loads " + GameArchiveText(*exe.gameLoadsFirst) +
                 " first, not the archive at offset " + std::to_string(exe.ExeLength) +
                 " that remove cuts off; that one stays in the file");
    if (!yes) {
        if (!ctx.terminal.interactive())
            return Fail(ctx, file,
                        "the archive was not removed: there is no terminal to ask; "
                        "add --yes to remove it without asking");
        auto answer =
            ctx.terminal.ask(PathText(file) + ":\n" + RemoveQuestionText("\n") + " [y/N] ");
        if (!answer || !IsYes(*answer)) return Fail(ctx, file, "the archive was not removed");
    }
    const std::uint64_t removed = exe.ExeLength;
    if (auto st = Remove(exe); !st) return Fail(ctx, st.error(), true);
    if (ctx.json) PrintJson(ctx, {{"file", PathText(file)}, {"exeLength", removed}});
    return kOk;
}

}  // namespace

void AddArchiveCommands(CLI::App& app, Context& ctx, int& status) {
    struct Args {
        std::string file, other;
        bool yes = false;
        bool align = false;
        bool force = false;
    };
    auto imp = std::make_shared<Args>();
    auto* import =
        AddCommand(app, status, "import",
                   "Append the archive found in SOURCE to FILE, which has none", [&ctx, imp] {
                       return ImportCommand(ctx, imp->file, imp->other, imp->align, imp->force);
                   });
    import->add_option("FILE", imp->file, "Executable to append the archive to")->required();
    import->add_option("SOURCE", imp->other, "Archive, or a file with an appended archive")
        ->required();
    import->add_flag("--align", imp->align,
                     "Pad FILE with zero bytes to a multiple of 512 first, so that the archive "
                     "is found when FILE is opened again");
    import->add_flag("--force", imp->force,
                     "Import even where the game would load another archive FILE already holds");

    auto ext = std::make_shared<Args>();
    auto* extract =
        AddCommand(app, status, "extract", "Write the archive appended to FILE to OUT",
                   [&ctx, ext] { return ExtractCommand(ctx, ext->file, ext->other, ext->force); });
    extract->add_option("FILE", ext->file, "Executable with an appended archive")->required();
    extract
        ->add_option("OUT", ext->other,
                     "File to write the archive to (replaced if it exists); - for stdout")
        ->required();
    extract->add_flag("--force", ext->force,
                      "Write the archive to the standard output even when it is a terminal");

    auto rem = std::make_shared<Args>();
    auto* remove = AddCommand(app, status, "remove", "Cut the appended archive off FILE",
                              [&ctx, rem] { return RemoveCommand(ctx, rem->file, rem->yes); });
    remove->add_option("FILE", rem->file, "Executable with an appended archive")->required();
    remove->add_flag("--yes,-y", rem->yes, "Remove without asking");
}

}  // namespace corvatel::cli
