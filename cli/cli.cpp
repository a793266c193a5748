#include "cli/cli.h"

#include <exception>
#include <iostream>
#include <new>

#include "cli/text.h"
#include "core/archive.h"
#include "core/texts.h"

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

std::optional<io::WriteLock> LockForWriting(Context& ctx, const std::string& file, int& status) {
    auto lock = io::WriteLock::acquire(file);
    if (!lock) {
        status = Fail(ctx, lock.error(), true);
        return std::nullopt;
    }
    return std::move(*lock);
}

void PrintJson(Context& ctx, const nlohmann::ordered_json& doc) { ctx.out << doc.dump(2) << '\n'; }

namespace {

// A value dumped as it stands at nesting depth `indent` spaces.
std::string Indented(const nlohmann::ordered_json& value, std::size_t indent) {
    std::string text = value.dump(2);
    const std::string pad = "\n" + std::string(indent, ' ');
    // Strings are dumped with their line breaks escaped: every '\n' is layout.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + pad.size()))
        text.replace(at, 1, pad);
    return text;
}

}  // namespace

JsonListPrinter::JsonListPrinter(Context& ctx, const nlohmann::ordered_json& head,
                                 std::string_view key)
    : out_(ctx.out) {
    out_ << "{\n";
    for (const auto& [name, value] : head.items())
        out_ << "  " << nlohmann::ordered_json(name).dump() << ": " << Indented(value, 2) << ",\n";
    out_ << "  " << nlohmann::ordered_json(std::string(key)).dump() << ": [";
}

void JsonListPrinter::add(const nlohmann::ordered_json& item) {
    out_ << (any_ ? ",\n    " : "\n    ") << Indented(item, 4);
    any_ = true;
}

void JsonListPrinter::finish() { out_ << (any_ ? "\n  ]\n}\n" : "]\n}\n"); }

int OutputFailed(Context& ctx) {
    ctx.err << "corvatel: the output could not be written (standard output)\n";
    return kFailed;
}

nlohmann::ordered_json JsonText(std::string_view bytes) { return Latin1ToUtf8(bytes); }

nlohmann::ordered_json FieldsJson(const FieldView& view) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (std::size_t box = 0; box < view.boxes.size(); ++box) {
        const FieldBox& b = view.boxes[box];
        if (!b.visible) continue;
        fields.push_back({{"box", "Text" + std::to_string(box + 1)},
                          {"label", b.label},
                          {"text", JsonText(b.text)},
                          {"pos", b.pos},
                          {"width", b.width}});
    }
    return fields;
}

nlohmann::ordered_json KindJson(const std::optional<VersionKind>& kind) {
    return kind ? nlohmann::ordered_json(std::string(KindName(*kind))) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json EntryJson(const VersionEntry& entry) {
    nlohmann::ordered_json positions = nlohmann::ordered_json::array();
    for (const std::optional<FilePos>& pos : entry.positions)
        positions.push_back(pos ? nlohmann::ordered_json(*pos) : nlohmann::ordered_json(nullptr));
    return {{"index", entry.index},
            {"label", JsonText(entry.label)},
            {"kind", KindJson(entry.kind)},
            {"positions", positions}};
}

std::string EntryLine(const nlohmann::ordered_json& e) {
    std::string line = std::to_string(e["index"].get<int>()) + ": " +
                       e["label"].get<std::string>() + " [" +
                       (e["kind"].is_null() ? "no kind" : e["kind"].get<std::string>()) + "]";
    for (const auto& p : e["positions"]) line += ' ' + (p.is_null() ? "-" : p.dump());
    return line;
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
