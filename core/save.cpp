#include "core/save.h"

#include <vector>

#include "core/copy.h"

namespace corvatel {
namespace {

// One field write of a save: the box's text padded to the field's width.
struct Write {
    FilePos pos;
    int width;
    std::string_view text;
};

// The fields a built-in version's word asks for, with the boxes they take
// their texts from.
void PlanBuiltin(const FieldView& view, const FieldLayouts& layouts, std::vector<Write>& plan) {
    for (std::size_t box = 0; box < layouts.size(); ++box) {
        const FieldLayout& f = layouts[box];
        const FieldBox& b = view.boxes[box];
        // A hidden box may hold a text of an earlier file: never written.
        if (f.present && b.visible && f.pos > 0) plan.push_back({f.pos, f.width, b.text});
    }
}

Result<std::vector<Write>> PlanFields(const io::File& file, const Session& session) {
    const CurrentExe& exe = session.exe;
    const BuiltinPositions& p = session.builtin;
    std::vector<Write> plan;
    // Every built-in word in place counts, not only the first.
    const struct {
        VersionKind kind;
        int column;
    } checks[] = {{VersionKind::StarEditBW, 0},
                  {VersionKind::StarcraftBW, 0},
                  {VersionKind::StarEditBW, 1},
                  {VersionKind::StarcraftBW, 1}};
    for (const auto& c : checks) {
        const auto col = static_cast<std::size_t>(c.column);
        const bool editor = c.kind == VersionKind::StarEditBW;
        auto holds = editor ? WordAt(file, p.StarEditIdPos[col], kStarEditWord)
                            : WordAt(file, p.StarcraftIdPos[col], kStarcraftWord);
        if (!holds) return holds.error();
        if (*holds) PlanBuiltin(exe.view, BuiltinVersion{c.kind, c.column}.fields(p), plan);
    }
    if (exe.VersionIndex >= 0 && exe.VersionIndex < EntryCount(session.table))
        if (auto layouts = EntryFields(session.table, exe.VersionIndex))
            PlanBuiltin(exe.view, *layouts, plan);
    // A field past the end of the file is never written: it would grow the file.
    auto length = file.size();
    if (!length) return length.error();
    std::erase_if(plan, [&](const Write& w) { return !FieldInFile(w.pos, w.width, *length); });
    for (const Write& w : plan)
        if (w.text.size() > static_cast<std::size_t>(w.width))
            return Error::other(file.path(), "the text \"" + std::string(w.text) +
                                                 "\" is longer than the field's " +
                                                 std::to_string(w.width) + " bytes");
    return plan;
}

// The writes of a save into file, which holds the current file's bytes.
Status WriteInto(io::File& file, const Session& session) {
    const CurrentExe& exe = session.exe;
    auto plan = PlanFields(file, session);
    if (!plan) return plan.error();
    for (const Write& w : *plan) CORVATEL_TRY(WriteField(file, w.pos, w.width, w.text));
    for (std::size_t i = 0; i < exe.FoundOffsets.size() && i < exe.FoundNames.size(); ++i) {
        const FilePos pos = exe.FoundOffsets[i];
        if (pos <= 0) continue;  // a free slot
        CORVATEL_TRY(file.writeAt(ToOffset(pos), exe.FoundNames[i]));
    }
    return {};
}

// Save As onto another file: the first length bytes of the current file (all
// of them when whole) are copied to a new file, next's save is written into
// it, and only then does it take target's place. On success session becomes
// next; on failure nothing is changed, neither session nor target.
void CopyAndSave(Session& session, Session next, const std::string& target, bool whole,
                 SaveAsResult& result) {
    auto copy = [&]() -> Result<io::Replacement> {
        auto in = io::File::open(session.exe.file, io::Mode::Read);
        if (!in) return in.error();
        std::uint64_t length = session.exe.ExeLength;
        if (whole) {
            auto size = in->size();
            if (!size) return size.error();
            length = *size;
        }
        auto out = io::Replacement::begin(target, session.exe.file);
        if (!out) return out.error();
        CORVATEL_TRY(CopyRange(*in, 0, out->file(), 0, length));
        CORVATEL_TRY(in->close());
        return out;
    };
    auto out = copy();
    if (!out) {
        result.copy = out.error();
        return;
    }
    result.save = WriteInto(out->file(), next);
    if (!result.save) return;
    result.copy = out->commit();
    if (out->committed()) session = std::move(next);
}

}  // namespace

Status Save(const Session& session) {
    const CurrentExe& exe = session.exe;
    if (exe.file.empty()) return Error::other("", "no file is open");
    auto lock = io::WriteLock::acquire(exe.file);
    if (!lock) return lock.error();
    auto file = io::File::open(exe.file, io::Mode::ReadWrite);
    if (!file) return file.error();
    CORVATEL_TRY(WriteInto(*file, session));
    CORVATEL_TRY(file->sync());
    return file->close();
}

bool SaveAsCopies(const CurrentExe& exe, const std::string& newPath) {
    return newPath != exe.file && !io::sameFile(newPath, exe.file);
}

bool SaveAsAsks(const CurrentExe& exe, const std::string& newPath) {
    return exe.HasArchive && SaveAsCopies(exe, newPath);
}

SaveAsResult SaveAs(Session& session, const std::string& newPath, const ArchiveQuestion& ask) {
    SaveAsResult result;
    CurrentExe& exe = session.exe;
    if (exe.file.empty()) {
        result.copy = Error::other("", "no file is open");
        return result;
    }
    if (newPath.empty()) {
        result.copy = Error::other("", "no file name given");
        return result;
    }
    if (SaveAsCopies(exe, newPath)) {
        bool dropArchive = false;
        if (exe.HasArchive) {
            const ArchiveAnswer answer = ask ? ask() : ArchiveAnswer::Refuse;
            if (answer == ArchiveAnswer::Refuse) {
                result.refused = true;
                return result;
            }
            dropArchive = answer == ArchiveAnswer::Drop;
        }
        Session next = session;
        next.exe.file = newPath;
        if (dropArchive) next.exe.SetHasArchive(false);
        CopyAndSave(session, std::move(next), newPath, !dropArchive, result);
        return result;
    } else {
        exe.file = newPath;
    }
    result.save = Save(session);
    return result;
}

}  // namespace corvatel
