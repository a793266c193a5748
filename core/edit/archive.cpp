#include "core/edit/archive.h"

#include <utility>

#include "core/format/archive_header.h"
#include "core/format/archive_scan.h"
#include "core/io/copy.h"
#include "core/io/file_io.h"

namespace corvatel {
namespace {

Error Refusal(const std::string& path, std::string_view reason) {
    return Error::other(path, std::string(reason));
}

Error Changed(const std::string& path) {
    return Error::other(path, "the file has been changed since it was opened; open it again");
}

}  // namespace

Status RequireNoArchive(const CurrentExe& exe) {
    if (exe.HasArchive) return Refusal(exe.file, kHasArchiveText);
    return {};
}

Status RequireArchive(const CurrentExe& exe) {
    if (!exe.HasArchive) return Refusal(exe.file, kNoArchiveText);
    return {};
}

std::uint64_t AlignedLength(std::uint64_t length) {
    const std::uint64_t over = length % kArchiveAlign;
    return over == 0 ? length : length + (kArchiveAlign - over);
}

std::string UnalignedImportText(std::uint64_t length, std::uint64_t padded) {
    return "the file is " + std::to_string(length) +
           " bytes, not a multiple of 512: the archive will not be found once the file is "
           "opened again; padded with zero bytes, it would be " +
           std::to_string(padded) + " bytes";
}

std::string PaddedImportText(std::uint64_t padding, std::uint64_t archiveStart) {
    return "padded with " + std::to_string(padding) + " zero bytes to " +
           std::to_string(archiveStart) +
           " bytes so that the archive is found; remove cuts the file back to " +
           std::to_string(archiveStart) + " bytes, not " + std::to_string(archiveStart - padding);
}

Result<ImportSource> CheckImportSource(const std::string& source) {
    auto file = io::File::open(source, io::Mode::Read);
    if (!file) return file.error();
    auto scan = GetExeLen(*file);
    if (!scan) return scan.error();
    if (!scan->hasArchive) return Refusal(source, NoArchiveMessage(scan->later));
    auto head = ReadArchiveHead(*file, scan->exeLength);
    if (!head) return head.error();
    ImportSource found{scan->exeLength, std::nullopt};
    const std::uint64_t present = head->present();
    if (head->header.declaredSize && *head->header.declaredSize > present)
        found.shortWarning = "the archive's header declares " +
                             std::to_string(*head->header.declaredSize) + " bytes, but only " +
                             std::to_string(present) +
                             " follow its signature; the archive is imported as it is";
    return found;
}

std::string GameLoadsOtherText(const GameArchive& game) {
    return "the game would load " + GameArchiveText(game) +
           ", which the file already holds, and not the imported one";
}

Status RequireGameLoadsImport(const CurrentExe& exe) {
    if (exe.gameLoadsFirst)
        return Refusal(exe.file,
                       "the archive was not imported: " + GameLoadsOtherText(*exe.gameLoadsFirst));
    return {};
}

namespace {

// PlanImport once the refusals have passed, with the source open as src.
Result<ImportPlan> PlanImportFrom(const CurrentExe& exe, const io::File& src,
                                  const PadQuestion& pad) {
    const std::uint64_t n = exe.ExeLength;
    auto scan = GetExeLen(src);
    if (!scan) return scan.error();
    ImportPlan plan;
    plan.target = exe.file;
    if (!scan->hasArchive) return plan;
    auto sourceLength = src.size();
    if (!sourceLength) return sourceLength.error();
    plan.imports = true;
    plan.sourceStart = scan->exeLength;
    plan.length = *sourceLength - plan.sourceStart;
    // Where the archive will start: behind the executable, or behind the
    // zero bytes that put it where the scan looks.
    plan.at = n;
    if (const std::uint64_t aligned = AlignedLength(n); aligned != n && pad && pad(n, aligned))
        plan.at = aligned;
    return plan;
}

// The plan of an Import and its source, open: the refusals first, before
// any file is touched, then the source's archive.
struct SourcePlan {
    io::File source;
    ImportPlan plan;
};
Result<SourcePlan> PlanImportOf(const CurrentExe& exe, const std::string& source,
                                const PadQuestion& pad, OtherGameArchive other) {
    CORVATEL_TRY(RequireNoArchive(exe));
    if (other == OtherGameArchive::Refuse) CORVATEL_TRY(RequireGameLoadsImport(exe));
    auto src = io::File::open(source, io::Mode::Read);
    if (!src) return src.error();
    auto plan = PlanImportFrom(exe, *src, pad);
    if (!plan) return plan.error();
    return SourcePlan{std::move(*src), std::move(*plan)};
}

}  // namespace

Result<ImportPlan> PlanImport(const CurrentExe& exe, const std::string& source,
                              const PadQuestion& pad, OtherGameArchive other) {
    auto planned = PlanImportOf(exe, source, pad, other);
    if (!planned) return planned.error();
    CORVATEL_TRY(planned->source.close());
    // The executable is replaced whole, and its length must still be the one
    // the open found.
    CORVATEL_TRY(io::MayReplace(exe.file));
    auto current = io::File::open(exe.file, io::Mode::Read);
    if (!current) return current.error().writing();
    auto currentLength = current->size();
    if (!currentLength) return currentLength.error().writing();
    if (planned->plan.imports && *currentLength != exe.ExeLength) return Changed(exe.file);
    CORVATEL_TRY(current->close());
    return std::move(planned->plan);
}

Result<ImportReport> Import(CurrentExe& exe, const std::string& source, const PadQuestion& pad,
                            OtherGameArchive other) {
    auto planned = PlanImportOf(exe, source, pad, other);
    if (!planned) return planned.error();
    const io::File& src = planned->source;
    const ImportPlan& plan = planned->plan;
    if (!plan.imports) return ImportReport{};
    const std::string exePath = exe.file;
    const std::uint64_t n = exe.ExeLength;
    const std::uint64_t at = plan.at;

    // The executable's bytes and the archive go to a new file that takes the
    // executable's place whole: until then the executable is as it was, and
    // an interrupted Import leaves nothing behind it.
    auto out = io::Replacement::begin(exePath);
    if (!out) return out.error();
    // The executable is read only to be rewritten: its failures are failures
    // to write it.
    auto current = io::File::open(exePath, io::Mode::Read);
    if (!current) return current.error().writing();
    auto currentLength = current->size();
    if (!currentLength) return currentLength.error().writing();
    // Without an archive the whole file is the executable: any other length
    // means another program changed it, and its bytes would be lost.
    if (*currentLength != n) return Changed(exePath);
    if (Status copied = CopyRange(*current, 0, out->file(), 0, n); !copied)
        return copied.error().writing();
    if (at > n) CORVATEL_TRY(out->file().writeAt(n, std::string(at - n, '\0')));
    CORVATEL_TRY(CopyRange(src, plan.sourceStart, out->file(), at, plan.length));
    // Windows replaces no file that is open.
    CORVATEL_TRY(current->close());
    Status committed = out->commit();
    if (out->committed()) {
        exe.ExeLength = at;
        exe.HasArchive = true;
        // A name found past the old end would now lie in the new archive.
        exe.dropFoundNamesPast(n);
    }
    if (!committed) return committed.error();
    return ImportReport{true, plan.sourceStart, plan.length, at - n};
}

Result<std::uint64_t> Extract(const CurrentExe& exe, const std::string& target) {
    CORVATEL_TRY(RequireArchive(exe));
    // Writing over the executable would replace it by its own archive.
    if (io::SameFile(target, exe.file)) return Refusal(target, kExtractOntoItselfText);

    auto src = io::File::open(exe.file, io::Mode::Read);
    if (!src) return src.error();
    auto length = src->size();
    if (!length) return length.error();
    if (*length < exe.ExeLength)
        return Error::other(exe.file, "the file is shorter than when it was opened; open it again");
    const std::uint64_t size = *length - exe.ExeLength;

    auto out = io::Replacement::begin(target);
    if (!out) return out.error();
    CORVATEL_TRY(CopyRange(*src, exe.ExeLength, out->file(), 0, size));
    CORVATEL_TRY(out->commit());
    (void)src->close();  // only read: the extracted file is complete
    return size;
}

namespace {

// The length of the file open as file, which Remove cuts back to
// ExeLength: refused when it is shorter (cutting would pad it instead).
Result<std::uint64_t> LengthToCut(const io::File& file, const CurrentExe& exe) {
    auto length = file.size();
    if (!length) return length.error();
    if (*length < exe.ExeLength)
        return Error::other(exe.file, "the file is shorter than when it was opened; open it again");
    return *length;
}

}  // namespace

Result<CutPlan> PlanRemove(const CurrentExe& exe) {
    CORVATEL_TRY(RequireArchive(exe));
    // Opened as Remove opens it: a file that may not be written is refused here too.
    auto file = io::File::open(exe.file, io::Mode::ReadWrite);
    if (!file) return file.error();
    auto length = LengthToCut(*file, exe);
    if (!length) return length.error();
    CORVATEL_TRY(file->close());
    return CutPlan{exe.file, *length, exe.ExeLength};
}

Result<std::uint64_t> ExtractTo(const CurrentExe& exe, const PieceSink& sink) {
    CORVATEL_TRY(RequireArchive(exe));
    auto file = io::File::open(exe.file, io::Mode::Read);
    if (!file) return file.error();
    auto length = file->size();
    if (!length) return length.error();
    // The open found the archive's signature at ExeLength: the file went on
    // past it then.
    if (*length <= exe.ExeLength) return io::Shortened(exe.file);
    const std::uint64_t size = *length - exe.ExeLength;
    CORVATEL_TRY(CopyRangeTo(*file, exe.ExeLength, size, sink));
    (void)file->close();  // only read
    return size;
}

Status Remove(CurrentExe& exe) {
    CORVATEL_TRY(RequireArchive(exe));
    auto lock = io::WriteLock::acquire(exe.file);
    if (!lock) return lock.error();
    auto file = io::File::open(exe.file, io::Mode::ReadWrite);
    if (!file) return file.error();
    auto length = LengthToCut(*file, exe);
    if (!length) return length.error();
    CORVATEL_TRY(file->resize(exe.ExeLength));
    exe.HasArchive = false;
    // The names found in the archive went with it.
    exe.dropFoundNamesPast(exe.ExeLength);
    CORVATEL_TRY(file->sync());
    return file->close();
}

}  // namespace corvatel
