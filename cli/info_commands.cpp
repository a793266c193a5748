// corvatel info, strings and table: what a file, a string table and the
// version table hold.
#include <memory>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "core/edit/archive.h"
#include "mpq/archive_head.h"

namespace corvatel::cli {
namespace {

using Json = nlohmann::ordered_json;

// Opens file into the caller's session, so session.exe describes this file until the next one is
// opened. The result is returned rather than printed: doc is filled with --json, text otherwise.
// Each failure leaves through FailedFile.
FileReport Info(Context& ctx, Session& session, const std::string& file) {
    if (auto st = OpenFile(session, file); !st) return FailedFile(ctx, st.error());
    const CurrentExe& exe = session.exe;
    auto later = FindLaterFormatIn(exe);
    // There are two levels here: a false later is a failure, while an empty *later only means that
    // no later-format header was noted.
    if (!later) return FailedFile(ctx, later.error());

    FileReport report;
    if (ctx.json) {
        // The ordered JSON type keeps members in the order they were inserted, so "file" is
        // entered as null to hold the first place and PutPath sets it below.
        Json doc = {{"file", nullptr},
                    {"version", JsonText(exe.view.versionCaption)},
                    {"kind", KindJson(exe.kind)},
                    {"builtin", exe.builtin},
                    {"versionIndex", exe.VersionIndex},
                    {"exeLength", exe.ExeLength},
                    {"hasArchive", exe.HasArchive},
                    {"laterFormatAt", *later ? Json((*later)->offset) : Json(nullptr)},
                    {"gameArchiveAt",
                     exe.gameLoadsFirst ? Json(exe.gameLoadsFirst->offset) : Json(nullptr)},
                    {"fields", FieldsJson(exe.view, exe.kind)}};
        PutPath(doc, "file", exe.file);
        report.doc = std::make_unique<Json>(std::move(doc));
        return report;
    }
    std::ostringstream out;
    out << "File:     " << PathText(exe.file) << '\n'
        << "Version:  " << ShownText(exe.view.versionCaption, ctx.outIsTerminal);
    // Without a known kind the text also leaves out where the version came from; the JSON document
    // has builtin and versionIndex in either case.
    if (exe.kind)
        out << " (" << KindName(*exe.kind) << ", "
            << (exe.builtin ? std::string("built-in")
                            : "version table entry " + std::to_string(exe.VersionIndex))
            << ")";
    out << '\n';
    if (exe.HasArchive) {
        out << "Archive:  from offset " << exe.ExeLength << '\n';
        if (auto beyond = mpq::BeyondLibrarySearchText(exe.ExeLength))
            out << "          " << *beyond << '\n';
    } else
        out << "Archive:  none; the executable is " << exe.ExeLength << " bytes\n";
    // FindLaterFormatIn yields nothing when the file has an archive, so these lines can only
    // follow "Archive:  none".
    if (*later)
        out << "          " << kNoArchiveText << "\n          " << LaterFormatText(**later) << '\n';
    if (exe.gameLoadsFirst)
        out << "          The game loads " << GameArchiveText(*exe.gameLoadsFirst)
            << (exe.HasArchive ? " first, not this one.\n" : ".\n");
    // The number shown is the box's place plus one, and a hidden box still uses up its number:
    // with boxes[1] hidden, Text1 is followed by Text3.
    for (std::size_t box = 0; box < exe.view.boxes.size(); ++box) {
        const FieldBox& b = exe.view.boxes[box];
        if (!b.visible) continue;
        out << "  Text" << box + 1 << "  " << b.label << ": " << Readable(b.text, ctx.outIsTerminal)
            << "  ("
            << (b.positionKnown() ? "at position " + std::to_string(b.pos)
                                  : std::string("position unknown"))
            << ", " << b.width << " bytes)\n";
    }
    report.text = out.str();
    return report;
}

// One session serves all the files, so the version table is read once and its warnings are not
// repeated for each file. StartSession may throw TableRefused before a file is opened; Run turns
// that into status 1.
int InfoCommand(Context& ctx, const std::vector<std::string>& files) {
    Session session = StartSession(ctx);
    return ForEachFile(ctx, files, [&ctx, &session](const std::string& file) {
        return Info(ctx, session, file);
    });
}

// The strings are printed as they are read out of the table, so that a table
// whose strings overlap costs no more than its file.
int Strings(Context& ctx, const std::string& file) {
    // The listing itself needs no version table, but a missing one named by --table or
    // CORVATEL_TABLE ends this command as it does the others.
    RequireNamedTable(ctx);
    StringTable table;
    if (auto st = ReadStringTable(file, table); !st) return Fail(ctx, st.error());
    const auto n = static_cast<std::size_t>(table.count());
    if (ctx.json) {
        JsonListPrinter list(ctx, {{"count", table.count()}}, "strings");
        // The loop stops once the output stream has failed. The kOk returned afterwards does not
        // hide that, since Run checks ctx.out after the parse and reports the failure.
        for (std::size_t i = 0; i < n && ctx.out; ++i) list.add(JsonText(table[i]));
        list.finish();
        return kOk;
    }
    ctx.out << table.count() << (table.count() == 1 ? " string\n" : " strings\n");
    for (std::size_t i = 0; i < n && ctx.out; ++i)
        ctx.out << "  " << i << ": " << Readable(table[i], ctx.outIsTerminal) << '\n';
    return kOk;
}

// Uses OpenSession, not StartSession: an unreadable table is a failure here instead of a warning,
// because falling back to the built-in versions would leave nothing to list.
int Table(Context& ctx) {
    StartedSession started = OpenSession(ctx);
    if (started.tableError) return Fail(ctx, *started.tableError);
    WarnSkipped(ctx, started);
    const Session& session = started.session;
    const StringTable& table = session.table;
    const std::int32_t entries = EntryCount(table);
    // Looked at just now by the start, which would have failed the command.
    const Result<std::string> file = session.tableFile();
    // Empty stands for "no file read", which the JSON shows as a null readFrom and the text as
    // "(no file yet)".
    const std::string readFrom = file ? *file : std::string();
    if (ctx.json) {
        Json head = {{"path", nullptr}, {"readFrom", nullptr}};
        PutPath(head, "path", session.tablePath);
        if (!readFrom.empty()) PutPath(head, "readFrom", readFrom);
        JsonListPrinter list(ctx, head, "entries");
        for (std::int32_t k = 0; k < entries && ctx.out; ++k)
            list.add(EntryJson(EntryAt(table, k)));
        list.finish();
        return kOk;
    }
    ctx.out << "Version table " << PathText(session.tablePath) << ": " << entries
            << (entries == 1 ? " entry" : " entries");
    if (readFrom.empty())
        ctx.out << " (no file yet)";
    else if (readFrom != session.tablePath)
        ctx.out << ", read from " << PathText(readFrom) << " until a version is added";
    ctx.out << '\n';
    for (std::int32_t k = 0; k < entries && ctx.out; ++k)
        ctx.out << "  " << EntryLine(EntryAt(table, k), ctx.outIsTerminal) << '\n';
    return kOk;
}

}  // namespace

// The option values are shared pointers because the actions run inside app.parse, after this
// function has returned. The parser writes through the reference given to add_option, and the copy
// held in the action keeps that target alive.
void AddInfoCommands(CLI::App& app, Context& ctx, int& status) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto* info = AddCommand(app, status, "info", "Show what the main window shows for each FILE",
                            [&ctx, files] { return InfoCommand(ctx, *files); });
    // A "-" among the files is refused during the parse, so it ends with kUsage before the action
    // can start a session.
    info->add_option("FILE", *files, "Executables to open")->required()->check(InputFile("info"));

    auto tbl = std::make_shared<std::string>();
    auto* strings = AddCommand(app, status, "strings", "List the strings of a string-table file",
                               [&ctx, tbl] { return Strings(ctx, *tbl); });
    strings->add_option("TBLFILE", *tbl, "String-table file")
        ->required()
        ->check(InputFile("strings"));

    AddCommand(app, status, "table", "List the entries of the version table",
               [&ctx] { return Table(ctx); });
}

}  // namespace corvatel::cli
