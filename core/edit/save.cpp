#include "core/edit/save.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/edit/texts.h"
#include "core/io/copy.h"
#include "core/io/file_io.h"

namespace corvatel {
namespace {

// One write of a save: a field (the box's text padded to the field's width)
// or a found name (its bytes exactly).
struct Write {
    FilePos pos;
    int width;
    std::string_view text;
    std::uint64_t edited = 0;  // when its box or name was last edited
    bool name = false;
};

// The fields a built-in version's word asks for, with the boxes they take
// their texts from.
void PlanBuiltin(const FieldView& view, const FieldLayouts& layouts, std::vector<Write>& plan) {
    for (std::size_t box = 0; box < layouts.size(); ++box) {
        const FieldLayout& f = layouts[box];
        const FieldBox& b = view.boxes[box];
        // A hidden box may hold a text of an earlier file: never written.
        if (f.present && b.visible && f.pos > 0) plan.push_back({f.pos, f.width, b.text, b.edited});
    }
}

// The writes of a save into file, in the order they are made. With within,
// into a file of file's first within bytes only (a copy without the
// archive): a word or a field past them is not in that file.
Result<std::vector<Write>> PlanFields(const io::File& file, const Session& session,
                                      std::optional<std::uint64_t> within) {
    const CurrentExe& exe = session.exe;
    const BuiltinPositions& p = session.builtin;
    std::vector<Write> plan;
    // Every built-in word in place counts, not only the first.
    for (const BuiltinVersion& version : BuiltinProbeOrder()) {
        auto holds = HoldsBuiltin(file, p, version);
        if (!holds) return holds.error();
        if (within) {
            const KindInfo& info = KindOf(version.kind);
            const FilePos at = (p.*info.idRow)[static_cast<std::size_t>(version.column)];
            if (!FieldInFile(at, static_cast<int>(info.word.size()), *within)) continue;
        }
        if (*holds) PlanBuiltin(exe.view, version.fields(p), plan);
    }
    if (exe.VersionIndex >= 0 && exe.VersionIndex < EntryCount(session.table))
        if (auto layouts = EntryFields(session.table, exe.VersionIndex))
            PlanBuiltin(exe.view, *layouts, plan);
    // A field past the end of the file is never written: it would grow the file.
    auto length = file.size();
    if (!length) return length.error();
    if (within) *length = std::min(*length, *within);
    std::erase_if(plan, [&](const Write& w) { return !FieldInFile(w.pos, w.width, *length); });
    for (const Write& w : plan)
        if (w.text.size() > static_cast<std::size_t>(w.width))
            return Error::other(file.path(), FieldTooLongText(w.text, w.width));
    // The found names after the fields, unless a field was edited after
    // them: where the two overlap, the edit made last ends up in the file. A
    // name that does not lie wholly inside the file is never written either.
    for (std::size_t i = 0; i < exe.FoundOffsets.size() && i < exe.FoundNames.size(); ++i) {
        const FilePos pos = exe.FoundOffsets[i];
        const std::string& name = exe.FoundNames[i];
        if (pos <= 0) continue;  // a free slot
        if (ToOffset(pos) > *length || name.size() > *length - ToOffset(pos)) continue;
        plan.push_back({pos, 0, name, exe.foundEditedAt(i), true});
    }
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Write& a, const Write& b) { return a.edited < b.edited; });
    return plan;
}

// The bytes one write of a save puts at an offset: a field's text padded to
// its width, or a found name.
struct Put {
    std::uint64_t offset;
    std::string bytes;
};

// Every write of a save into file, which holds the current file's bytes (its
// first within bytes only, when given), in the order PlanFields gives.
Result<std::vector<Put>> PlanWrites(const io::File& file, const Session& session,
                                    std::optional<std::uint64_t> within = std::nullopt) {
    auto plan = PlanFields(file, session, within);
    if (!plan) return plan.error();
    std::vector<Put> puts;
    puts.reserve(plan->size());
    for (const Write& w : *plan) {
        std::string bytes(w.text);
        if (!w.name) bytes.resize(static_cast<std::size_t>(w.width), '\0');
        puts.push_back({ToOffset(w.pos), std::move(bytes)});
    }
    return puts;
}

// The writes of a save into a new file, which nobody sees until it is complete.
Status WriteInto(io::File& file, const Session& session) {
    auto puts = PlanWrites(file, session);
    if (!puts) return puts.error();
    for (const Put& p : *puts) CORVATEL_TRY(file.writeAt(p.offset, p.bytes));
    return {};
}

// The writes of a save with the bytes each finds where it writes: those the
// file holds there, with the plan's earlier writes made.
Result<std::vector<PlannedWrite>> PlanChanges(const io::File& file, const Session& session,
                                              std::optional<std::uint64_t> within) {
    auto puts = PlanWrites(file, session, within);
    if (!puts) return puts.error();
    std::vector<PlannedWrite> plan;
    plan.reserve(puts->size());
    for (Put& p : *puts) {
        std::string before(p.bytes.size(), '\0');
        CORVATEL_TRY(file.readExact(p.offset, before));
        const std::uint64_t end = p.offset + before.size();
        for (const PlannedWrite& earlier : plan) {
            const std::uint64_t from = std::max(p.offset, earlier.offset);
            const std::uint64_t to = std::min(end, earlier.offset + earlier.bytes.size());
            for (std::uint64_t at = from; at < to; ++at)
                before[at - p.offset] = earlier.bytes[at - earlier.offset];
        }
        plan.push_back({p.offset, std::move(before), std::move(p.bytes)});
    }
    return plan;
}

// The writes of a save into the file itself, all or none: when a write
// fails, the bytes that those made so far found (the failed one included,
// which may have written part of its bytes) are put back, the last first.
Status WriteInPlace(io::File& file, const Session& session) {
    auto plan = PlanChanges(file, session, std::nullopt);
    if (!plan) return plan.error();
    for (std::size_t i = 0; i < plan->size(); ++i) {
        Status written = file.writeAt((*plan)[i].offset, (*plan)[i].bytes);
        if (written) continue;
        Error error = written.error();
        std::optional<Error> lost;
        for (std::size_t j = i + 1; j-- > 0;)
            if (Status back = file.writeAt((*plan)[j].offset, (*plan)[j].before); !back && !lost)
                lost = back.error();
        if (lost)
            error.reason +=
                "; the bytes written before it could not be put back (" + lost->reason + ")";
        return error;
    }
    return {};
}

// The bytes of the current file (open as in) that a copy of Save As takes:
// all of them when whole, else those before the archive.
Result<std::uint64_t> CopyLength(const io::File& in, const CurrentExe& exe, bool whole) {
    if (!whole) return exe.ExeLength;
    auto size = in.size();
    if (!size) return size.error();
    // The open found the file ExeLength bytes long, or longer with its
    // archive: less now is a file cut since.
    if (*size < exe.ExeLength + (exe.HasArchive ? 1 : 0)) return io::Shortened(exe.file);
    return *size;
}

// What Save As to newPath does: copy or not, and the session the new file
// has (without the archive's names when the copy drops it).
struct SaveAsSteps {
    bool refused = false;
    bool copies = false;
    bool dropArchive = false;
    Session next;
};

Result<SaveAsSteps> DecideSaveAs(const Session& session, const std::string& newPath,
                                 const ArchiveQuestion& ask) {
    const CurrentExe& exe = session.exe;
    if (exe.file.empty()) return Error::other("", "no file is open");
    if (newPath.empty()) return Error::other("", "no file name given");
    SaveAsSteps steps;
    steps.copies = SaveAsCopies(exe, newPath);
    if (steps.copies && exe.HasArchive) {
        const ArchiveAnswer answer = ask ? ask() : ArchiveAnswer::Refuse;
        if (answer == ArchiveAnswer::Refuse) {
            steps.refused = true;
            return steps;
        }
        steps.dropArchive = answer == ArchiveAnswer::Drop;
    }
    steps.next = session;
    steps.next.exe.file = newPath;
    if (steps.dropArchive) {
        steps.next.exe.HasArchive = false;
        // The names found in the archive are not in the new file.
        steps.next.exe.dropFoundNamesPast(steps.next.exe.ExeLength);
    }
    return steps;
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
        auto length = CopyLength(*in, session.exe, whole);
        if (!length) return length.error();
        auto out = io::Replacement::begin(target, session.exe.file);
        if (!out) return out.error();
        CORVATEL_TRY(CopyRange(*in, 0, out->file(), 0, *length));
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
    CORVATEL_TRY(WriteInPlace(*file, session));
    CORVATEL_TRY(file->sync());
    return file->close();
}

bool SaveAsCopies(const CurrentExe& exe, const std::string& newPath) {
    return newPath != exe.file && !io::SameFile(newPath, exe.file);
}

bool SaveAsAsks(const CurrentExe& exe, const std::string& newPath) {
    return exe.HasArchive && SaveAsCopies(exe, newPath);
}

SaveAsResult SaveAs(Session& session, const std::string& newPath, const ArchiveQuestion& ask) {
    SaveAsResult result;
    auto steps = DecideSaveAs(session, newPath, ask);
    if (!steps) {
        result.copy = steps.error();
        return result;
    }
    if (steps->refused) {
        result.refused = true;
        return result;
    }
    if (steps->copies) {
        CopyAndSave(session, std::move(steps->next), newPath, !steps->dropArchive, result);
        return result;
    }
    session.exe.file = newPath;
    result.save = Save(session);
    return result;
}

Result<std::vector<PlannedWrite>> PlanSave(const Session& session) {
    const CurrentExe& exe = session.exe;
    if (exe.file.empty()) return Error::other("", "no file is open");
    // Opened as Save opens it: a file that may not be written is refused here too.
    auto file = io::File::open(exe.file, io::Mode::ReadWrite);
    if (!file) return file.error();
    auto plan = PlanChanges(*file, session, std::nullopt);
    if (!plan) return plan.error();
    CORVATEL_TRY(file->close());
    return plan;
}

Result<SaveAsPlan> PlanSaveAs(const Session& session, const std::string& newPath,
                              const ArchiveQuestion& ask) {
    auto steps = DecideSaveAs(session, newPath, ask);
    if (!steps) return steps.error();
    SaveAsPlan plan;
    plan.target = newPath;
    if (steps->refused) {
        plan.refused = true;
        return plan;
    }
    plan.copies = steps->copies;
    plan.keepsArchive = steps->next.exe.HasArchive;
    if (!steps->copies) {
        auto writes = PlanSave(steps->next);
        if (!writes) return writes.error();
        plan.writes = std::move(*writes);
        auto file = io::File::open(newPath, io::Mode::Read);
        if (!file) return file.error();
        auto size = file->size();
        if (!size) return size.error();
        plan.length = *size;
        return plan;
    }
    CORVATEL_TRY(io::MayReplace(newPath));
    // The copy holds the first bytes of the current file: the save's writes
    // into it are planned on those.
    auto in = io::File::open(session.exe.file, io::Mode::Read);
    if (!in) return in.error();
    auto length = CopyLength(*in, session.exe, !steps->dropArchive);
    if (!length) return length.error();
    plan.length = *length;
    auto writes = PlanChanges(*in, steps->next, *length);
    if (!writes) return writes.error();
    plan.writes = std::move(*writes);
    CORVATEL_TRY(in->close());
    return plan;
}

Status SetFieldText(CurrentExe& exe, Field field, std::string_view text) {
    const FieldBox& shown = exe.view.boxes[BoxOf(field)];
    if (!exe.kind || !KindHasField(*exe.kind, field) || !shown.visible)
        return Error::other(exe.file,
                            "a \"" + std::string(exe.kind ? KindName(*exe.kind) : kUnknownExeText) +
                                "\" file has no " + std::string(FieldName(field)) + " field");
    if (!shown.positionKnown()) return Error::other(exe.file, UnknownPositionText(field));
    if (text.size() > static_cast<std::size_t>(shown.width))
        return Error::other(exe.file, FieldTooLongText(text, shown.width));
    exe.view.boxes[BoxOf(field)].text = std::string(text);
    return {};
}

Status ReadBackFields(Session& session) {
    CurrentExe& exe = session.exe;
    auto file = io::File::open(exe.file, io::Mode::Read);
    if (!file) return file.error();
    std::array<std::string, kBoxCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const FieldBox& b = exe.view.boxes[i];
        if (!b.visible || !b.positionKnown()) continue;
        auto text = ReadField(*file, b.pos, b.width);
        if (!text) return text.error();
        texts[i] = std::move(*text);
    }
    // All or none: a box is never left half read.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        FieldBox& b = exe.view.boxes[i];
        if (b.visible && b.positionKnown()) b.text = std::move(texts[i]);
    }
    return file->close();
}

}  // namespace corvatel
