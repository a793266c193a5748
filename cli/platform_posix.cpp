/*
 * Answers the platform questions through POSIX calls and leaves the output streams as they are.
 */
#include <unistd.h>

#include <filesystem>

#include "cli/platform.h"

namespace corvatel::cli {

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string ProgramFolder(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    return self.parent_path().string();
}

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

void BinaryStdout() {}

// Empty but defined, because unique_ptr needs the complete type where the destructor is compiled;
// streams_ stays null here.
struct ConsoleText::Streams {};
ConsoleText::ConsoleText() = default;
ConsoleText::~ConsoleText() = default;

}  // namespace corvatel::cli
