// The corvatel command-line tool: the same work as the main window, for
// scripts. Run() is the whole program; main() only supplies its surroundings.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "core/archive_header.h"
#include "core/current_exe.h"
#include "core/error.h"
#include "core/file_io.h"

namespace corvatel::cli {

// The terminal a command may ask on (Remove asks before cutting).
class Terminal {
public:
    virtual ~Terminal() = default;
    // False when there is nobody to ask (stdin is not a terminal).
    virtual bool interactive() = 0;
    // Prints question and reads one line of answer; none at end of input.
    virtual std::optional<std::string> ask(const std::string& question) = 0;
};

struct Context {
    std::string appDir;  // the program's own folder
    std::ostream& out;
    std::ostream& err;
    Terminal& terminal;

    // Common options.
    std::string tablePath;  // empty: ExeData.tbl beside the program
    bool json = false;
};

enum Exit { kOk = 0, kFailed = 1, kUsage = 2 };

int Run(int argc, const char* const* argv, Context& ctx);

// --- helpers for the commands ---------------------------------------------

// Starts a session as the main window would, with the version table of
// --table or beside the program. An unreadable table is a warning on stderr;
// the session then knows the built-in versions only. With tableError given,
// the table's error is stored there instead of printed.
Session StartSession(Context& ctx, std::optional<Error>* tableError = nullptr);

// Prints "corvatel: PATH: CAUSE" on stderr and returns kFailed. When writing,
// an access error and a full disk use the tool's own message texts.
int Fail(Context& ctx, const Error& error, bool writing = false);
int Fail(Context& ctx, const std::string& path, const std::string& message);

// The write lock on file for the rest of a command that changes it in place,
// taken before the file is read so that nothing read can change before it is
// written. None when another command holds it (or the file cannot be
// opened): the failure is printed and status set.
std::optional<io::WriteLock> LockForWriting(Context& ctx, const std::string& file, int& status);

// Prints a JSON document on stdout.
void PrintJson(Context& ctx, const nlohmann::ordered_json& doc);

// Prints a JSON object laid out as PrintJson lays it out, its last member an
// array given item by item: a long list is printed as it goes and never
// stands in memory whole.
class JsonListPrinter {
public:
    // Prints head's members, then opens the array named key.
    JsonListPrinter(Context& ctx, const nlohmann::ordered_json& head, std::string_view key);
    void add(const nlohmann::ordered_json& item);
    // Closes the array and the object.
    void finish();

private:
    std::ostream& out_;
    bool any_ = false;
};

// Reports that stdout could not be written and returns kFailed.
int OutputFailed(Context& ctx);

// A byte text for JSON.
nlohmann::ordered_json JsonText(std::string_view bytes);

// The shown fields in box order: [{"box", "label", "text", "pos", "width"}].
nlohmann::ordered_json FieldsJson(const FieldView& view);
// A kind as JSON: its name, or null.
nlohmann::ordered_json KindJson(const std::optional<VersionKind>& kind);
// An entry of the version table: {"index", "label", "kind", "positions"}, a
// position being a number, or null for a none slot.
nlohmann::ordered_json EntryJson(const VersionEntry& entry);
// The same entry as one readable line: "K: LABEL [KIND] P1 P2 - ...".
std::string EntryLine(const nlohmann::ordered_json& entry);

// Where the core finds the archive of a file; when it finds none, the first
// header of a later archive format the file holds, if any.
struct FoundArchive {
    bool hasArchive = false;
    std::uint64_t start = 0;  // ExeLength
    std::optional<LaterFormat> later;
};
Result<FoundArchive> FindArchive(const std::string& path);
// "This file does not contain an mpq archive.", followed by a line about the
// later-format header when there is one.
std::string NoArchiveMessage(const std::optional<LaterFormat>& later);
// The later-format header of a file the core found no archive in.
Result<std::optional<LaterFormat>> FindLaterFormatIn(const CurrentExe& exe);

// Adds a subcommand whose action returns the exit status.
using Action = std::function<int()>;
CLI::App* AddCommand(CLI::App& app, int& status, const std::string& name,
                     const std::string& description, Action action);

// The command groups; each adds its subcommands to app.
void AddInfoCommands(CLI::App& app, Context& ctx, int& status);
void AddNameCommands(CLI::App& app, Context& ctx, int& status);
void AddSaveCommands(CLI::App& app, Context& ctx, int& status);
void AddVersionCommands(CLI::App& app, Context& ctx, int& status);
void AddArchiveCommands(CLI::App& app, Context& ctx, int& status);
void AddArchiveListing(CLI::App& app, Context& ctx, int& status);

}  // namespace corvatel::cli
