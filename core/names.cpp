/*
 * Finds names in a file's bytes without regard to ASCII case, extends each hit to the next zero
 * byte, and lets an editor change the names found. A search folds the needle, jumps between places
 * where its rarest byte occurs, and changes to a skipping search when those come too often.
 * Positions count from 1, and 0 means not found. The editor's items run parallel to the names and
 * offsets in the session's CurrentExe; edits stay in the items until Close pads them back to their
 * stored lengths.
 */
#include "core/names.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/file_io.h"

namespace corvatel {
namespace {

constexpr std::array<unsigned char, 256> MakeFold() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return t;
}
// A to Z folded to a to z; every other byte stays itself.
constexpr std::array<unsigned char, 256> kFold = MakeFold();

// The cast matters where char is signed: byte E9 would otherwise be a negative index.
inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }
constexpr bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// How often a byte turns up in executables and their data, roughly: the
// search looks for the needle's least common byte first. Letters count both
// of their cases.
constexpr std::array<std::uint8_t, 256> MakeRank() {
    // Only the order of the ranks counts, not their distance. Later assignments override the broad
    // classes set in the loop, so a zero byte goes from 70 to 255 and is the last choice.
    std::array<std::uint8_t, 256> r{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t v = 60;                          // other high bytes
        if (c < 0x20) v = 70;                         // control bytes
        else if (c >= '0' && c <= '9') v = 90;
        else if (IsLetter(static_cast<unsigned char>(c))) v = 120;
        else if (c < 0x7F) v = 40;                    // punctuation: . \ _ -
        r[static_cast<std::size_t>(c)] = v;
    }
    for (int c : {'e', 't', 'a', 'o', 'i', 'n', 's', 'r', 'E', 'T', 'A', 'O', 'I', 'N', 'S', 'R'})
        r[static_cast<std::size_t>(c)] = 140;
    r[' '] = 130;
    r[0x00] = 255;
    r[0xFF] = 220;
    for (int c : {0x90, 0xCC, 0x8B, 0x89, 0x83, 0x01, 0x04, 0x08, 0x10, 0xC0, 0xE8, 0x0F})
        r[static_cast<std::size_t>(c)] = 200;
    r['$'] = 150;
    return r;
}
constexpr std::array<std::uint8_t, 256> kRank = MakeRank();

// Folded comparison of m bytes.
inline bool SameFolded(const char* a, const unsigned char* folded, std::size_t m) {
    // Only a is folded here; the other side must be folded already, and both must have m bytes.
    for (std::size_t i = 0; i < m; ++i)
        if (Fold(a[i]) != folded[i]) return false;
    return true;
}

// Offset 0 is a real hit, so the largest value stands for none.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Horspool over folded bytes from offset from: the fallback when the
// needle's rarest byte is common in this file.
std::size_t Horspool(std::string_view hay, const std::string& folded, std::size_t from) {
    const std::size_t n = hay.size();
    const std::size_t m = folded.size();
    const auto* needle = reinterpret_cast<const unsigned char*>(folded.data());
    std::array<std::size_t, 256> shift;
    shift.fill(m);
    // The last needle byte is left out, as its shift would be 0 and the search would stand still.
    // A repeated byte keeps its rightmost place and so the smallest shift, which skips no match.
    // For "setup", s, e, t and u shift by 4, 3, 2 and 1, and p, like bytes not in the needle, by
    // 5.
    for (std::size_t i = 0; i + 1 < m; ++i) {
        const std::size_t s = m - 1 - i;
        shift[needle[i]] = s;
        // An upper-case byte of the file folds to the needle's lower-case one.
        if (needle[i] >= 'a' && needle[i] <= 'z') shift[needle[i] - ('a' - 'A')] = s;
    }
    const unsigned char last = needle[m - 1];
    const char* h = hay.data();
    for (std::size_t at = from; at + m <= n;) {
        // The shift is looked up by the raw file byte, not the folded one, which is why the table
        // has entries for both cases.
        const auto c = static_cast<unsigned char>(h[at + m - 1]);
        if (kFold[c] == last && SameFolded(h + at, needle, m - 1)) return at;
        at += shift[c];
    }
    return kNone;
}

// The first offset of the folded needle in hay, or kNone.
std::size_t Search(std::string_view hay, const std::string& folded) {
    const std::size_t n = hay.size();
    // The needle must have at least one byte; FindName answers for an empty one itself.
    const std::size_t m = folded.size();
    if (m > n) return kNone;
    const auto* needle = reinterpret_cast<const unsigned char*>(folded.data());

    // The needle's least common byte, found with memchr (both cases of a
    // letter), then the whole needle compared around it.
    std::size_t k = 0;
    // In "game.exe" the full stop ranks 40 and the letters 120 or 140, so k becomes 4. Of equal
    // ranks the first is kept.
    for (std::size_t i = 1; i < m; ++i)
        if (kRank[needle[i]] < kRank[needle[k]]) k = i;
    const unsigned char lower = needle[k];
    const bool letter = IsLetter(lower);
    const auto upper = static_cast<unsigned char>(letter ? lower - ('a' - 'A') : lower);

    const char* h = hay.data();
    // With n 100, m 8 and k 4, the last start is 92, its rare byte is at 96 and end is 97. A
    // candidate before end therefore has all m bytes inside hay.
    const char* const end = h + (n - m + k + 1);  // the rare byte's last possible place
    const char* nextLower = h + k;
    const char* nextUpper = h + k;
    // Gives end instead of null when nothing is left, so the two pointers can be compared
    // directly.
    auto find = [&](const char* from, unsigned char c) -> const char* {
        if (from >= end) return end;
        const void* p = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return p ? static_cast<const char*>(p) : end;
    };
    nextLower = find(nextLower, lower);
    nextUpper = letter ? find(nextUpper, upper) : end;

    // Each candidate costs a call and a comparison; when they come too
    // thickly the skipping search does better on the rest.
    std::size_t candidates = 0;
    for (;;) {
        // Taking the nearer of the two keeps the candidates in rising order, so the first match is
        // the lowest offset.
        const char* at = nextLower < nextUpper ? nextLower : nextUpper;
        if (at >= end) return kNone;
        const auto start = static_cast<std::size_t>(at - h) - k;
        if (SameFolded(h + start, needle, m)) return start;
        // Only the pointer just used moves on; the other still marks its next place and needs no
        // new scan.
        if (at == nextLower) nextLower = find(at + 1, lower);
        else nextUpper = find(at + 1, upper);
        // Changes over after at least 256 misses that average more than one per 64 bytes: 256 of
        // them by offset 16,000 do, by 20,000 they do not. Every start up to this one is ruled
        // out, so the other search goes on from the next.
        if (++candidates >= 256 && candidates * 64 > start) return Horspool(hay, folded, start + 1);
    }
}

}  // namespace

Result<FileText> FileText::Read(const std::string& path) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    auto size = file->size();
    if (!size) return size.error();
    // Checked before reading: a file too large to search is not read at all.
    if (*size > static_cast<std::uint64_t>(std::numeric_limits<FilePos>::max()))
        return Error::other(path, "the file is too large to search: names are found only in "
                                  "files of up to 2,147,483,647 bytes");
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    auto got = file->readAt(0, bytes);
    if (!got) return got.error();
    // The file may have become shorter since its size was taken; only bytes really read are kept.
    bytes.resize(*got);
    CORVATEL_TRY(file->close());
    return FileText(std::move(bytes));
}

FilePos FindName(const FileText& text, std::string_view s) {
    const std::string_view hay = text.bytes();
    // Tested before the empty needle, so in an empty file even that is not found.
    if (hay.empty()) return 0;
    if (s.empty()) return 1;
    std::string folded(s);
    // Search compares folded file bytes with the needle as given, so a capital left in it would
    // never match.
    for (char& c : folded) c = static_cast<char>(Fold(c));
    const std::size_t at = Search(hay, folded);
    // FileText holds no more bytes than positions can number.
    return at == kNone ? 0 : ToFilePos(at).value_or(0);
}

std::string Get0Char(const FileText& file, std::string_view Text, FilePos offset) {
    // Text that holds a zero already is cut after its first run of zeros, without a look at the
    // file: a, b, two zeros, c gives a, b and the two zeros. If the run reaches the end, all of
    // Text is kept.
    if (const auto zero = Text.find('\0'); zero != std::string_view::npos) {
        const auto after = Text.find_first_not_of('\0', zero);
        return std::string(Text.substr(0, after));
    }
    std::string name(Text);
    const std::string_view bytes = file.bytes();
    if (offset < 1) return name;
    // Reading goes on just behind Text: "Game" at offset 100 continues at 104 and takes in ".exe"
    // up to the zero, which is not included. Without a zero the name runs to the end of the file.
    const std::size_t from = static_cast<std::size_t>(ToOffset(offset)) + Text.size();
    if (from >= bytes.size()) return name;
    const auto* p = static_cast<const char*>(std::memchr(bytes.data() + from, 0, bytes.size() - from));
    const std::size_t to = p ? static_cast<std::size_t>(p - bytes.data()) : bytes.size();
    name.append(bytes.substr(from, to - from));
    return name;
}

std::string ShownText(std::string_view name) { return std::string(name.substr(0, name.find('\0'))); }

std::string FoundNameAt(const FileText& file, FilePos pos, std::size_t searchLength) {
    if (pos < 1) return {};
    // The match is taken from the file and not from the search text, so the name keeps the file's
    // own case. pos must belong to this file, since substr throws past the end.
    const std::string_view matched =
        file.bytes().substr(static_cast<std::size_t>(ToOffset(pos)), searchLength);
    return Get0Char(file, matched, pos);
}

std::size_t StoreFound(CurrentExe& exe, std::string name, FilePos pos) {
    if (exe.FoundOffsets.empty()) exe.ResetFoundNames();
    // Offset 0 in the first slot marks a list with nothing found. The first real name replaces
    // that entry and later ones are appended, so both vectors keep the same length.
    if (exe.FoundOffsets[0] == 0) {
        exe.FoundNames.assign(1, std::move(name));
        exe.FoundOffsets.assign(1, pos);
        return 0;
    }
    exe.FoundNames.push_back(std::move(name));
    exe.FoundOffsets.push_back(pos);
    return exe.FoundNames.size() - 1;
}

std::optional<std::string> PaddedName(std::string_view text, std::size_t length) {
    // Too long is refused, never cut. Shorter text is filled with zeros: "run.exe" in a length of
    // 8 gets one.
    if (text.size() > length) return std::nullopt;
    std::string name(text);
    name.resize(length, '\0');
    return name;
}

// --- NameEditor -------------------------------------------------------------

NameEditor::NameEditor(Session& session, FileText text)
    : session_(&session),
      text_(std::move(text)),
      versionTable_(session.table),
      tableUnreadable_(session.tableUnreadable) {
    const CurrentExe& exe = session.exe;
    // The entry that stands for nothing found has offset 0 and gives no item, so items_ starts
    // empty then.
    for (std::size_t i = 0; i < exe.FoundOffsets.size() && i < exe.FoundNames.size(); ++i)
        if (exe.FoundOffsets[i] > 0) items_.push_back(ShownText(exe.FoundNames[i]));
}

Result<NameEditor> NameEditor::Open(Session& session) {
    // Read once here; later searches use these bytes, not the file as it may have become.
    auto text = FileText::Read(session.exe.file);
    if (!text) return text.error();
    return NameEditor(session, std::move(*text));
}

std::size_t NameEditor::StoredLength(std::size_t item) const {
    const auto& names = session_->exe.FoundNames;
    // Counts zeros kept in the stored name too, so the room can be larger than the text shown.
    return item < names.size() ? names[item].size() : 0;
}

std::optional<std::size_t> NameEditor::Add(std::string_view s) {
    const FilePos pos = FindName(text_, s);
    if (pos == 0) return std::nullopt;
    std::string name = FoundNameAt(text_, pos, s.size());
    // Must come before StoreFound, which takes name by move.
    items_.push_back(ShownText(name));
    StoreFound(session_->exe, std::move(name), pos);
    return items_.size() - 1;
}

Status NameEditor::SetItemText(std::size_t item, std::string text) {
    if (item >= items_.size())
        return Error::other(session_->exe.file, "there is no found name " + std::to_string(item));
    // The stored name is not touched by an edit, so the room does not shrink: after "game.exe" is
    // set to "a.exe", eight characters still fit.
    const std::size_t room = StoredLength(item);
    if (text.size() > room)
        return Error::other(session_->exe.file,
                            "the new name has " + std::to_string(text.size()) +
                                " characters; the name found there has room for " +
                                std::to_string(room));
    items_[item] = std::move(text);
    return {};
}

Result<std::vector<std::size_t>> NameEditor::LoadList(const std::string& path) {
    // A failed read returns before the found names are cleared, so those of the earlier search
    // stay.
    if (auto st = ReadStringTable(path, session_->table); !st) return st.error();
    std::vector<std::size_t> from;
    CurrentExe& exe = session_->exe;
    exe.ResetFoundNames();
    items_.clear();
    const StringTable& list = session_->table;
    for (std::int32_t i = 0; i < list.count(); ++i) {
        const std::string_view s = list[static_cast<std::size_t>(i)];
        const FilePos pos = FindName(text_, s);
        if (pos == 0) continue;
        std::string name = FoundNameAt(text_, pos, s.size());
        items_.push_back(ShownText(name));
        StoreFound(exe, std::move(name), pos);
        // Names not found leave no item, so this maps items back to list entries: if the second of
        // three is missing, from is 0, 2.
        from.push_back(static_cast<std::size_t>(i));
    }
    return from;
}

Status NameEditor::SaveList(const std::string& path) {
    if (items_.empty()) return {};
    StringTable list;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Padding gives each entry the length of the name it was found as, zeros included.
        auto padded = PaddedName(items_[i], StoredLength(i));
        list.append(padded ? std::move(*padded) : items_[i]);
    }
    // The session takes the new list before it is written, so it holds it even if writing fails.
    session_->table = std::move(list);
    return WriteStringTable(path, session_->table);
}

Status NameEditor::Close() {
    CurrentExe& exe = session_->exe;
    // Carries the edits into the session at unchanged lengths; the offsets stay as they are.
    for (std::size_t i = 0; i < items_.size() && i < exe.FoundNames.size(); ++i)
        if (auto padded = PaddedName(items_[i], exe.FoundNames[i].size()))
            exe.FoundNames[i] = std::move(*padded);

    const std::string& path = session_->tablePath;
    auto present = io::exists(path);
    // A missing table file is no error: the session goes on with an empty table. If the existence
    // check itself failed, the code below treats it like a failed read.
    if (present && !*present) {
        session_->table.clear();
        session_->tableUnreadable = false;
        return {};
    }
    // Read into a local table, so a failed read cannot leave the session with half a list.
    StringTable table;
    if (Status st = present ? ReadStringTable(path, table) : Status(present.error()); !st) {
        // LoadList or SaveList may have replaced the session's table, so the one from when the
        // editor was opened is put back with its flag.
        session_->table = versionTable_;
        session_->tableUnreadable = tableUnreadable_;
        return st;
    }
    session_->table = std::move(table);
    session_->tableUnreadable = false;
    return {};
}

}  // namespace corvatel
