// corvatel add-version: teaches the version table a further executable.
#include <memory>
#include <ostream>

#include "cli/cli.h"
#include "cli/text.h"
#include "core/add_version.h"

namespace corvatel::cli {
namespace {

constexpr std::size_t kMaxVersionText = 4;

struct AddVersionArgs {
    std::string file;
    std::string kind;
    std::string version;
};

int AddVersionCommand(Context& ctx, const AddVersionArgs& args) {
    const std::string text = ArgumentBytes(args.version);
    if (text.size() > kMaxVersionText)
        return Fail(ctx, "", "the version text \"" + text + "\" is longer than " +
                                 std::to_string(kMaxVersionText) + " characters");
    const VersionKind kind = *KindFromName(args.kind);

    Session session = StartSession(ctx, nullptr, TableUse::Create);
    auto known = FindVersion(args.file, session.table, session.builtin);
    if (!known) return Fail(ctx, known.error());
    if (known->found) return Fail(ctx, args.file, "This version is already in the version list.");

    auto added = AddVersion(session, args.file, kind, text);
    if (!added) return Fail(ctx, added.error(), /*writing=*/true);
    if (added->kept)
        ctx.err << "corvatel: the version table " << PathText(session.tablePath)
                << " could not be read; its bytes were kept as " << PathText(*added->kept)
                << '\n';

    nlohmann::ordered_json entry = EntryJson(session.table, added->index);
    if (ctx.json) {
        entry["table"] = PathText(session.tablePath);
        PrintJson(ctx, entry);
    } else {
        ctx.out << "Added to " << PathText(session.tablePath) << ": " << EntryLine(entry) << '\n';
    }
    return kOk;
}

}  // namespace

void AddVersionCommands(CLI::App& app, Context& ctx, int& status) {
    auto args = std::make_shared<AddVersionArgs>();
    auto* add = AddCommand(app, status, "add-version",
                           "Add FILE to the version table as a version of KIND",
                           [&ctx, args] { return AddVersionCommand(ctx, *args); });
    add->add_option("FILE", args->file, "Executable to capture")->required();
    add->add_option("--kind", args->kind, "Starcraft, StarEdit, Starcraft (BW) or StarEdit (BW)")
        ->required()
        ->check(CLI::IsMember({"Starcraft", "StarEdit", "Starcraft (BW)", "StarEdit (BW)"}));
    add->add_option("--version", args->version, "Version text, at most 4 characters")
        ->required();
}

}  // namespace corvatel::cli
