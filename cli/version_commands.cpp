// corvatel add-version: teaches the version table a further executable.
#include <memory>
#include <ostream>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "core/edit/add_version.h"

namespace corvatel::cli {
namespace {

// The parser fills these fields and the command's callback reads them afterwards.
struct AddVersionArgs {
    std::string file;
    std::string kind;
    std::string version;
};

int AddVersionCommand(Context& ctx, const AddVersionArgs& args) {
    // Dereferenced without a test: the IsMember check on --kind has to have accepted the word
    // first, from names that KindName produced.
    const VersionKind kind = *KindFromName(args.kind);
    Session session = StartSession(ctx, TableUse::Create);
    auto added = AddVersion(session, args.file, kind, ArgumentBytes(args.version));
    // The executable is only read; the version table and a kept copy are written.
    if (!added) return Fail(ctx, added.error(), added.error().side == Side::Write);
    // The notice goes to the error stream, even with quiet set, so that JSON on the output stream
    // stays one parseable document.
    if (added->kept)
        ctx.err << "corvatel: the version table " << PathText(session.tablePath)
                << " could not be read; its bytes were kept as " << PathText(*added->kept) << '\n';

    nlohmann::ordered_json entry = EntryJson(EntryAt(session.table, added->index));
    // JSON is tested before quiet, so a JSON run prints its entry even when quiet is set.
    if (ctx.json) {
        PutPath(entry, "table", session.tablePath);
        PrintJson(ctx, entry);
    } else if (!ctx.quiet) {
        ctx.out << "Added to " << PathText(session.tablePath) << ": "
                << EntryLine(EntryAt(session.table, added->index), ctx.outIsTerminal) << '\n';
    }
    return kOk;
}

}  // namespace

void AddVersionCommands(CLI::App& app, Context& ctx, int& status) {
    // The options keep pointers into this struct and parsing happens after this function returns,
    // so the callback holds a shared copy to keep it alive. ctx is captured by reference and must
    // outlive the app.
    auto args = std::make_shared<AddVersionArgs>();
    auto* add =
        AddCommand(app, status, "add-version", "Add FILE to the version table as a version of KIND",
                   [&ctx, args] { return AddVersionCommand(ctx, *args); });
    add->add_option("FILE", args->file, "Executable to capture")
        ->required()
        ->check(InputFile("add-version"));
    std::vector<std::string> kinds;
    kinds.reserve(kVersionKinds.size());
    for (VersionKind kind : kVersionKinds) kinds.emplace_back(KindName(kind));
    std::string kindsText;
    // Joins the names for the help text: three give "a, b or c", two give "a or b", and a single
    // name gets no separator because i == 0 is tested first.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        kindsText += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + kinds[i];
    add->add_option("--kind", args->kind, kindsText)->required()->check(CLI::IsMember(kinds));
    add->add_option("--version", args->version,
                    "Version text, at most " + std::to_string(kMaxVersionText) + " characters")
        ->required();
}

}  // namespace corvatel::cli
