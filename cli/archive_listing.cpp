// corvatel archive: what the archive appended to a file holds, as the
// archive library reads it.
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "core/edit/archive.h"
#include "core/format/archive_header.h"
#include "core/format/archive_scan.h"
#include "mpq/archive_head.h"
#include "mpq/archive_reader.h"

namespace corvatel::cli {
namespace {

using Json = nlohmann::ordered_json;

// Keeps a field that is absent apart from one that is zero: a declared size of 0 stays 0, a
// missing one becomes null.
template <class T>
Json OrNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The keys are the same for every archive, with null for what could not be read; only "error" is
// added when the file list is missing.
Json ArchiveJson(const std::string& file, const mpq::ArchiveReport& r,
                 const std::optional<GameArchive>& game) {
    Json files = nullptr;
    if (r.files) {
        // Made an array before anything is added, so that an archive without files gives [] and
        // only an unread list gives null.
        files = Json::array();
        for (const auto& f : *r.files)
            files.push_back({{"name", JsonText(f.name)},
                             {"size", f.size},
                             {"compressedSize", f.compressedSize},
                             {"compressed", f.compressed},
                             {"encrypted", f.encrypted},
                             {"locale", f.locale}});
    }
    // The null "file" holds the first place, since the document keeps the order of insertion;
    // PutPath fills it in below.
    Json doc = {{"file", nullptr},
                {"start", r.start},
                {"length", r.length},
                {"format", OrNull(r.header.format)},
                {"headerSize", OrNull(r.header.headerSize)},
                {"declaredSize", OrNull(r.header.declaredSize)},
                {"userData", r.userData ? Json{{"offset", r.userData->offset},
                                               {"size", r.userData->size},
                                               {"headerOffset", r.headerAt}}
                                        : Json(nullptr)},
                {"complete", r.complete},
                {"gameArchiveAt", game ? Json(game->offset) : Json(nullptr)},
                {"files", files},
                {"listfile", r.files ? Json(r.listfile) : Json(nullptr)}};
    PutPath(doc, "file", file);
    if (!r.files) doc["error"] = r.failure;
    return doc;
}

// A header cut short may lack its later fields; the text says so instead of showing a 0 that the
// file does not hold.
template <class T>
std::string NumberOrAbsent(const std::optional<T>& v) {
    return v ? std::to_string(*v) : std::string("not present");
}

std::string StoredAs(const mpq::ArchiveFile& f) {
    // Both flags are tested first, or the single tests below would hide one of them. This text,
    // the longest, has 21 characters and just fits its column of 22.
    if (f.compressed && f.encrypted) return "compressed, encrypted";
    if (f.compressed) return "compressed";
    if (f.encrypted) return "encrypted";
    return "stored";
}

// Writes the header's part whether or not the files could be listed, then the table of files if
// there is one.
void PrintArchive(std::ostream& out, const std::string& file, const mpq::ArchiveReport& r,
                  const std::optional<GameArchive>& game, bool terminal) {
    out << "File:     " << PathText(file) << '\n'
        << "Archive:  from offset " << r.start << ", " << r.length
        << (r.length == 1 ? " byte\n" : " bytes\n");
    if (auto beyond = mpq::BeyondLibrarySearchText(r.start)) out << "          " << *beyond << '\n';
    // With user data, the archive starts at the user data's header, and the archive's own header
    // lies further on, at headerAt.
    if (r.userData)
        out << "User data: a header of its own at offset " << r.start << ", " << r.userData->size
            << " bytes of user data, the archive header at offset " << r.headerAt << '\n';
    out << "Header:   format version " << NumberOrAbsent(r.header.format) << ", header size "
        << NumberOrAbsent(r.header.headerSize) << ", declared size "
        << NumberOrAbsent(r.header.declaredSize);
    // The cases below go from sure to unsure and the first that fits is printed. With 4096 bytes
    // present, a declared size of 5000 is "larger"; one of 3000 with tables ending at 3500 "ends
    // before" them. What is left lacks a field needed to tell.
    const auto declared = r.header.declaredSize;
    const auto tablesEnd = TablesEnd(r.header);
    if (r.complete)
        out << " (complete)\n";
    else if (declared && *declared == 0)
        out << " (none: the header declares no size)\n";
    else if (declared && *declared > r.length)
        out << " (larger than the " << r.length << " bytes present)\n";
    else if (declared && tablesEnd)
        out << " (ends before the archive's tables, which end at byte " << *tablesEnd << ")\n";
    else
        out << " (the header is cut short)\n";
    if (game) out << "Game:     loads " << GameArchiveText(*game) << " first, not this one\n";
    // Why the list is missing is not said here; ArchiveOf reports it as the file's failure.
    if (!r.files) return;
    out << "Files:    " << r.files->size();
    if (!r.listfile) out << " (no listfile: the names are the archive library's placeholders)";
    out << '\n';
    if (r.files->empty()) return;
    // setw holds for one value only, but left and right stay set. So right is put back at the end,
    // or the numbers of the first row would line up on the left.
    out << std::setw(12) << "size" << std::setw(12) << "compressed"
        << "  " << std::left << std::setw(22) << "stored as" << std::setw(8) << "locale"
        << "name\n"
        << std::right;
    for (const auto& f : *r.files)
        out << std::setw(12) << f.size << std::setw(12) << f.compressedSize << "  " << std::left
            << std::setw(22) << StoredAs(f) << std::setw(8) << f.locale << std::right
            << ShownText(f.name, terminal) << '\n';
}

// Three failures end with nothing to show: the search fails, there is no archive, or the report
// cannot be read. An archive whose files cannot be listed is shown and counted as failed.
FileReport ArchiveOf(Context& ctx, const std::string& file) {
    auto found = FindArchive(file);
    if (!found) return FailedFile(ctx, found.error());
    if (!found->hasArchive) return FailedFile(ctx, file, NoArchiveMessage(found->later));
    auto report = mpq::ReadArchive(file, found->start);
    if (!report) return FailedFile(ctx, report.error());
    FileReport shown;
    if (ctx.json) {
        shown.doc = std::make_unique<Json>(ArchiveJson(file, *report, found->game));
    } else {
        // Collected as text and not written straight to the output, because the report is handed
        // back to ForEachFile.
        std::ostringstream out;
        PrintArchive(out, file, *report, found->game, ctx.outIsTerminal);
        shown.text = out.str();
    }
    // The header's part is already in shown at this point, so the reader gets it together with the
    // error.
    if (!report->files) {
        shown.status = Fail(ctx, file, report->failure);
        shown.error = Latin1ToUtf8(report->failure);
    }
    return shown;
}

int ArchiveCommand(Context& ctx, const std::vector<std::string>& files) {
    // Once for the whole command, before the first file is looked at.
    RequireNamedTable(ctx);
    return ForEachFile(ctx, files,
                       [&ctx](const std::string& file) { return ArchiveOf(ctx, file); });
}

}  // namespace

void AddArchiveListing(CLI::App& app, Context& ctx, int& status) {
    // Shared with the callback, because the option fills the list during parsing, when this
    // function has already returned.
    auto files = std::make_shared<std::vector<std::string>>();
    auto* archive = AddCommand(app, status, "archive",
                               "Show the archive appended to each FILE: its header and its files",
                               [&ctx, files] { return ArchiveCommand(ctx, *files); });
    archive->add_option("FILE", *files, "Executables with an appended archive, or archives")
        ->required()
        ->check(InputFile("archive"));
}

}  // namespace corvatel::cli
