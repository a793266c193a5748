// corvatel set and save-as: the window's Save and Save As for scripts.
#include <array>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "core/edit/save.h"
#include "core/edit/texts.h"

namespace corvatel::cli {
namespace {

using Json = nlohmann::ordered_json;

// The parts of a message, one after the other.
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

struct SetArgs {
    std::string file;
    std::array<std::optional<std::string>, kFields.size()> texts;  // by field
};

int Set(Context& ctx, const SetArgs& args) {
    Session session = StartSession(ctx);
    const auto lock = LockForWriting(ctx, args.file);
    if (!lock) return lock.status;
    if (auto st = OpenFile(session, args.file); !st) return Fail(ctx, st.error());
    CurrentExe& exe = session.exe;
    if (!exe.kind)
        return Fail(ctx, args.file,
                    "unrecognised file (\"" + std::string(kUnknownExeText) +
                        "\"): nothing written");
    const std::string kind(KindName(*exe.kind));

    // Every field named is checked before anything is written.
    bool any = false;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!args.texts[i]) continue;
        any = true;
        const Field field = kFields[i];
        FieldBox& box = exe.view.boxes[BoxOf(field)];
        const std::string option = "--" + std::string(FieldOptionName(field));
        const std::string what(FieldName(field));
        if (!KindHasField(*exe.kind, field) || !box.visible)
            return Fail(ctx, args.file,
                        Joined({"a \"", kind, "\" file has no ", what, " field (", option,
                                "): nothing written"}));
        if (box.pos <= 0)
            return Fail(ctx, args.file,
                        Joined({"the position of the ", what,
                                " field is not known for this version (", option,
                                "): nothing written"}));
        const std::string text = ArgumentBytes(*args.texts[i]);
        if (text.size() > static_cast<std::size_t>(box.width))
            return Fail(ctx, args.file,
                        "the text for " + option + " has " + std::to_string(text.size()) +
                            " bytes, the field " + std::to_string(box.width) + ": nothing written");
        box.text = text;
    }
    if (!any) {
        ctx.err << "corvatel: set: name at least one field (--mpq1, --mpq2, --mpq3, --install, "
                   "--chk, --editor)\n";
        return kUsage;
    }
    if (auto st = Save(session); !st) return Fail(ctx, st.error(), true);
    if (ctx.json)
        PrintJson(ctx, WithPaths({{"file", nullptr},
                                  {"version", JsonText(exe.view.versionCaption)},
                                  {"fields", FieldsJson(exe.view, exe.kind)}},
                                 {{"file", exe.file}}));
    else if (!ctx.quiet)
        ctx.out << "Saved " << PathText(exe.file) << '\n';
    return kOk;
}

struct SaveAsArgs {
    std::string file, newFile;
    bool withArchive = false, withoutArchive = false;
};

int SaveAsCommand(Context& ctx, const SaveAsArgs& args) {
    Session session = StartSession(ctx);
    if (auto st = OpenFile(session, args.file); !st) return Fail(ctx, st.error());
    if (SaveAsAsks(session.exe, args.newFile) && !args.withArchive && !args.withoutArchive)
        return Fail(ctx, args.file,
                    "the file has an appended archive: say whether the new file keeps it "
                    "(--with-archive or --without-archive); nothing written");
    // Onto the file itself Save As is a save: the archive stays, whatever
    // was asked for a copy.
    const bool copies = SaveAsCopies(session.exe, args.newFile);
    SaveAsResult r = SaveAs(session, args.newFile, [&args] {
        return args.withArchive ? ArchiveAnswer::Keep : ArchiveAnswer::Drop;
    });
    if (!r.copy) return Fail(ctx, r.copy.error(), true);
    if (!r.save) return Fail(ctx, r.save.error(), true);
    const CurrentExe& exe = session.exe;
    if (ctx.json)
        PrintJson(ctx, WithPaths({{"file", nullptr},
                                  {"source", nullptr},
                                  {"exeLength", exe.ExeLength},
                                  {"hasArchive", exe.HasArchive}},
                                 {{"file", exe.file}, {"source", args.file}}));
    else if (!ctx.quiet && !copies)
        ctx.out << "Saved " << PathText(args.file) << " as " << PathText(exe.file)
                << ", which is the same file" << (exe.HasArchive ? "; its archive stays\n" : "\n");
    else if (!ctx.quiet)
        ctx.out << "Saved " << PathText(args.file) << " as " << PathText(exe.file)
                << (exe.HasArchive ? " with its archive\n" : "\n");
    return kOk;
}

}  // namespace

void AddSaveCommands(CLI::App& app, Context& ctx, int& status) {
    auto set = std::make_shared<SetArgs>();
    auto* setCmd =
        AddCommand(app, status, "set", "Replace the texts of the name fields of FILE and save it",
                   [&ctx, set] { return Set(ctx, *set); });
    setCmd->add_option("FILE", set->file, "Executable to change")
        ->required()
        ->check(InputFile("set"));
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        setCmd->add_option_function<std::string>(
            "--" + std::string(FieldOptionName(kFields[i])),
            [set, i](const std::string& t) { set->texts[i] = t; },
            "New text of the " + std::string(FieldName(kFields[i])) + " field");
    }

    auto saveAs = std::make_shared<SaveAsArgs>();
    auto* saveAsCmd = AddCommand(app, status, "save-as",
                                 "Save FILE as NEWFILE, with or without its appended archive",
                                 [&ctx, saveAs] { return SaveAsCommand(ctx, *saveAs); });
    saveAsCmd->add_option("FILE", saveAs->file, "Executable to copy")
        ->required()
        ->check(InputFile("save-as"));
    saveAsCmd->add_option("NEWFILE", saveAs->newFile, "The new file")->required();
    auto* with = saveAsCmd->add_flag("--with-archive", saveAs->withArchive,
                                     "The new file keeps the appended archive");
    auto* without = saveAsCmd->add_flag("--without-archive", saveAs->withoutArchive,
                                        "The new file ends where the archive began");
    with->excludes(without);
}

}  // namespace corvatel::cli
