// What the commands of the command-line tool share: starting a session as
// the main window would, reporting failures, and registering a command with
// the option parser. Private to the command files; main() and the tests see
// only cli/cli.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "core/edit/current_exe.h"
#include "core/format/archive_header.h"
#include "core/io/error.h"
#include "core/io/file_io.h"

namespace corvatel::cli {

// A step of a command: its value, or the exit status of a failure that has
// been printed already.
template <class T>
struct Step {
    std::optional<T> value;
    int status = kOk;

    static Step failed(int status) { return Step{std::nullopt, status}; }
    explicit operator bool() const { return value.has_value(); }
    T& operator*() { return *value; }
    T* operator->() { return &*value; }
};

// Whether a command only reads the version table or may create it.
enum class TableUse { Read, Create };

struct StartedSession {
    Session session;
    std::optional<Error> tableError;    // the version table could not be read
    std::vector<SkippedEntry> skipped;  // its entries that are not used
};
// Starts a session as the main window would, with the version table of
// --table or LocateVersionTable, and prints nothing. With tableError the
// session knows the built-in versions only. A table named by --table or
// CORVATEL_TABLE that does not exist is a tableError for a command that only
// reads it.
StartedSession OpenSession(Context& ctx, TableUse use = TableUse::Read);
// Ends a command that does not start a session (status 1, printed) when the
// version table named by --table or CORVATEL_TABLE does not exist, as one
// that starts a session to read it is ended.
void RequireNamedTable(Context& ctx);

// Checks a FILE or SOURCE argument of command: "-", which would be the
// standard input, is a malformed command line.
CLI::Validator InputFile(std::string command);
// Prints a warning on stderr for each entry of the version table that is
// not used, naming the entry and why.
void WarnSkipped(Context& ctx, const StartedSession& started);
// The same, an unreadable table and each skipped entry printed as a warning
// on stderr; the missing table a command only reads, and a table cut by
// another program while it was read, end it with status 1 (see
// StartSession's use in the commands).
Session StartSession(Context& ctx, TableUse use = TableUse::Read);

// Prints "corvatel: PATH: CAUSE" on stderr and returns kFailed. When writing,
// an access error and a full disk use the tool's own message texts.
int Fail(Context& ctx, const Error& error, bool writing = false);
// The cause that Fail prints for error, without the path (Latin-1).
std::string FailureText(const Error& error, bool writing = false);
int Fail(Context& ctx, const std::string& path, const std::string& message);

// The write lock on file for the rest of a command that changes it in place,
// taken before the file is read so that nothing read can change before it is
// written. Fails, printed, when another command holds it or the file cannot
// be opened.
Step<io::WriteLock> LockForWriting(Context& ctx, const std::string& file);

// The option of set that names a field, without its dashes: "mpq1", "mpq2",
// "mpq3", "install", "chk", "editor". JSON names the fields so too.
std::string_view FieldOptionName(Field field);

// Reports that stdout could not be written and returns kFailed.
int OutputFailed(Context& ctx);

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
