// Version capture against its rule: the label, then for each slot the
// position of the first exact occurrence of the kind's search string ("0"
// when absent), one zero byte where the kind has none. Input: a byte for the
// kind, a byte for the version text's length, the text, then the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/edit/add_version.h"
#include "fuzz/check.h"

namespace {

using corvatel::VersionKind;
using namespace std::string_literals;

// The search strings by kind, slots 1 to 6, as the capture dialog lists them.
std::array<std::optional<std::string>, 6> Searches(VersionKind kind) {
    const std::string patch = "\\patch_rt.mpq\0\0\0"s;
    const std::string stardat = "\\Stardat.mpq\0\0\0\0"s;
    const std::string broodat = "\\Broodat.mpq\0\0\0\0"s;
    const std::string install = "\\Install.exe\0\0\0\0"s;
    const std::string chk = "staredit\\scenario.chk\0\0\0"s;
    const std::string editor = "StarEdit.exe\0\0\0"s;
    switch (kind) {
        case VersionKind::Starcraft:
            return {"Starcraft", patch, stardat, std::nullopt, install, editor};
        case VersionKind::StarcraftBW:
            return {"Starcraft", patch, broodat, stardat, install, editor};
        case VersionKind::StarEdit:
            return {"StarEdit", patch, stardat, std::nullopt, chk, std::nullopt};
        case VersionKind::StarEditBW:
            return {"StarEdit", patch, broodat, stardat, chk, std::nullopt};
    }
    return {};
}

const char* Label(VersionKind kind) {
    switch (kind) {
        case VersionKind::Starcraft: return "Starcraft v";
        case VersionKind::StarEdit: return "StarEdit v";
        case VersionKind::StarcraftBW: return "Starcraft (BW) v";
        case VersionKind::StarEditBW: return "StarEdit (BW) v";
    }
    return "";
}

std::string PlainPosition(std::string_view exe, const std::string& needle) {
    for (std::size_t at = 0; at + needle.size() <= exe.size(); ++at)
        if (exe.compare(at, needle.size(), needle) == 0) return std::to_string(at + 1);
    return "0";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const auto kind = static_cast<VersionKind>(static_cast<unsigned char>(in[0]) % 4);
    const std::size_t textLength =
        std::min<std::size_t>(static_cast<unsigned char>(in[1]) % 5, size - 2);
    const std::string_view text = in.substr(2, textLength);
    const std::string_view exe = in.substr(2 + textLength);

    auto entry = corvatel::BuildVersionEntry(exe, kind, text);
    FUZZ_CHECK(entry.ok());  // no file here reaches the largest position
    FUZZ_CHECK((*entry)[0] == Label(kind) + std::string(text));
    const auto searches = Searches(kind);
    for (std::size_t slot = 1; slot < 7; ++slot) {
        const auto& needle = searches[slot - 1];
        FUZZ_CHECK((*entry)[slot] == (needle ? PlainPosition(exe, *needle) : "\0"s));
    }
    return 0;
}
