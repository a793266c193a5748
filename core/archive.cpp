#include "core/archive.h"

#include "core/copy.h"
#include "core/file_io.h"

namespace corvatel {
namespace {

Error Refusal(const std::string& path, std::string_view reason) {
    return Error::other(path, std::string(reason));
}

// Puts the executable back to its first length bytes after a failed append.
// The append's own error is what the user needs to hear; a failure of this
// repair leaves nothing better to do.
void CutBack(io::File& exe, const std::string& path, std::uint64_t length) {
    if (!exe.isOpen()) {
        auto reopened = io::File::open(path, io::Mode::ReadWrite);
        if (!reopened) return;
        exe = std::move(*reopened);
    }
    (void)exe.resize(length);
    (void)exe.close();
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

Result<ImportReport> Import(CurrentExe& exe, const std::string& source) {
    CORVATEL_TRY(RequireNoArchive(exe));
    const std::string exePath = exe.file;
    const std::uint64_t n = exe.ExeLength;

    auto src = io::File::open(source, io::Mode::Read);
    if (!src) return src.error();
    auto scan = GetExeLen(*src);
    if (!scan) return scan.error();
    if (!scan->hasArchive) return ImportReport{};
    auto sourceLength = src->size();
    if (!sourceLength) return sourceLength.error();
    const std::uint64_t start = scan->exeLength;
    const std::uint64_t size = *sourceLength - start;

    auto target = io::File::open(exePath, io::Mode::ReadWrite);
    if (!target) return target.error();
    Status copied = CopyRange(*src, start, *target, n, size);
    if (copied) copied = target->close();
    if (!copied) {
        CutBack(*target, exePath, n);
        exe.ExeLength = n;
        exe.SetHasArchive(false);
        return copied.error();
    }
    (void)src->close();  // only read: the appended archive is complete
    exe.ExeLength = n;
    exe.SetHasArchive(true);
    return ImportReport{true, start, size};
}

Result<std::uint64_t> Extract(const CurrentExe& exe, const std::string& target) {
    CORVATEL_TRY(RequireArchive(exe));
    // Writing over the executable would replace it by its own archive.
    if (io::sameFile(target, exe.file)) return Refusal(target, kExtractOntoItselfText);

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

Status Remove(CurrentExe& exe) {
    CORVATEL_TRY(RequireArchive(exe));
    auto file = io::File::open(exe.file, io::Mode::ReadWrite);
    if (!file) return file.error();
    auto length = file->size();
    if (!length) return length.error();
    // Cutting to a length past the end would pad the file with zeros instead.
    if (*length < exe.ExeLength)
        return Error::other(exe.file, "the file is shorter than when it was opened; open it again");
    CORVATEL_TRY(file->resize(exe.ExeLength));
    exe.SetHasArchive(false);
    return file->close();
}

}  // namespace corvatel
