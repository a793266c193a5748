/*
 * Finds out which version an executable is by looking for an identifying word at known positions,
 * and works out where that version's name fields lie. FieldsOfKind turns a row of kKinds into a
 * layout by box, and BuiltinVersion or VersionEntry then fills in the positions, from fixed
 * numbers or from a string table. FindVersion tries the built-in versions before the table entries
 * and passes over entries whose fields collide. FieldsInFile, ReadField and WriteField work on
 * those positions, with 0 standing for a field that is left alone.
 */
#include "core/format/versions.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace corvatel {

namespace {

constexpr std::size_t FieldIndex(Field field) { return static_cast<std::size_t>(field); }

// The rules the table keeps, checked as it is compiled: each kind once, the
// fields' layout of kFields, and names tried longest first on a label.
constexpr bool EachKindOnce() {
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        for (std::size_t j = i + 1; j < kKinds.size(); ++j)
            if (kKinds[i].kind == kKinds[j].kind || kKinds[i].entryOrder == kKinds[j].entryOrder)
                return false;
    return true;
}
// Matters where one name begins another: "Starcraft" begins "Starcraft (BW)", and their orders 2
// and 0 pass. Swapped, a label of the expansion would be taken for plain Starcraft.
constexpr bool LongerNamesTriedFirst() {
    for (const KindInfo& a : kKinds)
        for (const KindInfo& b : kKinds)
            if (a.kind != b.kind && b.name.starts_with(a.name) && a.entryOrder < b.entryOrder)
                return false;
    return true;
}
constexpr bool FieldsInKFieldsOrder() {
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (FieldIndex(kFields[i]) != i) return false;
    return true;
}
static_assert(EachKindOnce(), "a kind or an entry order appears twice in kKinds");
static_assert(LongerNamesTriedFirst(), "a kind's name begins another's that is tried later");
static_assert(FieldsInKFieldsOrder(), "KindInfo's field arrays follow kFields");

}  // namespace

const KindInfo& KindOf(VersionKind kind) {
    for (const KindInfo& info : kKinds)
        if (info.kind == kind) return info;
    return kKinds[0];  // every enumerator has its row (EachKindOnce, versions_test)
}

std::string_view KindName(VersionKind kind) { return KindOf(kind).name; }

std::optional<VersionKind> KindFromName(std::string_view name) {
    for (const KindInfo& info : kKinds)
        if (info.name == name) return info.kind;
    return std::nullopt;
}

bool IsEditorKind(VersionKind kind) { return KindOf(kind).editor; }

bool IsExpansionKind(VersionKind kind) { return KindOf(kind).expansion; }

std::string_view FieldCaption(Field field) {
    switch (field) {
        case Field::FirstMpq: return "First MPQ Searched";
        case Field::SecondMpq: return "Second MPQ Searched";
        case Field::ThirdMpq: return "Third MPQ Searched";
        case Field::InstallerName: return "Install.exe";
        case Field::ScenarioName: return "CHK file";
        case Field::EditorName: return "StarEdit";
    }
    return {};
}

std::string_view FieldName(Field field) {
    switch (field) {
        case Field::FirstMpq: return "first MPQ";
        case Field::SecondMpq: return "second MPQ";
        case Field::ThirdMpq: return "third MPQ";
        case Field::InstallerName: return "installer name";
        case Field::ScenarioName: return "scenario file name";
        case Field::EditorName: return "editor name";
    }
    return {};
}

bool KindHasField(VersionKind kind, Field field) { return KindOf(kind).fields[FieldIndex(field)]; }

// InstallerName and ScenarioName share box 3, which works because no row of kKinds has both;
// otherwise the later one would replace the first. Boxes without a field keep present false.
FieldLayouts FieldsOfKind(VersionKind kind) {
    FieldLayouts layouts;
    for (Field field : kFields)
        if (KindHasField(kind, field))
            layouts[BoxOf(field)] = FieldLayout{true, field, 0, FieldWidth(field)};
    return layouts;
}

// The fields can lie back to back: the second archive's 16 bytes at 471521 end just before the
// first archive's at 471537, so a larger FieldWidth would run from one name into the next.
BuiltinPositions InitBuiltinPositions() {
    BuiltinPositions p;
    p.StarEditIdPos = {339417, 337865};
    p.StarEditMpq1Pos = {471537, 470497};
    p.StarEditMpq2Pos = {471521, 470481};
    p.StarEditMpq3Pos = {471565, 470525};
    p.StarEditChkPos = {428089, 426553};
    p.StarcraftIdPos = {958393, 959881};
    p.StarcraftMpq1Pos = {984437, 985933};
    p.StarcraftMpq2Pos = {984421, 985917};
    p.StarcraftMpq3Pos = {984465, 985961};
    p.StarcraftInstallPos = {984313, 985809};
    p.StarcraftEditorPos = {980617, 982113};
    return p;
}

std::string BuiltinVersion::caption() const {
    return std::string(KindName(kind)) + (column == 0 ? " v1.04" : " v1.05");
}

FieldLayouts BuiltinVersion::fields(const BuiltinPositions& p) const {
    FieldLayouts layouts = FieldsOfKind(kind);
    const KindInfo& info = KindOf(kind);
    // Rows are looked up by field, not by box: the scenario name has box 3 but index 4, which for
    // StarEdit (BW) in column 1 gives 426553. A null row leaves pos at 0.
    for (FieldLayout& f : layouts)
        if (f.present)
            if (const BuiltinRowOf row = info.fieldRows[FieldIndex(f.field)])
                f.pos = (p.*row)[static_cast<std::size_t>(column)];
    return layouts;
}

Result<bool> WordAt(const io::File& file, FilePos pos, std::string_view word) {
    std::array<char, 16> buf{};
    // Checked before ToOffset, where position 0 would wrap round to a huge unsigned offset, and
    // before the span, which must not be longer than buf.
    if (pos < 1 || word.size() > buf.size()) return false;
    std::span<char> bytes(buf.data(), word.size());
    CORVATEL_TRY(file.readZeroFilled(ToOffset(pos), bytes));
    return std::string_view(bytes.data(), bytes.size()) == word;
}

std::vector<BuiltinVersion> BuiltinProbeOrder() {
    std::vector<const KindInfo*> kinds;
    // Kinds without an id row are left out before sorting; their probeOrder of -1 would otherwise
    // put them first.
    for (const KindInfo& info : kKinds)
        if (info.idRow) kinds.push_back(&info);
    std::sort(kinds.begin(), kinds.end(),
              [](const KindInfo* a, const KindInfo* b) { return a->probeOrder < b->probeOrder; });
    std::vector<BuiltinVersion> order;
    for (int column = 0; column < 2; ++column)
        for (const KindInfo* info : kinds) order.push_back(BuiltinVersion{info->kind, column});
    return order;
}

Result<bool> HoldsBuiltin(const io::File& file, const BuiltinPositions& positions,
                          const BuiltinVersion& version) {
    const KindInfo& info = KindOf(version.kind);
    // Without this test a null member pointer would be applied to positions below.
    if (!info.idRow) return false;
    return WordAt(file, (positions.*info.idRow)[static_cast<std::size_t>(version.column)],
                  info.word);
}

Result<std::optional<BuiltinVersion>> ProbeBuiltin(const io::File& file,
                                                   const BuiltinPositions& p) {
    for (const BuiltinVersion& version : BuiltinProbeOrder()) {
        auto holds = HoldsBuiltin(file, p, version);
        // A failed read ends the probe; going on could report the file as another version or as
        // none.
        if (!holds) return holds.error();
        if (*holds) return std::optional(version);
    }
    return std::optional<BuiltinVersion>();
}

// Counts whole entries only: 15 strings make 2 entries, and the one left over is ignored.
std::int32_t EntryCount(const StringTable& table) { return table.count() / kEntrySlots; }

std::string_view EntryLabel(const StringTable& table, std::int32_t k) {
    return table[static_cast<std::size_t>(k) * kEntrySlots];
}

std::optional<VersionKind> EntryKind(const StringTable& table, std::int32_t k) {
    const std::string_view label = EntryLabel(table, k);
    // By entryOrder: a name that begins another's is tried after it.
    const KindInfo* best = nullptr;
    // The rows are compared to the end, since kKinds stands in display order. A label beginning
    // "Starcraft (BW)" fits both game rows, and order 0 wins over 2.
    for (const KindInfo& info : kKinds)
        if (label.starts_with(info.name) && (!best || info.entryOrder < best->entryOrder))
            best = &info;
    if (!best) return std::nullopt;
    return best->kind;
}

FilePos EntryPos(const StringTable& table, std::int32_t k, int slot) {
    const std::string_view text =
        table[static_cast<std::size_t>(k) * kEntrySlots + static_cast<std::size_t>(slot)];
    // Ten digits are enough for the largest FilePos, 2147483647, and keep value far inside 64
    // bits. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return 0;
    std::int64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return 0;
        value = value * 10 + (ch - '0');
    }
    // Ten digits can still be too many: "2147483648" gives 0 instead of going through the
    // narrowing cast.
    if (value > std::numeric_limits<FilePos>::max()) return 0;
    return static_cast<FilePos>(value);
}

std::optional<FieldLayouts> EntryFields(const StringTable& table, std::int32_t k) {
    return EntryAt(table, k).fields();
}

bool IsNoneSlot(std::string_view text) { return text.size() == 1 && text[0] == '\0'; }

FilePos VersionEntry::pos(int slot) const {
    if (slot < 1 || slot >= kEntrySlots) return 0;
    return positions[static_cast<std::size_t>(slot - 1)].value_or(0);
}

std::optional<FieldLayouts> VersionEntry::fields() const {
    if (!kind) return std::nullopt;
    FieldLayouts layouts = FieldsOfKind(*kind);
    // Slot 1 holds the word's position, so a field's slot is its box plus 2; installer and
    // scenario name both come from slot 5.
    for (FieldLayout& f : layouts)
        if (f.present) f.pos = pos(EntrySlotOf(f.field));
    return layouts;
}

VersionEntry EntryAt(const StringTable& table, std::int32_t k) {
    VersionEntry entry;
    entry.index = k;
    entry.label = EntryLabel(table, k);
    entry.kind = EntryKind(table, k);
    for (int slot = 1; slot < kEntrySlots; ++slot) {
        const std::string_view text =
            table[static_cast<std::size_t>(k) * kEntrySlots + static_cast<std::size_t>(slot)];
        // A none slot stays an empty optional, while text that is no valid position is stored as
        // 0; pos() returns 0 for both.
        if (!IsNoneSlot(text))
            entry.positions[static_cast<std::size_t>(slot - 1)] = EntryPos(table, k, slot);
    }
    return entry;
}

namespace {

// A run of bytes of an entry: a field or the identifying word.
struct Span {
    FilePos pos;
    int width;
};

// The sums are made in 64 bits, as a position near the largest FilePos plus a width would overflow
// 32. Runs that only touch do not overlap: 16 bytes at 100 end at 115, clear of a run at 116.
bool Overlap(Span a, Span b) {
    return std::int64_t{a.pos} < std::int64_t{b.pos} + b.width &&
           std::int64_t{b.pos} < std::int64_t{a.pos} + a.width;
}

std::string Described(Field field, Span span) {
    return std::string(FieldName(field)) + " field (" + std::to_string(span.width) +
           " bytes at position " + std::to_string(span.pos) + ")";
}

}  // namespace

// Reports the first clash found. An 8-byte word at 100 covers 100 to 107, so a 16-byte field at 92
// clashes with it and one at 108 does not. Fields are compared only with later ones, which tests
// each pair once.
std::optional<std::string> EntryConflict(const VersionEntry& entry) {
    const std::optional<FieldLayouts> fields = entry.fields();
    if (!fields) return std::nullopt;  // names no kind: identifies nothing
    const std::string_view word = KindOf(*entry.kind).word;
    const Span wordSpan{entry.pos(1), static_cast<int>(word.size())};
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const FieldLayout& f = (*fields)[i];
        if (!f.present || f.pos <= 0) continue;  // never written
        const Span span{f.pos, f.width};
        if (wordSpan.pos > 0 && Overlap(span, wordSpan))
            return "its " + Described(f.field, span) + " overlaps the word \"" + std::string(word) +
                   "\" at position " + std::to_string(wordSpan.pos);
        for (std::size_t j = i + 1; j < fields->size(); ++j) {
            const FieldLayout& g = (*fields)[j];
            if (!g.present || g.pos <= 0) continue;
            if (Overlap(span, Span{g.pos, g.width}))
                return "its " + Described(f.field, span) + " overlaps its " +
                       Described(g.field, Span{g.pos, g.width});
        }
    }
    return std::nullopt;
}

std::vector<SkippedEntry> SkippedEntries(const StringTable& table) {
    std::vector<SkippedEntry> skipped;
    const std::int32_t entries = EntryCount(table);
    for (std::int32_t k = 0; k < entries; ++k) {
        const VersionEntry entry = EntryAt(table, k);
        // An entry whose label names no kind has no conflict and is not listed, though FindVersion
        // passes it over too.
        if (auto conflict = EntryConflict(entry))
            skipped.push_back(
                {k, std::string(entry.label.substr(0, kShownLabel)), std::move(*conflict)});
    }
    return skipped;
}

Result<FoundVersion> FindVersion(const io::File& file, const StringTable& table,
                                 const BuiltinPositions& positions) {
    auto builtin = ProbeBuiltin(file, positions);
    if (!builtin) return builtin.error();
    if (builtin->has_value()) return FoundVersion{true, -1, *builtin};
    FoundVersion found;
    const std::int32_t entries = EntryCount(table);
    // FoundVersion keeps the index in 16 bits, so the search ends after entry 32767 and the cast
    // below cannot change k.
    for (std::int32_t k = 0; k < entries && k <= std::numeric_limits<std::int16_t>::max(); ++k) {
        const VersionEntry entry = EntryAt(table, k);
        if (!entry.kind || EntryConflict(entry)) continue;
        auto match = WordAt(file, entry.pos(1), KindOf(*entry.kind).word);
        if (!match) return match.error();
        // There is no break: a later match replaces an earlier one, so with entries 3 and 8 both
        // matching, 8 is returned.
        if (*match) found = FoundVersion{true, static_cast<std::int16_t>(k), std::nullopt};
    }
    return found;
}

Result<FoundVersion> FindVersion(const std::string& path, const StringTable& table,
                                 const BuiltinPositions& positions) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    auto found = FindVersion(*file, table, positions);
    if (!found) return found.error();
    // Closing comes before the result is returned, so a failing close gives an error even when a
    // version was found.
    CORVATEL_TRY(file->close());
    return found;
}

bool FieldInFile(FilePos pos, int width, std::uint64_t length) {
    if (pos < 1 || width < 1) return false;
    // The field may end with the file: in 100 bytes a 16-byte field fits at position 85 (84 + 16 =
    // 100) but not at 86.
    return ToOffset(pos) + static_cast<std::uint64_t>(width) <= length;
}

FieldLayouts FieldsInFile(FieldLayouts layouts, std::uint64_t length) {
    for (FieldLayout& f : layouts)
        if (!FieldInFile(f.pos, f.width, length)) f.pos = 0;
    return layouts;
}

Result<std::string> ReadField(const io::File& file, FilePos pos, int width) {
    // A width beyond buf's 64 bytes gives empty text, not an error; FieldWidth yields at most 24.
    if (pos < 1 || width < 1 || width > 64) return std::string();
    std::array<char, 64> buf{};
    std::span<char> bytes(buf.data(), static_cast<std::size_t>(width));
    CORVATEL_TRY(file.readZeroFilled(ToOffset(pos), bytes));
    std::string_view text(bytes.data(), bytes.size());
    return std::string(text.substr(0, text.find('\0')));
}

std::string FieldTooLongText(std::string_view text, int width) {
    return "the text \"" + std::string(text) + "\" has " + std::to_string(text.size()) +
           " bytes, more than the field's " + std::to_string(width);
}

std::string UnknownPositionText(std::optional<Field> field) {
    const std::string what =
        field ? "the " + std::string(FieldName(*field)) + " field" : "the field";
    return "the position of " + what + " is not known for this version";
}

Status WriteField(io::File& file, FilePos pos, int width, std::string_view text) {
    if (pos < 1) return Error::other(file.path(), UnknownPositionText());
    // width is tested first, as a negative one would become a huge size in the cast and let a long
    // text through.
    if (width < 1 || text.size() > static_cast<std::size_t>(width))
        return Error::other(file.path(), FieldTooLongText(text, width));
    std::string bytes(text);
    // The zeros wipe what a longer old name left behind: "a.mpq" in a 16-byte field becomes 5
    // bytes and 11 zeros. A text of exactly width bytes gets no closing zero, which ReadField
    // allows for.
    bytes.resize(static_cast<std::size_t>(width), '\0');
    return file.writeAt(ToOffset(pos), bytes);
}

}  // namespace corvatel
