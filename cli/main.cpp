#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"

namespace {

class StdTerminal : public corvatel::cli::Terminal {
public:
    bool interactive() override { return ::isatty(STDIN_FILENO) == 1; }
    std::optional<std::string> ask(const std::string& question) override {
        std::cerr << question << std::flush;
        std::string line;
        if (!std::getline(std::cin, line)) return std::nullopt;
        return line;
    }
};

std::string ProgramFolder(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    return self.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    // Run() turns every exception of a command into a message; this catches
    // what setting up its surroundings might throw.
    try {
        StdTerminal terminal;
        corvatel::cli::Context ctx{ProgramFolder(argv[0]), std::cout, std::cerr, terminal, {}, false};
        return corvatel::cli::Run(argc, argv, ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvatel: %s\n", e.what());
    } catch (...) {
        std::fputs("corvatel: an unexpected error ended the command\n", stderr);
    }
    return 1;
}
