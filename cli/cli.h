// The corvatel command-line tool: the same work as the main window, for
// scripts. Run() is the whole program; main() only supplies its surroundings.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace corvatel::cli {

// The terminal a command may ask on (Remove asks before cutting).
class Terminal {
public:
    virtual ~Terminal() = default;
    // False when there is nobody to ask (stdin is not a terminal).
    virtual bool interactive() = 0;
    // Prints question and reads one line of answer; none at end of input.
    virtual std::optional<std::string> ask(const std::string& question) = 0;
    // True when the standard output is a terminal, where bytes would be
    // shown as text.
    virtual bool outputIsTerminal() { return false; }
    // Makes the standard output pass every byte on as it is, before a
    // command writes bytes there (Windows would turn each 0A into 0D 0A).
    virtual void binaryOutput() {}
};

struct Context {
    std::string appDir;  // the program's own folder
    std::ostream& out;
    std::ostream& err;
    Terminal& terminal;

    // Common options.
    std::string tablePath;  // empty: ExeData.tbl beside the program
    bool json = false;
    // out is a terminal: the text output shows the control bytes of files and
    // tables escaped, so that none of them acts on the terminal.
    bool outIsTerminal = false;
    bool quiet = false;  // no line on success (the JSON document stays)
};

// The exit statuses: success, a failed command, a malformed command line.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

int Run(int argc, const char* const* argv, Context& ctx);

}  // namespace corvatel::cli
