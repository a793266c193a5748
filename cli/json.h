// The JSON documents of the command-line tool: how they are printed and how
// the core's values look in them. Only the commands that print JSON include
// this, with the JSON library behind it.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "core/edit/current_exe.h"
#include "core/format/versions.h"
#include "core/io/error.h"

namespace corvatel::cli {

// The layout of the JSON documents (docs/json.md).
inline constexpr int kJsonSchema = 1;

// Prints a JSON document on stdout, "schema" first.
void PrintJson(Context& ctx, const nlohmann::ordered_json& doc);

// Prints a JSON object laid out as PrintJson lays it out, its last member an
// array given item by item: a long list is printed as it goes and never
// stands in memory whole.
class JsonListPrinter {
public:
    // Prints "schema" and head's members, then opens the array named key.
    JsonListPrinter(Context& ctx, const nlohmann::ordered_json& head, std::string_view key);
    void add(const nlohmann::ordered_json& item);
    // Closes the array and the object.
    void finish();

private:
    std::ostream& out_;
    bool any_ = false;
};

// One file's part of a command that takes several FILEs: its text block, its
// JSON document (none when it has none), and when it failed, the cause
// printed on stderr already. The document is held apart, so that the report
// moves without a step that could throw.
struct FileReport {
    int status = kOk;
    std::string text;
    std::unique_ptr<nlohmann::ordered_json> doc;
    std::string error;
};
// The report of a file that failed, its cause printed as Fail prints it.
FileReport FailedFile(Context& ctx, const Error& error);
FileReport FailedFile(Context& ctx, const std::string& path, const std::string& message);
using FileCommand = std::function<FileReport(const std::string& file)>;
// Runs one FILE's part for each of files in turn, a failure going on to the
// next. One file prints as the command always did; several print their text
// blocks one after the other with an empty line between them, or one JSON
// document whose "documents" hold each file's document, a failed one as
// {"file", "error"}. The status is kFailed when any failed.
int ForEachFile(Context& ctx, const std::vector<std::string>& files, const FileCommand& command);

// A path in a JSON document, set as doc[key]: as it is when it is UTF-8;
// otherwise with U+FFFD for each byte that is not part of a UTF-8 character,
// so that it differs from every name that is UTF-8, and beside it
// "<key>Bytes", the path one character per byte (Latin-1) to be made back
// into its bytes.
void PutPath(nlohmann::ordered_json& doc, const std::string& key, std::string_view path);
// doc after PutPath of each {key, path}; the keys' places are kept.
nlohmann::ordered_json WithPaths(
    nlohmann::ordered_json doc,
    std::initializer_list<std::pair<std::string, std::string_view>> paths);
// The same for a document of its own.
nlohmann::ordered_json PathJson(const std::string& key, std::string_view path);

// A byte text for JSON.
nlohmann::ordered_json JsonText(std::string_view bytes);

// The shown fields in box order: [{"id", "box", "label", "text", "pos",
// "width"}], the id being the option of set that names the field.
nlohmann::ordered_json FieldsJson(const FieldView& view, const std::optional<VersionKind>& kind);
// A kind as JSON: its name, or null.
nlohmann::ordered_json KindJson(const std::optional<VersionKind>& kind);
// An entry of the version table: {"index", "label", "kind", "positions"}, a
// position being a number, or null for a none slot.
nlohmann::ordered_json EntryJson(const VersionEntry& entry);
// The same entry as one readable line: "K: LABEL [KIND] P1 P2 - ...", the
// label as ShownText shows it.
std::string EntryLine(const VersionEntry& entry, bool terminal);

}  // namespace corvatel::cli
