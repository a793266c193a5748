// corvatel import, extract and remove: the archive appended to an executable.
#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <vector>

#include "cli/cli.h"
#include "cli/text.h"
#include "core/archive.h"
#include "core/file_io.h"

namespace corvatel::cli {
namespace {

// Opens file as the main window would before the archive buttons work on it.
std::optional<Session> OpenExe(Context& ctx, const std::string& file, int& status) {
    Session session = StartSession(ctx);
    if (auto st = OpenFile(session, file); !st) {
        status = Fail(ctx, st.error());
        return std::nullopt;
    }
    return session;
}

// An error of the executable or the target is a failed write; one that names
// the file only read from is reported by its own reason.
int FailCopy(Context& ctx, const Error& error, const std::string& readOnlyFile) {
    return Fail(ctx, error, error.path != readOnlyFile);
}

int ImportCommand(Context& ctx, const std::string& file, const std::string& source) {
    int status = kOk;
    auto session = OpenExe(ctx, file, status);
    if (!session) return status;
    CurrentExe& exe = session->exe;
    if (exe.HasArchive) return Fail(ctx, file, std::string(kHasArchiveText));
    auto report = Import(exe, source);
    if (!report) return FailCopy(ctx, report.error(), source);
    if (!report->imported) return Fail(ctx, source, std::string(kNoArchiveText));
    if (ctx.json) {
        PrintJson(ctx, {{"file", PathText(file)},
                        {"source", PathText(source)},
                        {"exeLength", exe.ExeLength},
                        {"sourceStart", report->sourceStart},
                        {"archiveLength", report->length}});
        return kOk;
    }
    ctx.out << '"' << PathText(source) << "\" was imported into \"" << PathText(file)
            << "\" successfully.\n";
    return kOk;
}

// Copies the archive to stdout in pieces of the copies' size.
int ExtractToStdout(Context& ctx, const CurrentExe& exe) {
    auto file = io::File::open(exe.file, io::Mode::Read);
    if (!file) return Fail(ctx, file.error());
    auto length = file->size();
    if (!length) return Fail(ctx, length.error());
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

int ExtractCommand(Context& ctx, const std::string& file, const std::string& out) {
    // "-" is the standard output, for pipes; then it carries the archive alone.
    if (out == "-" && ctx.json) {
        ctx.err << "corvatel: extract: --json cannot be used when the archive goes to the "
                   "standard output (-)\n";
        return kUsage;
    }
    int status = kOk;
    auto session = OpenExe(ctx, file, status);
    if (!session) return status;
    const CurrentExe& exe = session->exe;
    if (!exe.HasArchive) return Fail(ctx, file, std::string(kNoArchiveText));
    if (out == "-") return ExtractToStdout(ctx, exe);
    auto written = Extract(exe, out);
    if (!written) return FailCopy(ctx, written.error(), file);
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
    int status = kOk;
    auto session = OpenExe(ctx, file, status);
    if (!session) return status;
    CurrentExe& exe = session->exe;
    if (!exe.HasArchive) return Fail(ctx, file, std::string(kNoArchiveText));
    if (!yes) {
        if (!ctx.terminal.interactive())
            return Fail(ctx, file,
                        "the archive was not removed: there is no terminal to ask; "
                        "add --yes to remove it without asking");
        auto answer = ctx.terminal.ask(PathText(file) +
                                       ":\nAre you sure you want to permanently\n"
                                       "remove the MPQ archive from this file? [y/N] ");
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
    };
    auto imp = std::make_shared<Args>();
    auto* import = AddCommand(app, status, "import",
                              "Append the archive found in SOURCE to FILE, which has none",
                              [&ctx, imp] { return ImportCommand(ctx, imp->file, imp->other); });
    import->add_option("FILE", imp->file, "Executable to append the archive to")->required();
    import->add_option("SOURCE", imp->other, "Archive, or a file with an appended archive")
        ->required();

    auto ext = std::make_shared<Args>();
    auto* extract = AddCommand(app, status, "extract", "Write the archive appended to FILE to OUT",
                               [&ctx, ext] { return ExtractCommand(ctx, ext->file, ext->other); });
    extract->add_option("FILE", ext->file, "Executable with an appended archive")->required();
    extract->add_option("OUT", ext->other,
                        "File to write the archive to (replaced if it exists); - for stdout")
        ->required();

    auto rem = std::make_shared<Args>();
    auto* remove = AddCommand(app, status, "remove", "Cut the appended archive off FILE",
                              [&ctx, rem] { return RemoveCommand(ctx, rem->file, rem->yes); });
    remove->add_option("FILE", rem->file, "Executable with an appended archive")->required();
    remove->add_flag("--yes,-y", rem->yes, "Remove without asking");
}

}  // namespace corvatel::cli
