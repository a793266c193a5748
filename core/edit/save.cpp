#include "core/edit/save.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/edit/texts.h"
#include "core/io/copy.h"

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

Result<std::vector<Write>> PlanFields(const io::File& file, const Session& session) {
    const CurrentExe& exe = session.exe;
    const BuiltinPositions& p = session.builtin;
    std::vector<Write> plan;
    // Every built-in word in place counts, not only the first.
    for (const BuiltinVersion& version : BuiltinProbeOrder()) {
        auto holds = HoldsBuiltin(file, p, version);
        if (!holds) return holds.error();
        if (*holds) PlanBuiltin(exe.view, version.fields(p), plan);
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

// Every write of a save into file, which holds the current file's bytes, in
// the order PlanFields gives.
Result<std::vector<Put>> PlanWrites(const io::File& file, const Session& session) {
    auto plan = PlanFields(file, session);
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

// The writes of a save into the file itself, all or none: the bytes each
// write covers are read first, and when a write fails, those of the writes
// made so far (the failed one included, which may have written part of its
// bytes) are put back, the last first.
Status WriteInPlace(io::File& file, const Session& session) {
    auto puts = PlanWrites(file, session);
    if (!puts) return puts.error();
    std::vector<std::string> kept;
    kept.reserve(puts->size());
    for (const Put& p : *puts) {
        std::string& old = kept.emplace_back(p.bytes.size(), '\0');
        CORVATEL_TRY(file.readExact(p.offset, old));
    }
    for (std::size_t i = 0; i < puts->size(); ++i) {
        Status written = file.writeAt((*puts)[i].offset, (*puts)[i].bytes);
        if (written) continue;
        Error error = written.error();
        std::optional<Error> lost;
        for (std::size_t j = i + 1; j-- > 0;)
            if (Status back = file.writeAt((*puts)[j].offset, kept[j]); !back && !lost)
                lost = back.error();
        if (lost)
            error.reason +=
                "; the bytes written before it could not be put back (" + lost->reason + ")";
        return error;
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
            // The open found the file ExeLength bytes long, or longer with
            // its archive: less now is a file cut since.
            if (*size < length + (session.exe.HasArchive ? 1 : 0))
                return io::Shortened(session.exe.file);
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
        if (dropArchive) {
            next.exe.HasArchive = false;
            // The names found in the archive are not in the new file.
            next.exe.dropFoundNamesPast(next.exe.ExeLength);
        }
        CopyAndSave(session, std::move(next), newPath, !dropArchive, result);
        return result;
    } else {
        exe.file = newPath;
    }
    result.save = Save(session);
    return result;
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
