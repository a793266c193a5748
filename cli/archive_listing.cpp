// corvatel archive: what the archive appended to a file holds, as the
// archive library reads it.
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/text.h"
#include "core/archive.h"
#include "mpq/archive_reader.h"

namespace corvatel::cli {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json OrNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json ArchiveJson(const std::string& file, const mpq::ArchiveReport& r,
                 const std::optional<GameArchive>& game) {
    Json files = nullptr;
    if (r.files) {
        files = Json::array();
        for (const auto& f : *r.files)
            files.push_back({{"name", JsonText(f.name)},
                             {"size", f.size},
                             {"compressedSize", f.compressedSize},
                             {"compressed", f.compressed},
                             {"encrypted", f.encrypted}});
    }
    Json doc = {{"file", PathText(file)},
                {"start", r.start},
                {"length", r.length},
                {"format", OrNull(r.header.format)},
                {"headerSize", OrNull(r.header.headerSize)},
                {"declaredSize", OrNull(r.header.declaredSize)},
                {"complete", r.complete},
                {"gameArchiveAt", game ? Json(game->offset) : Json(nullptr)},
                {"files", files}};
    if (!r.files) doc["error"] = r.failure;
    return doc;
}

template <class T>
std::string Field(const std::optional<T>& v) {
    return v ? std::to_string(*v) : std::string("not present");
}

std::string StoredAs(const mpq::ArchiveFile& f) {
    if (f.compressed && f.encrypted) return "compressed, encrypted";
    if (f.compressed) return "compressed";
    if (f.encrypted) return "encrypted";
    return "stored";
}

void PrintArchive(std::ostream& out, const std::string& file, const mpq::ArchiveReport& r,
                  const std::optional<GameArchive>& game) {
    out << "File:     " << PathText(file) << '\n'
        << "Archive:  from offset " << r.start << ", " << r.length
        << (r.length == 1 ? " byte\n" : " bytes\n") << "Header:   format version "
        << Field(r.header.format) << ", header size " << Field(r.header.headerSize)
        << ", declared size " << Field(r.header.declaredSize);
    if (r.complete)
        out << " (complete)\n";
    else if (r.header.declaredSize)
        out << " (larger than the " << r.length << " bytes present)\n";
    else
        out << " (the header is cut short)\n";
    if (game) out << "Game:     loads " << GameArchiveText(*game) << " first, not this one\n";
    if (!r.files) return;
    out << "Files:    " << r.files->size() << '\n';
    if (r.files->empty()) return;
    out << std::setw(12) << "size" << std::setw(12) << "compressed"
        << "  " << std::left << std::setw(22) << "stored as"
        << "name\n"
        << std::right;
    for (const auto& f : *r.files)
        out << std::setw(12) << f.size << std::setw(12) << f.compressedSize << "  " << std::left
            << std::setw(22) << StoredAs(f) << std::right << Latin1ToUtf8(f.name) << '\n';
}

int ArchiveCommand(Context& ctx, const std::string& file) {
    auto found = FindArchive(file);
    if (!found) return Fail(ctx, found.error());
    if (!found->hasArchive) return Fail(ctx, file, NoArchiveMessage(found->later));
    auto report = mpq::ReadArchive(file, found->start);
    if (!report) return Fail(ctx, report.error());
    if (ctx.json)
        PrintJson(ctx, ArchiveJson(file, *report, found->game));
    else
        PrintArchive(ctx.out, file, *report, found->game);
    if (!report->files) return Fail(ctx, file, report->failure);
    return kOk;
}

}  // namespace

void AddArchiveListing(CLI::App& app, Context& ctx, int& status) {
    auto file = std::make_shared<std::string>();
    auto* archive = AddCommand(app, status, "archive",
                               "Show the archive appended to FILE: its header and its files",
                               [&ctx, file] { return ArchiveCommand(ctx, *file); });
    archive->add_option("FILE", *file, "Executable with an appended archive, or an archive")
        ->required();
}

}  // namespace corvatel::cli
