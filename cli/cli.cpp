#include "cli/cli.h"

#include <exception>
#include <iostream>
#include <new>
#include <utility>

#include "cli/command.h"
#include "cli/text.h"
#include "core/archive.h"
#include "core/texts.h"

#ifndef CORVATEL_VERSION
#define CORVATEL_VERSION "0"
#endif

namespace corvatel::cli {

StartedSession OpenSession(Context& ctx) {
    StartedSession started;
    StartupReport report = Startup(started.session, ctx.appDir, "", ctx.tablePath);
    started.tableError = std::move(report.table);
    return started;
}

Session StartSession(Context& ctx) {
    StartedSession started = OpenSession(ctx);
    if (started.tableError)
        ctx.err << "corvatel: warning: " << started.tableError->describe()
                << "; only the built-in versions are known\n";
    return std::move(started.session);
}

int Fail(Context& ctx, const Error& error, bool writing) {
    std::string cause = error.reason;
    if (writing && error.kind == ErrorKind::Access)
        cause = AccessErrorText(" ") + " (" + error.reason + ")";
    else if (writing && error.kind == ErrorKind::DiskFull)
        cause = std::string(kDiskFullText) + " (" + error.reason + ")";
    return Fail(ctx, error.path, cause);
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

int OutputFailed(Context& ctx) {
    ctx.err << "corvatel: the output could not be written (standard output)\n";
    return kFailed;
}

Result<FoundArchive> FindArchive(const std::string& path) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    auto scan = GetExeLen(*file);
    if (!scan) return scan.error();
    return FoundArchive{scan->hasArchive, scan->exeLength, scan->later};
}

std::string NoArchiveMessage(const std::optional<LaterFormat>& later) {
    std::string message(kNoArchiveText);
    if (later) message += "\n" + LaterFormatText(*later);
    return message;
}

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
    app.set_version_flag("--version", "corvatel " CORVATEL_VERSION);
    app.add_option("--table", ctx.tablePath,
                   "Version table to use instead of ExeData.tbl beside the program");
    app.add_flag("--json", ctx.json, "Print one JSON document on stdout");
    app.require_subcommand(1, 1);

    int status = kOk;
    AddInfoCommands(app, ctx, status);
    AddNameCommands(app, ctx, status);
    AddSaveCommands(app, ctx, status);
    AddVersionCommands(app, ctx, status);
    AddArchiveCommands(app, ctx, status);
    AddArchiveListing(app, ctx, status);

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
