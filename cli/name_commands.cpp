// corvatel find, rename, list-save and list-load: the name editor's search,
// renaming in place and name list files.
#include <memory>
#include <ostream>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "cli/write_options.h"
#include "core/edit/name_editor.h"
#include "core/edit/save.h"
#include "core/edit/texts.h"

namespace corvatel::cli {
namespace {

using Json = nlohmann::ordered_json;

// One name found: what was searched, where, and the name with its room.
struct Found {
    std::string_view search;  // into the arguments or the list file's table
    FilePos pos = 0;
    std::string name;    // the text up to its first zero byte
    std::size_t length;  // the stored length, padding included
};

void NotFound(Context& ctx, const std::string& search) {
    ctx.err << "corvatel: " << kFilenameNotFoundText << ' ' << Readable(search) << '\n';
}

void PrintFound(Context& ctx, const std::vector<Found>& found, const char* verb = "found",
                const Json& head = Json::object()) {
    if (ctx.json) {
        JsonListPrinter names(ctx, head, "names");
        for (const Found& f : found)
            names.add({{"search", JsonText(f.search)},
                       {"pos", f.pos},
                       {"name", JsonText(f.name)},
                       {"length", f.length}});
        names.finish();
        return;
    }
    for (const Found& f : found)
        ctx.out << Readable(f.search, ctx.outIsTerminal) << ' ' << verb << " at position " << f.pos
                << ": " << Readable(f.name, ctx.outIsTerminal) << " (" << f.length << " bytes)\n";
}

// The editor opened on file as the main window would open it, but on the
// file's pages mapped rather than on a copy: each byte is read once.
Result<NameEditor> OpenEditor(Session& session, const std::string& file) {
    session.exe.file = file;
    auto text = FileText::map(file);
    if (!text) return text.error();
    return NameEditor::open(session, std::move(*text));
}

Found FoundItem(const NameEditor& editor, std::size_t item, std::string_view search,
                const Session& session) {
    return {search, session.exe.FoundOffsets[item], editor.items()[item],
            editor.storedLength(item)};
}

// The command-line texts as bytes.
std::vector<std::string> AllBytes(const std::vector<std::string>& texts) {
    std::vector<std::string> bytes;
    bytes.reserve(texts.size());
    for (const std::string& t : texts) bytes.push_back(ArgumentBytes(t));
    return bytes;
}

// Adds each search text (as bytes) as the editor's Add would; texts not found
// are reported on stderr and leave ok false.
std::vector<Found> AddAll(Context& ctx, NameEditor& editor, const Session& session,
                          const std::vector<std::string>& searches, bool& ok) {
    std::vector<Found> found;
    for (const std::string& s : searches) {
        const auto item = editor.add(s);
        if (!item) {
            NotFound(ctx, s);
            ok = false;
            continue;
        }
        found.push_back(FoundItem(editor, *item, s, session));
    }
    return found;
}

// True, with the command-line error printed, when one of the texts at every
// step-th place from the first is empty. An empty text would match at the
// file's first byte (an unset shell variable is enough): on the command line
// it is taken for a mistake, not for a search.
bool RefusedEmpty(Context& ctx, std::string_view command, std::string_view what,
                  const std::vector<std::string>& texts, std::size_t step = 1) {
    for (std::size_t i = 0; i < texts.size(); i += step) {
        if (!texts[i].empty()) continue;
        ctx.err << "corvatel: " << command << ": " << what << " " << i / step + 1
                << " is empty; an empty text would match at the first byte of the file\n";
        return true;
    }
    return false;
}

int FindCommand(Context& ctx, const std::string& file, const std::vector<std::string>& texts) {
    if (RefusedEmpty(ctx, "find", "TEXT", texts)) return kUsage;
    Session session = StartSession(ctx);
    auto editor = OpenEditor(session, file);
    if (!editor) return Fail(ctx, editor.error());
    bool ok = true;
    const std::vector<std::string> searches = AllBytes(texts);
    const std::vector<Found> found = AddAll(ctx, *editor, session, searches, ok);
    // Names found among the zeros of a file cut short are no names.
    if (auto st = editor->text().check(); !st) return Fail(ctx, st.error());
    PrintFound(ctx, found);
    return ok ? kOk : kFailed;
}

int RenameCommand(Context& ctx, const std::string& file, const std::vector<std::string>& pairs,
                  const WriteOptions& write) {
    if (pairs.size() % 2 != 0) {
        ctx.err << "corvatel: rename: the names come in pairs, OLD NEW; " << Readable(pairs.back())
                << " has no new name\n";
        return kUsage;
    }
    if (RefusedEmpty(ctx, "rename", "OLD", pairs, 2)) return kUsage;
    const auto backup = ChosenBackup(ctx, "rename", write);
    if (!backup) return backup.status;
    Session session = StartSession(ctx);
    const auto lock = LockForWriting(ctx, file);
    if (!lock) return lock.status;
    if (auto st = OpenFile(session, file); !st) return Fail(ctx, st.error());
    auto editor = OpenEditor(session, file);
    if (!editor) return Fail(ctx, editor.error());

    bool ok = true;
    std::vector<Found> renamed;
    const std::vector<std::string> bytes = AllBytes(pairs);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::string& old = bytes[i];
        const std::string& name = bytes[i + 1];
        const auto item = editor->add(old);
        if (!item) {
            NotFound(ctx, old);
            ok = false;
            continue;
        }
        if (auto st = editor->setItemText(*item, name); !st) {
            ctx.err << "corvatel: "
                    << RenameTooLongText(Readable(name), Readable(old),
                                         Readable(editor->items()[*item]),
                                         session.exe.FoundOffsets[*item],
                                         editor->storedLength(*item))
                    << '\n';
            ok = false;
            continue;
        }
        renamed.push_back(FoundItem(*editor, *item, old, session));
    }
    if (!ok) return kFailed;  // nothing written
    if (auto st = editor->text().check(); !st) return Fail(ctx, st.error());

    // Closing the editor pads the names; a version table that cannot be read
    // again is of no concern here, the table read at the start stays.
    (void)editor->close();
    if (write.dryRun) {
        auto planned = PlannedBackupOf(ctx, file, *backup.value);
        if (!planned) return planned.status;
        auto plan = PlanSave(session);
        if (!plan) return Fail(ctx, plan.error(), true);
        return PrintDryRun(ctx, {file, *planned, std::nullopt, std::move(*plan), std::nullopt});
    }
    std::optional<std::string> made;
    if (int st = BackUp(ctx, file, *backup.value, made); st != kOk) return st;
    if (auto st = Save(session); !st) return Fail(ctx, st.error(), true);
    PrintBackup(ctx, file, made);
    if (ctx.json || !ctx.quiet) {
        nlohmann::ordered_json head = nlohmann::ordered_json::object();
        PutBackup(head, made);
        PrintFound(ctx, renamed, "renamed", head);
    }
    return kOk;
}

int ListSaveCommand(Context& ctx, const std::string& file, const std::string& list,
                    const std::vector<std::string>& texts) {
    if (RefusedEmpty(ctx, "list-save", "TEXT", texts)) return kUsage;
    RequireNamedTable(ctx);
    Session session;
    auto editor = OpenEditor(session, file);
    if (!editor) return Fail(ctx, editor.error());
    bool ok = true;
    const std::vector<std::string> searches = AllBytes(texts);
    const std::vector<Found> found = AddAll(ctx, *editor, session, searches, ok);
    if (!ok) return kFailed;  // no list with names missing
    if (auto st = editor->text().check(); !st) return Fail(ctx, st.error());
    if (auto st = editor->saveList(list); !st) return Fail(ctx, st.error(), true);
    if (ctx.json || !ctx.quiet) PrintFound(ctx, found);
    return kOk;
}

int ListLoadCommand(Context& ctx, const std::string& file, const std::string& list) {
    RequireNamedTable(ctx);
    Session session;
    auto editor = OpenEditor(session, file);
    if (!editor) return Fail(ctx, editor.error());
    auto from = editor->loadList(list);
    if (!from) return Fail(ctx, from.error());
    if (auto st = editor->text().check(); !st) return Fail(ctx, st.error());
    std::vector<Found> found;
    for (std::size_t item = 0; item < from->size(); ++item)
        found.push_back(FoundItem(*editor, item, session.table[(*from)[item]], session));
    PrintFound(ctx, found);
    return kOk;
}

}  // namespace

void AddNameCommands(CLI::App& app, Context& ctx, int& status) {
    struct Args {
        std::string file;
        std::string list;
        std::vector<std::string> texts;
        WriteOptions write;
    };

    auto find = std::make_shared<Args>();
    auto* f = AddCommand(app, status, "find",
                         "Find each TEXT in FILE, letters in either case, and show the name there",
                         [&ctx, find] { return FindCommand(ctx, find->file, find->texts); });
    f->add_option("FILE", find->file, "File to search")->required()->check(InputFile("find"));
    f->add_option("TEXT", find->texts, "Texts to find")->required();

    auto rename = std::make_shared<Args>();
    auto* r = AddCommand(app, status, "rename",
                         "Rename the name found for each OLD to NEW, in place, and save FILE",
                         [&ctx, rename] {
                             return RenameCommand(ctx, rename->file, rename->texts, rename->write);
                         });
    r->add_option("FILE", rename->file, "Executable to change")
        ->required()
        ->check(InputFile("rename"));
    r->add_option("OLD NEW", rename->texts, "Pairs of a text to find and its new name")->required();
    AddWriteOptions(r, rename->write);

    auto save = std::make_shared<Args>();
    auto* s = AddCommand(app, status, "list-save",
                         "Find each TEXT in FILE and write the names found to the list file LIST",
                         [&ctx, save] {
                             return ListSaveCommand(ctx, save->file, save->list, save->texts);
                         });
    s->add_option("FILE", save->file, "File to search")->required()->check(InputFile("list-save"));
    s->add_option("LIST", save->list, "Name list file to write")->required();
    s->add_option("TEXT", save->texts, "Texts to find")->required();

    auto load = std::make_shared<Args>();
    auto* l = AddCommand(app, status, "list-load", "Find the names of the list file LIST in FILE",
                         [&ctx, load] { return ListLoadCommand(ctx, load->file, load->list); });
    l->add_option("FILE", load->file, "File to search")->required()->check(InputFile("list-load"));
    l->add_option("LIST", load->list, "Name list file to read")
        ->required()
        ->check(InputFile("list-load"));
}

}  // namespace corvatel::cli
