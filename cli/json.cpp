/*
 * Builds and prints the tool's JSON, and runs a command over several files. PrintJson writes a
 * finished document in one go; JsonListPrinter writes the same layout in pieces, and its output is
 * complete JSON only after finish. ForEachFile runs the command on each file and prints the
 * reports in one of these forms or as text blocks. The remaining functions turn paths, byte texts,
 * fields and version entries into values for such documents.
 */
#include "cli/json.h"

#include "cli/command.h"
#include "cli/text.h"

namespace corvatel::cli {

void PrintJson(Context& ctx, const nlohmann::ordered_json& doc) {
    // Every document says which layout of docs/json.md it follows.
    nlohmann::ordered_json out = {{"schema", kJsonSchema}};
    // ordered_json keeps the order of insertion, so the members follow "schema" in doc's own
    // order.
    for (const auto& [key, value] : doc.items()) out[key] = value;
    ctx.out << out.dump(2) << '\n';
}

namespace {

// A value dumped as it stands at nesting depth `indent` spaces.
std::string Indented(const nlohmann::ordered_json& value, std::size_t indent) {
    std::string text = value.dump(2);
    // The first line gets no pad, since the caller has already placed it: at indent 4 the object
    // {"a": 1} keeps its opening brace, then has 6 spaces before "a" and 4 before the closing
    // brace. The search resumes behind the whole pad because the pad itself starts with a '\n'.
    const std::string pad = "\n" + std::string(indent, ' ');
    // Strings are dumped with their line breaks escaped: every '\n' is layout.
    for (std::size_t at = text.find('\n'); at != std::string::npos;
         at = text.find('\n', at + pad.size()))
        text.replace(at, 1, pad);
    return text;
}

}  // namespace

JsonListPrinter::JsonListPrinter(Context& ctx, const nlohmann::ordered_json& head,
                                 std::string_view key)
    : out_(ctx.out) {
    // "schema" first, as PrintJson puts it.
    out_ << "{\n  \"schema\": " << kJsonSchema << ",\n";
    // Dumping a name quotes and escapes it. Each member can end in a comma because the array
    // always follows.
    for (const auto& [name, value] : head.items())
        out_ << "  " << nlohmann::ordered_json(name).dump() << ": " << Indented(value, 2) << ",\n";
    out_ << "  " << nlohmann::ordered_json(std::string(key)).dump() << ": [";
}

void JsonListPrinter::add(const nlohmann::ordered_json& item) {
    // The separator goes before an item, not after it, because add cannot know whether another one
    // follows.
    out_ << (any_ ? ",\n    " : "\n    ") << Indented(item, 4);
    any_ = true;
}

// Without items the bracket closes on the line that opened it, giving [] as dump(2) writes an
// empty array.
void JsonListPrinter::finish() { out_ << (any_ ? "\n  ]\n}\n" : "]\n}\n"); }

FileReport FailedFile(Context& ctx, const Error& error) {
    // The null document is what makes ForEachFile list the file as an error object.
    return {Fail(ctx, error), {}, nullptr, Latin1ToUtf8(FailureText(error))};
}

FileReport FailedFile(Context& ctx, const std::string& path, const std::string& message) {
    return {Fail(ctx, path, message), {}, nullptr, Latin1ToUtf8(message)};
}

int ForEachFile(Context& ctx, const std::vector<std::string>& files, const FileCommand& command) {
    if (files.size() == 1) {
        const FileReport r = command(files.front());
        if (r.doc && ctx.json) PrintJson(ctx, *r.doc);
        // The text is printed in JSON mode too, so a command that returns a document must leave it
        // empty there if stdout is to hold JSON alone.
        ctx.out << r.text;
        return r.status;
    }
    int status = kOk;
    if (ctx.json) {
        JsonListPrinter list(ctx, nlohmann::ordered_json::object(), "documents");
        for (const std::string& file : files) {
            const FileReport r = command(file);
            if (r.status != kOk) status = kFailed;
            // The document decides here, not the status: a report with a failing status and a
            // document is listed by that document, and only the exit status tells of the failure.
            if (r.doc) {
                list.add(*r.doc);
                continue;
            }
            nlohmann::ordered_json failed = PathJson("file", file);
            failed["error"] = r.error;
            list.add(failed);
        }
        list.finish();
        return status;
    }
    bool any = false;
    for (const std::string& file : files) {
        const FileReport r = command(file);
        if (r.status != kOk) status = kFailed;
        if (r.text.empty()) continue;
        ctx.out << (any ? "\n" : "") << r.text;
        any = true;
    }
    return status;
}

void PutPath(nlohmann::ordered_json& doc, const std::string& key, std::string_view path) {
    if (IsUtf8(path)) {
        doc[key] = std::string(path);
        return;
    }
    // For the bytes 61 E9, the key gets "a" and U+FFFD, and the "Bytes" member gets "a" and
    // U+00E9.
    doc[key] = Utf8Replacing(path);
    doc[key + "Bytes"] = Latin1ToUtf8(path);
}

nlohmann::ordered_json WithPaths(
    nlohmann::ordered_json doc,
    std::initializer_list<std::pair<std::string, std::string_view>> paths) {
    for (const auto& [key, path] : paths) PutPath(doc, key, path);
    return doc;
}

nlohmann::ordered_json PathJson(const std::string& key, std::string_view path) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    PutPath(doc, key, path);
    return doc;
}

// dump() throws on a string that is not valid UTF-8, so bytes are taken as Latin-1, where every
// byte value is a character.
nlohmann::ordered_json JsonText(std::string_view bytes) { return Latin1ToUtf8(bytes); }

namespace {

// The option of set that names the field a box shows for kind.
std::string FieldId(std::size_t box, const std::optional<VersionKind>& kind) {
    // The range check must come before the layout is indexed; without a kind, too, the id is
    // empty.
    if (!kind || box >= kBoxCount) return {};
    const FieldLayout f = FieldsOfKind(*kind)[box];
    return f.present ? std::string(FieldOptionName(f.field)) : std::string();
}

}  // namespace

nlohmann::ordered_json FieldsJson(const FieldView& view, const std::optional<VersionKind>& kind) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (std::size_t box = 0; box < view.boxes.size(); ++box) {
        const FieldBox& b = view.boxes[box];
        if (!b.visible) continue;
        // Hidden boxes still count in the numbering: with boxes 0 and 2 visible, the names are
        // Text1 and Text3.
        fields.push_back({{"id", FieldId(box, kind)},
                          {"box", "Text" + std::to_string(box + 1)},
                          {"label", b.label},
                          {"text", JsonText(b.text)},
                          {"pos", b.pos},
                          {"width", b.width}});
    }
    return fields;
}

nlohmann::ordered_json KindJson(const std::optional<VersionKind>& kind) {
    return kind ? nlohmann::ordered_json(std::string(KindName(*kind)))
                : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json EntryJson(const VersionEntry& entry) {
    nlohmann::ordered_json positions = nlohmann::ordered_json::array();
    for (const std::optional<FilePos>& pos : entry.positions)
        positions.push_back(pos ? nlohmann::ordered_json(*pos) : nlohmann::ordered_json(nullptr));
    return {{"index", entry.index},
            {"label", JsonText(entry.label)},
            {"kind", KindJson(entry.kind)},
            {"positions", positions}};
}

std::string EntryLine(const VersionEntry& entry, bool terminal) {
    // An entry with index 3, one position 120 and one none slot reads "3: LABEL [no kind] 120 -"
    // when it has no kind.
    std::string line = std::to_string(entry.index) + ": " + ShownText(entry.label, terminal) +
                       " [" + (entry.kind ? std::string(KindName(*entry.kind)) : "no kind") + "]";
    for (const std::optional<FilePos>& p : entry.positions)
        line += ' ' + (p ? std::to_string(*p) : std::string("-"));
    return line;
}

}  // namespace corvatel::cli
