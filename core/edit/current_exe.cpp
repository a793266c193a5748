#include "core/edit/current_exe.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/edit/texts.h"
#include "core/io/paths.h"

namespace corvatel {

void CurrentExe::ResetFoundNames() {
    FoundNames.assign(1, std::string());
    FoundOffsets.assign(1, 0);
    foundEdited.assign(1, 0);
}

void CurrentExe::dropFoundNamesPast(std::uint64_t length) {
    std::vector<std::string> names;
    std::vector<FilePos> offsets;
    std::vector<std::uint64_t> edited;
    for (std::size_t i = 0; i < FoundOffsets.size() && i < FoundNames.size(); ++i) {
        const FilePos pos = FoundOffsets[i];
        if (pos <= 0 || ToOffset(pos) > length || FoundNames[i].size() > length - ToOffset(pos))
            continue;
        names.push_back(std::move(FoundNames[i]));
        offsets.push_back(pos);
        edited.push_back(foundEditedAt(i));
    }
    if (names.empty()) {
        ResetFoundNames();
        return;
    }
    FoundNames = std::move(names);
    FoundOffsets = std::move(offsets);
    foundEdited = std::move(edited);
}

std::uint64_t CurrentExe::foundEditedAt(std::size_t slot) const {
    return slot < foundEdited.size() ? foundEdited[slot] : 0;
}

bool Unchanged(const CurrentExe& exe) { return CheckStamp(exe) == FileState::Unchanged; }

FileState CheckStamp(const CurrentExe& exe) {
    if (exe.file.empty()) return FileState::Changed;
    auto now = io::Stamp(exe.file);
    if (now) return exe.stamp && *now == *exe.stamp ? FileState::Unchanged : FileState::Changed;
    // Only a path that is certainly empty is gone; one that cannot be looked
    // at may still hold the file.
    auto present = io::Exists(exe.file);
    return present && !*present ? FileState::Gone : FileState::Changed;
}

void Restamp(CurrentExe& exe) {
    auto now = io::Stamp(exe.file);
    exe.stamp = now ? std::optional<io::FileStamp>(*now) : std::nullopt;
}

Result<std::string> Session::tableFile() const {
    auto present = io::Exists(tablePath);
    if (!present) return present.error();
    if (*present) return tablePath;
    if (tableSeed.empty()) return std::string();
    auto seeded = io::Exists(tableSeed);
    if (!seeded) return seeded.error();
    return *seeded ? tableSeed : std::string();
}

Status LoadVersionTable(Session& session) {
    session.tableUnreadable = false;
    const Result<std::string> file = session.tableFile();
    if (file && file->empty()) {
        session.table.clear();
        return {};
    }
    // A table that cannot even be looked at may well be there: it is not
    // taken for absent.
    if (!file) {
        session.table.clear();
        session.tableUnreadable = true;
        return file.error();
    }
    if (auto st = ReadStringTable(*file, session.table); !st) {
        session.table.clear();
        session.tableUnreadable = true;
        return st;
    }
    return {};
}

StartupReport Startup(Session& session, std::string appDir, const std::string& argument,
                      std::optional<TableLocation> table) {
    StartupReport report;
    session.exe.ResetFoundNames();
    session.builtin = InitBuiltinPositions();
    session.AppDir = paths::WithSeparator(std::move(appDir));
    if (!table) table = TableLocation{session.AppDir + "ExeData.tbl", {}, TableSource::Program};
    session.tablePath = std::move(table->path);
    session.tableSeed = std::move(table->seed);
    session.tableSource = table->source;
    if (auto st = LoadVersionTable(session); !st)
        report.table = st.error();
    else
        report.skipped = SkippedEntries(session.table);
    OpenStartupFile(session, argument, report);
    return report;
}

void OpenStartupFile(Session& session, const std::string& argument, StartupReport& report) {
    if (argument.empty()) return;
    auto present = io::Exists(argument);
    if (!present)
        report.open = present.error();
    else if (*present)
        if (auto st = GetEXEInfo(session, argument); !st) report.open = st.error();
}

namespace {

// Fills the boxes of an identified file from its field layouts.
Status ReadFields(const io::File& file, const FieldLayouts& layouts, FieldView& view) {
    for (std::size_t box = 0; box < layouts.size(); ++box) {
        FieldBox& b = view.boxes[box];
        const FieldLayout& f = layouts[box];
        b.visible = f.present;
        if (!f.present) continue;
        b.label = std::string(FieldCaption(f.field));
        b.pos = f.pos;
        b.width = f.width;
        auto text = ReadField(file, f.pos, f.width);
        if (!text) return text.error();
        b.text = std::move(*text);
    }
    view.editNamesVisible = true;
    return {};
}

}  // namespace

Status GetEXEInfo(Session& session, const std::string& path) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();

    // Everything is prepared on a copy and taken over at the end.
    CurrentExe next = session.exe;
    // Taken before reading: a change made while we read shows later.
    auto stamp = io::Stamp(path);
    if (!stamp) return stamp.error();
    next.stamp = *stamp;
    // Every step reads the file as long as it is now.
    auto opened = file->size();
    if (!opened) return opened.error();
    auto found = FindVersion(*file, session.table, session.builtin);
    if (!found) return found.error();
    next.VersionIndex = found->index;

    auto archive = FindArchive(*file);
    if (!archive) return archive.error();
    next.ExeLength = archive->start;
    next.laterFormat = archive->later;
    next.gameLoadsFirst = archive->game;
    next.view.runEnabled = true;
    next.view.archiveVisible = true;
    next.HasArchive = archive->hasArchive;
    next.kind.reset();
    next.builtin = false;
    // The boxes are read anew: nothing typed in them yet.
    for (FieldBox& b : next.view.boxes) b.edited = 0;

    FieldView& view = next.view;
    std::optional<FieldLayouts> layouts;
    if (found->found) {
        if (const auto& builtin = found->builtin) {
            next.kind = builtin->kind;
            next.builtin = true;
            view.versionCaption = builtin->caption();
            layouts = builtin->fields(session.builtin);
        } else {
            const VersionEntry entry = EntryAt(session.table, found->index);
            next.kind = entry.kind;
            view.versionCaption = std::string(entry.label);
            layouts = entry.fields();
        }
    }
    if (layouts && next.kind) {
        auto length = file->size();
        if (!length) return length.error();
        CORVATEL_TRY(ReadFields(*file, FieldsInFile(*layouts, *length), view));
    } else {
        // Unrecognised: no fields, but the archive controls and Run EXE work.
        view.versionCaption = std::string(kUnknownExeText);
        for (FieldBox& b : view.boxes) b.visible = false;
        view.editNamesVisible = false;
        next.kind.reset();
    }
    // A file cut while the open went on (the scan saw less of it, or less
    // is left now) would show a version, an archive or texts of bytes that
    // are gone.
    auto now = file->size();
    if (!now) return now.error();
    if (*now < *opened || (!next.HasArchive && next.ExeLength < *opened))
        return io::Shortened(path);
    CORVATEL_TRY(file->close());
    next.file = path;
    session.exe = std::move(next);
    return {};
}

Status OpenFile(Session& session, const std::string& path) {
    CORVATEL_TRY(GetEXEInfo(session, path));
    session.exe.ResetFoundNames();
    return {};
}

}  // namespace corvatel
