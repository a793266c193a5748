// The start and the open sequence with a version table, against their rules:
// which version identifies the file (the built-in words first, then the last
// table entry whose word is in place, an entry whose fields would be written
// over its word or over each other never counting), the archive (the first multiple of 512
// holding the signature), and every field's position and text (a field past
// the end of the file is unknown: position 0, shown empty). Input: four bytes
// giving the table's length (little-endian), the table file, then the
// executable.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/edit/current_exe.h"
#include "fuzz/check.h"

namespace {

using corvatel::FilePos;
using corvatel::VersionKind;

std::string Folder() {
    static const std::string folder = [] {
        auto dir = std::filesystem::temp_directory_path() /
                   ("corvatel-fuzz-open-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    return folder;
}

void Put(const std::string& path, std::string_view bytes) {
    // A new file each time: closing a file that was cut to zero and written
    // again waits for the disk on some file systems.
    std::filesystem::remove(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// count bytes at 1-based pos, zeros past the end.
std::string At(std::string_view exe, std::int64_t pos, std::size_t count) {
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t at = pos - 1 + static_cast<std::int64_t>(i);
        if (at >= 0 && static_cast<std::uint64_t>(at) < exe.size())
            out[i] = exe[static_cast<std::size_t>(at)];
    }
    return out;
}

bool WordAt(std::string_view exe, FilePos pos, std::string_view word) {
    return pos >= 1 && At(exe, pos, word.size()) == word;
}

// A slot's decimal text: 1 to 10 digits up to the largest FilePos, else 0.
FilePos SlotPos(std::string_view text) {
    if (text.empty() || text.size() > 10) return 0;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v > std::numeric_limits<FilePos>::max() ? 0 : static_cast<FilePos>(v);
}

struct Box {
    bool present;
    int width;
};
std::array<Box, 5> BoxesOf(VersionKind kind) {
    switch (kind) {
        case VersionKind::StarcraftBW:
            return {{{true, 16}, {true, 16}, {true, 16}, {true, 16}, {true, 16}}};
        case VersionKind::Starcraft:
            return {{{true, 16}, {true, 16}, {false, 16}, {true, 16}, {true, 16}}};
        case VersionKind::StarEditBW:
            return {{{true, 16}, {true, 16}, {true, 16}, {true, 24}, {false, 16}}};
        case VersionKind::StarEdit:
            return {{{true, 16}, {true, 16}, {false, 16}, {true, 24}, {false, 16}}};
    }
    return {};
}

std::optional<VersionKind> KindOfLabel(std::string_view label) {
    if (label.starts_with("Starcraft (BW)")) return VersionKind::StarcraftBW;
    if (label.starts_with("StarEdit (BW)")) return VersionKind::StarEditBW;
    if (label.starts_with("Starcraft")) return VersionKind::Starcraft;
    if (label.starts_with("StarEdit")) return VersionKind::StarEdit;
    return std::nullopt;
}

// True when a field of entry k that its kind writes (position above 0) shares
// a byte with the entry's word or with another such field: the entry is not used.
bool Damaging(const corvatel::StringTable& table, std::int32_t k, std::size_t wordLength) {
    const auto label = table[static_cast<std::size_t>(k) * 7];
    const auto boxes = BoxesOf(*KindOfLabel(label));
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;  // first and last byte
    for (std::size_t box = 0; box < 5; ++box) {
        const FilePos pos = SlotPos(table[static_cast<std::size_t>(k) * 7 + box + 2]);
        if (boxes[box].present && pos > 0) spans.emplace_back(pos, pos + boxes[box].width - 1);
    }
    const FilePos word = SlotPos(table[static_cast<std::size_t>(k) * 7 + 1]);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (word > 0 && spans[i].first < word + static_cast<std::int64_t>(wordLength) &&
            word <= spans[i].second)
            return true;
        for (std::size_t j = i + 1; j < spans.size(); ++j)
            if (spans[i].first <= spans[j].second && spans[j].first <= spans[i].second) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::size_t stated = 0;
    for (int i = 3; i >= 0; --i) stated = stated << 8 | data[i];
    const std::size_t tableLength = std::min(stated, size - 4);
    const std::string_view tableBytes = in.substr(4, tableLength);
    const std::string_view exe = in.substr(4 + tableLength);
    const std::string exePath = Folder() + "/g.exe";
    Put(Folder() + "/ExeData.tbl", tableBytes);
    Put(exePath, exe);

    corvatel::Session session;
    const corvatel::StartupReport report = corvatel::Startup(session, Folder(), exePath);
    FUZZ_CHECK(!report.open);
    auto parsed = corvatel::ParseStringTable(std::string(tableBytes), "t");
    FUZZ_CHECK(report.table.has_value() == !parsed.ok());
    const corvatel::StringTable table = parsed.ok() ? *parsed : corvatel::StringTable();
    // Long tables of overlapping strings are compared by count: comparing
    // each string would cost their summed lengths.
    if (table.count() <= 2048)
        FUZZ_CHECK(session.table == table);
    else
        FUZZ_CHECK(session.table.count() == table.count());
    const corvatel::CurrentExe& got = session.exe;
    FUZZ_CHECK(got.file == exePath);

    // The archive: the first multiple of 512 whose 8 bytes are the signature.
    std::uint64_t archive = exe.size();
    const std::string signature(corvatel::ArchiveSignature.begin(),
                                corvatel::ArchiveSignature.end());
    for (std::uint64_t a = 0; a < exe.size(); a += 512)
        if (At(exe, static_cast<std::int64_t>(a) + 1, 8) == signature) {
            archive = a;
            break;
        }
    // It starts with the last user-data header ("MPQ" 1B) at a multiple of
    // 512 before it, when that header's offset field points to it.
    std::uint64_t start = archive;
    for (std::uint64_t u = 0; archive < exe.size() && u < archive; u += 512) {
        if (At(exe, static_cast<std::int64_t>(u) + 1, 4) != "MPQ\x1B") continue;
        const std::string field = At(exe, static_cast<std::int64_t>(u) + 9, 4);
        std::uint64_t offset = 0;
        for (int i = 3; i >= 0; --i)
            offset = (offset << 8) | static_cast<unsigned char>(field[static_cast<std::size_t>(i)]);
        start = u + offset == archive ? u : archive;
    }
    FUZZ_CHECK(got.ExeLength == start);
    FUZZ_CHECK(got.HasArchive == (archive < exe.size()));

    // The archive the game opens: at each multiple of 512 in the first 128
    // MiB up to the archive, a header of size 32 or more, or the one a
    // user-data block points to when its sizes hold and the header lies
    // inside the file. Named only when it is not the archive found.
    const auto le32 = [&](std::uint64_t at) {
        const std::string b = At(exe, static_cast<std::int64_t>(at) + 1, 4);
        std::uint32_t v = 0;
        for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[i]);
        return v;
    };
    const auto headerAt = [&](std::uint64_t at) {
        return At(exe, static_cast<std::int64_t>(at) + 1, 4) == "MPQ\x1A" && le32(at + 4) >= 32;
    };
    std::optional<std::uint64_t> game;
    const std::uint64_t searchEnd =
        std::min<std::uint64_t>(corvatel::kGameSearchEnd,
                                archive < exe.size() ? archive + 1 : exe.size());
    for (std::uint64_t a = 0; a < searchEnd && !game; a += 512) {
        if (At(exe, static_cast<std::int64_t>(a) + 1, 4) == "MPQ\x1B") {
            const std::uint64_t to = a + le32(a + 8);
            if (le32(a + 12) <= le32(a + 4) && le32(a + 4) <= le32(a + 8) && to + 32 < exe.size() &&
                headerAt(to))
                game = to;
        } else if (headerAt(a)) {
            game = a;
        }
    }
    if (game && *game == archive) game.reset();
    FUZZ_CHECK((got.gameLoadsFirst ? std::optional<std::uint64_t>(got.gameLoadsFirst->offset)
                                   : std::nullopt) == game);

    // Identification: inputs this short cannot hold the built-in words (the
    // first lies past position 337,000), so the table decides.
    if (exe.size() >= 337'000) return 0;
    const std::int32_t entries = table.count() / 7;
    std::int32_t index = -1;
    for (std::int32_t k = 0; k < entries && k <= 32767; ++k) {
        const std::string_view label = table[static_cast<std::size_t>(k) * 7];
        const std::string_view word = label.starts_with("StarEdit")    ? "StarEdit"
                                      : label.starts_with("Starcraft") ? "Starcraft"
                                                                       : "";
        if (!word.empty() && !Damaging(table, k, word.size()) &&
            WordAt(exe, SlotPos(table[static_cast<std::size_t>(k) * 7 + 1]), word))
            index = k;
    }
    FUZZ_CHECK(got.VersionIndex == index);
    FUZZ_CHECK(!got.builtin);
    if (index < 0) {
        FUZZ_CHECK(got.view.versionCaption == "unknown exe file");
        FUZZ_CHECK(!got.kind);
        for (const auto& b : got.view.boxes) FUZZ_CHECK(!b.visible);
        return 0;
    }
    const std::string_view label = table[static_cast<std::size_t>(index) * 7];
    FUZZ_CHECK(got.view.versionCaption == label);
    const auto kind = KindOfLabel(label);
    FUZZ_CHECK(kind && got.kind == kind);
    const auto boxes = BoxesOf(*kind);
    for (std::size_t box = 0; box < 5; ++box) {
        const auto& b = got.view.boxes[box];
        FUZZ_CHECK(b.visible == boxes[box].present);
        if (!b.visible) continue;
        FUZZ_CHECK(b.width == boxes[box].width);
        const auto width = static_cast<std::size_t>(boxes[box].width);
        FilePos pos = SlotPos(table[static_cast<std::size_t>(index) * 7 + box + 2]);
        if (pos < 1 || static_cast<std::uint64_t>(pos) - 1 + width > exe.size()) pos = 0;
        FUZZ_CHECK(b.pos == pos);
        const std::string field = pos > 0 ? At(exe, pos, width) : std::string();
        FUZZ_CHECK(b.text == field.substr(0, field.find('\0')));
    }
    return 0;
}
