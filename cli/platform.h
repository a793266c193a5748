// What the command-line tool takes from the system it runs on: its
// arguments, its own folder, whether someone can answer on stdin, and how
// text reaches a console.
#pragma once

#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace corvatel::cli {

// The arguments in UTF-8, the program's name first. On Windows they come from
// the wide command line: argv holds them in the code page, where a name
// beyond it is lost. There "/?" is "--help".
std::vector<std::string> Arguments(int argc, char** argv);

// The folder of the running program itself.
std::string ProgramFolder(const char* argv0);

// True when stdin is a terminal, someone there to answer.
bool StdinIsTerminal();
// True when stdout is a terminal (a console on Windows).
bool StdoutIsTerminal();
// Puts stdout, flushed first, in binary mode: no byte is changed on its way
// out (on Windows, text mode writes 0D 0A for each 0A). Elsewhere it changes
// nothing.
void BinaryStdout();

// While one lives, std::cout and std::cerr show the program's UTF-8 text on a
// console as the console's own characters (Windows); output to files and
// pipes stays UTF-8 bytes. Elsewhere it changes nothing.
class ConsoleText {
public:
    ConsoleText();
    ~ConsoleText();
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};

#ifdef _WIN32
// The words of a Windows command line, as the C runtime splits them, in UTF-8.
std::vector<std::string> SplitCommandLine(const wchar_t* line);

// A stream buffer that hands UTF-8 text on as UTF-16 at every flush. A
// character cut by a flush waits for its remaining bytes; invalid bytes show
// as U+FFFD.
class Utf16Writer : public std::streambuf {
public:
    using Sink = std::function<void(std::wstring_view)>;
    explicit Utf16Writer(Sink sink) : sink_(std::move(sink)) {}
    ~Utf16Writer() override { sync(); }

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    Sink sink_;
    std::string pending_;
};
#endif

}  // namespace corvatel::cli
