/*
 * Sets up the console, the arguments, the terminal and the context, hands them to Run and returns
 * its status, or 1 when an exception gets this far.
 */
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/platform.h"

namespace {

class StdTerminal : public corvatel::cli::Terminal {
public:
    bool interactive() override { return corvatel::cli::StdinIsTerminal(); }
    std::optional<std::string> ask(const std::string& question) override {
        // The question goes to stderr, so that redirected stdout holds only the command's output.
        std::cerr << question << std::flush;
        std::string line;
        // End of input gives nullopt, which the caller can tell from an empty line, returned as an
        // empty string.
        if (!std::getline(std::cin, line)) return std::nullopt;
        return line;
    }
    bool outputIsTerminal() override { return corvatel::cli::StdoutIsTerminal(); }
    void binaryOutput() override { corvatel::cli::BinaryStdout(); }
};

}  // namespace

int main(int argc, char** argv) {
    // Run() turns every exception of a command into a message; this catches
    // what setting up its surroundings might throw.
    try {
        // Declared first so that it is destroyed last; when an exception leaves the block, the
        // streams have their own buffers back before a handler prints.
        const corvatel::cli::ConsoleText console;
        const std::vector<std::string> args = corvatel::cli::Arguments(argc, argv);
        std::vector<const char*> words;
        words.reserve(args.size());
        // The pointers lead into the strings of args, which must stay unchanged until Run returns.
        for (const auto& a : args) words.push_back(a.c_str());
        StdTerminal terminal;
        corvatel::cli::Context ctx{corvatel::cli::ProgramFolder(argv[0]),
                                   std::cout,
                                   std::cerr,
                                   terminal,
                                   {},
                                   false,
                                   corvatel::cli::StdoutIsTerminal()};
        return corvatel::cli::Run(static_cast<int>(words.size()), words.data(), ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvatel: %s\n", e.what());
    } catch (...) {
        std::fputs("corvatel: an unexpected error ended the command\n", stderr);
    }
    return 1;
}
