#include "cli/cli.h"

#include <exception>
#include <iostream>

#include "cli/text.h"

#ifndef CORVATEL_VERSION
#define CORVATEL_VERSION "0"
#endif

namespace corvatel::cli {

Session StartSession(Context& ctx, std::optional<Error>* tableError) {
    Session session;
    StartupReport report = Startup(session, ctx.appDir, "", ctx.tablePath);
    if (tableError)
        *tableError = report.table;
    else if (report.table)
        ctx.err << "corvatel: warning: " << report.table->describe()
                << "; only the built-in versions are known\n";
    return session;
}

int Fail(Context& ctx, const Error& error, bool writing) {
    std::string cause = error.reason;
    if (writing && error.kind == ErrorKind::Access)
        cause = "Cannot write to file. The file is being used by another program. (" +
                error.reason + ")";
    else if (writing && error.kind == ErrorKind::DiskFull)
        cause = "Disk full. (" + error.reason + ")";
    return Fail(ctx, error.path, cause);
}

int Fail(Context& ctx, const std::string& path, const std::string& message) {
    ctx.err << "corvatel: ";
    if (!path.empty()) ctx.err << PathText(path) << ": ";
    ctx.err << Latin1ToUtf8(message) << '\n';
    return kFailed;
}

void PrintJson(Context& ctx, const nlohmann::json& doc) { ctx.out << doc.dump(2) << '\n'; }

nlohmann::json JsonText(std::string_view bytes) { return Latin1ToUtf8(bytes); }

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
    AddSaveCommands(app, ctx, status);
    AddArchiveCommands(app, ctx, status);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, ctx.out, ctx.err);
        return code == 0 ? kOk : kUsage;
    } catch (const std::exception& e) {
        return Fail(ctx, "", e.what());
    }
    return status;
}

}  // namespace corvatel::cli
