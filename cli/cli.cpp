#include "cli/cli.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <map>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/text.h"
#include "core/edit/archive.h"
#include "core/edit/texts.h"
#include "core/format/table_location.h"
#include "core/io/file_io.h"

#ifndef CORVATEL_VERSION
#define CORVATEL_VERSION "0"
#endif

namespace corvatel::cli {
namespace {

// A version table the command cannot go on without: one named on the command
// line or in the environment that does not exist, or one that another
// program cut while it was read. The command ends with status 1 (thrown out
// of its action, which runs inside the parse).
struct TableRefused : std::exception {
    std::string path, cause;
    TableRefused(std::string p, std::string c) : path(std::move(p)), cause(std::move(c)) {}
    const char* what() const noexcept override { return cause.c_str(); }
};

}  // namespace

namespace {

// Ends the command (status 1) when the version table named by --table or
// CORVATEL_TABLE does not exist; one that cannot be looked at is left to
// the start, which reports why.
void RequireNamedTable(const TableLocation& table) {
    const auto present = io::Exists(table.path);
    if (table.named() && present && !*present)
        throw TableRefused(table.path,
                           std::string("no such version table (named by ") +
                               (table.source == TableSource::Option ? "--table"
                                                                    : "CORVATEL_TABLE") +
                               "; add-version creates it)");
}

}  // namespace

void RequireNamedTable(Context& ctx) {
    RequireNamedTable(LocateVersionTable(ctx.appDir, ctx.tablePath));
}

CLI::Validator InputFile(std::string command) {
    return {[command = std::move(command)](const std::string& value) {
                return value == "-" ? "'-' (the standard input) cannot be read by " + command +
                                          "; name the file (./- for a file named -)"
                                    : std::string();
            },
            "", "InputFile"};
}

StartedSession OpenSession(Context& ctx, TableUse use) {
    const TableLocation table = LocateVersionTable(ctx.appDir, ctx.tablePath);
    if (use == TableUse::Read) RequireNamedTable(table);
    StartedSession started;
    StartupReport report = Startup(started.session, ctx.appDir, "", table);
    started.tableError = std::move(report.table);
    started.skipped = std::move(report.skipped);
    return started;
}

void WarnSkipped(Context& ctx, const StartedSession& started) {
    if (started.skipped.empty()) return;
    // The file the entries were read from, which the start has just read.
    const Result<std::string> file = started.session.tableFile();
    const std::string& path = file ? *file : started.session.tablePath;
    // stderr is the terminal even when stdout is not: the label's controls
    // of both ranges are escaped there always.
    for (const SkippedEntry& e : started.skipped)
        ctx.err << "corvatel: warning: " << PathText(path) << ": entry " << e.index << ' '
                << Readable(e.label, true) << " is skipped: " << Latin1ToUtf8(e.reason) << '\n';
}

Session StartSession(Context& ctx, TableUse use) {
    StartedSession started = OpenSession(ctx, use);
    // Going on without the entries of a table that is there would identify
    // the file wrongly, or write the table without them.
    if (started.tableError && io::IsShortened(*started.tableError))
        throw TableRefused(started.tableError->path, started.tableError->reason);
    if (started.tableError)
        ctx.err << "corvatel: warning: " << started.tableError->describe()
                << "; only the built-in versions are known\n";
    WarnSkipped(ctx, started);
    return std::move(started.session);
}

std::string FailureText(const Error& error, bool writing) {
    if (writing && error.kind == ErrorKind::Access)
        return AccessErrorText(" ") + " (" + error.reason + ")";
    if (writing && error.kind == ErrorKind::DiskFull)
        return std::string(kDiskFullText) + " (" + error.reason + ")";
    return error.reason;
}

int Fail(Context& ctx, const Error& error, bool writing) {
    return Fail(ctx, error.path, FailureText(error, writing));
}

int Fail(Context& ctx, const std::string& path, const std::string& message) {
    ctx.err << "corvatel: ";
    if (!path.empty()) ctx.err << PathText(path) << ": ";
    ctx.err << Latin1ToUtf8(message) << '\n';
    return kFailed;
}

Step<io::WriteLock> LockForWriting(Context& ctx, const std::string& file) {
    auto lock = io::WriteLock::acquire(file);
    if (!lock) return Step<io::WriteLock>::failed(Fail(ctx, lock.error(), true));
    return {std::move(*lock), kOk};
}

std::string_view FieldOptionName(Field field) {
    switch (field) {
        case Field::FirstMpq: return "mpq1";
        case Field::SecondMpq: return "mpq2";
        case Field::ThirdMpq: return "mpq3";
        case Field::InstallerName: return "install";
        case Field::ScenarioName: return "chk";
        case Field::EditorName: return "editor";
    }
    return {};
}

int OutputFailed(Context& ctx) {
    ctx.err << "corvatel: the output could not be written (standard output)\n";
    return kFailed;
}

namespace {

// The examples that end each command's --help.
const std::map<std::string, std::vector<std::string>, std::less<>> kExamples{
    {"info", {"corvatel info StarCraft.exe", "corvatel --json info StarCraft.exe"}},
    {"set",
     {"corvatel set StarCraft.exe --mpq1 patch_x.mpq", "corvatel set StarEdit.exe --chk x.chk",
      "corvatel set --dry-run --backup=numbered StarCraft.exe --mpq1 patch_x.mpq"}},
    {"save-as", {"corvatel save-as StarCraft.exe Copy.exe --without-archive"}},
    {"import",
     {"corvatel import StarCraft.exe campaign.mpq", "corvatel import --align Game.exe maps.mpq"}},
    {"archive", {"corvatel archive StarCraft.exe", "corvatel --json archive campaign.mpq"}},
    {"extract",
     {"corvatel extract StarCraft.exe out.mpq", "corvatel extract StarCraft.exe - | sha256sum"}},
    {"remove", {"corvatel remove StarCraft.exe", "corvatel remove --yes StarCraft.exe"}},
    {"find", {"corvatel find StarCraft.exe stardat.mpq patch_rt"}},
    {"rename", {"corvatel rename StarCraft.exe stardat.mpq mydat.mpq"}},
    {"list-save", {"corvatel list-save StarCraft.exe names.tbl stardat.mpq broodat.mpq"}},
    {"list-load", {"corvatel list-load StarCraft.exe names.tbl"}},
    {"add-version", {"corvatel add-version New.exe --kind \"Starcraft (BW)\" --version 1.17"}},
    {"strings", {"corvatel strings names.tbl"}},
    {"table", {"corvatel table", "corvatel --json --table mine.tbl table"}},
};

// The common options as a command's help lists them; after a command with
// a --version of its own, only -V shows the program's version.
std::string CommonOptions(bool ownVersion) {
    return std::string("Common options (before or after the command):\n"
                       "  --table PATH   Version table to use (else CORVATEL_TABLE, ExeData.tbl "
                       "beside the\n"
                       "                 program, or the user's own; see 'corvatel table')\n"
                       "  --json         Print one JSON document on stdout\n"
                       "  -q, --quiet    Print no line on success (a JSON document all the same)\n"
                       "  -h, --help     Show this help\n") +
           (ownVersion ? "  -V             Show the version and the licence (--version is this "
                         "command's own)\n"
                       : "  -V, --version  Show the version and the licence\n");
}

const char* const kExitStatus =
    "Exit status:\n"
    "  0  success\n"
    "  1  the command failed (one line on stderr names the file and the cause)\n"
    "  2  a malformed command line or an unknown command\n";

// Levenshtein distance between two short names.
std::size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The command meant by a mistyped name: one that starts with it, or the
// nearest within two edits; none when nothing is that close.
std::optional<std::string> NearestCommand(std::string_view name,
                                          const std::vector<std::string>& commands) {
    std::optional<std::string> best;
    std::size_t bestDistance = 3;
    for (const std::string& c : commands) {
        const std::size_t d = c.starts_with(name) ? 1 : Distance(name, c);
        if (d < bestDistance && d < std::max<std::size_t>(name.size(), 2)) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

// Where the command word of argv is: the first argument that is neither an
// option nor the value of --table; argc when there is none.
int CommandAt(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--table") {
            ++i;
            continue;
        }
        if (a == "--") return i + 1;
        if (!a.starts_with("-")) return i;
    }
    return argc;
}

// "corvatel: CAUSE" for every malformed command line, naming the command.
std::string UsageMessage(const CLI::App* app, const CLI::Error& e) {
    std::string command;
    for (const CLI::App* sub : app->get_subcommands()) command = sub->get_name();
    std::string message = "corvatel: ";
    if (!command.empty()) message += command + ": ";
    message += e.what();
    message +=
        " (see 'corvatel " + (command.empty() ? std::string() : command + " ") + "--help')\n";
    return message;
}

}  // namespace

Result<std::optional<LaterFormat>> FindLaterFormatIn(const CurrentExe& exe) {
    // Noted by the open's own scan: the file is not read again.
    if (exe.HasArchive) return std::optional<LaterFormat>();
    return exe.laterFormat;
}

CLI::App* AddCommand(CLI::App& app, int& status, const std::string& name,
                     const std::string& description, Action action) {
    CLI::App* sub = app.add_subcommand(name, description);
    sub->fallthrough();
    sub->callback([&status, action = std::move(action)] { status = action(); });
    return sub;
}

int Run(int argc, const char* const* argv, Context& ctx) {
    CLI::App app{"Shows and changes the name fields, the appended archive and the names "
                 "inside game and editor executables.",
                 "corvatel"};
    // A path may begin with '/' on Windows too: options begin with "-" only.
    app.allow_windows_style_options(false);
    app.set_version_flag("-V,--version",
                         "corvatel " CORVATEL_VERSION "\n" + std::string(kCopyrightText));
    app.add_option("--table", ctx.tablePath,
                   "Version table to use instead of CORVATEL_TABLE, ExeData.tbl beside the "
                   "program or the user's own (see 'corvatel table')")
        ->type_name("PATH");
    app.add_flag("--json", ctx.json, "Print one JSON document on stdout");
    app.add_flag("-q,--quiet", ctx.quiet,
                 "Print no line on success (a JSON document all the same)");
    app.footer(std::string("'corvatel help COMMAND' (or 'corvatel COMMAND --help') shows a "
                           "command's options and examples.\n\n") +
               kExitStatus);
    app.require_subcommand(1, 1);

    int status = kOk;
    AddInfoCommands(app, ctx, status);
    AddNameCommands(app, ctx, status);
    AddSaveCommands(app, ctx, status);
    AddVersionCommands(app, ctx, status);
    AddArchiveCommands(app, ctx, status);
    AddArchiveListing(app, ctx, status);

    std::vector<std::string> commands;
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        commands.push_back(sub->get_name());
        std::string footer =
            CommonOptions(sub->get_option_no_throw("--version") != nullptr) + "\n" + kExitStatus;
        if (auto ex = kExamples.find(sub->get_name()); ex != kExamples.end()) {
            footer += "\nExamples:\n";
            for (const std::string& line : ex->second) footer += "  " + line + "\n";
        }
        sub->footer(footer);
    }
    app.failure_message(UsageMessage);

    // "help [COMMAND]" is "[COMMAND] --help".
    std::vector<const char*> words(argv, argv + argc);
    int at = CommandAt(argc, argv);
    if (at < argc && std::string_view(argv[at]) == "help") {
        words.erase(words.begin() + at);
        words.push_back("--help");
        argc = static_cast<int>(words.size());
        argv = words.data();
        at = CommandAt(argc, argv);
    }
    const std::string word = at < argc ? argv[at] : "";
    if (!word.empty() && std::find(commands.begin(), commands.end(), word) == commands.end()) {
        ctx.err << "corvatel: unknown command '" << PathText(word) << "'";
        if (auto near = NearestCommand(word, commands))
            ctx.err << "; did you mean '" << *near << "'?\n";
        else
            ctx.err << "; see 'corvatel --help'\n";
        return kUsage;
    }

    // No exception leaves a command: each ends it with a message.
    try {
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            const int code = app.exit(e, ctx.out, ctx.err);
            status = code == 0 ? kOk : kUsage;
        }
        // Output that did not reach its reader is a failure of the command.
        if (ctx.out.good()) ctx.out.flush();
        if (!ctx.out.good()) return OutputFailed(ctx);
    } catch (const TableRefused& e) {
        return Fail(ctx, e.path, e.cause);
    } catch (const std::bad_alloc&) {
        return Fail(ctx, "", "out of memory");
    } catch (const std::exception& e) {
        return Fail(ctx, "", e.what());
    } catch (...) {
        return Fail(ctx, "", "an unexpected error ended the command");
    }
    return status;
}

}  // namespace corvatel::cli
