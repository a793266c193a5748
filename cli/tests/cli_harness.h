// Runs the command-line tool in-process with captured output and a scripted
// terminal, in a temporary folder that stands for the program's own.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cli/cli.h"
#include "core/tests/fixtures.h"

namespace corvatel::cli::test {

class ScriptedTerminal : public Terminal {
public:
    bool isInteractive = false;
    std::deque<std::string> answers;
    std::vector<std::string> questions;
    bool interactive() override { return isInteractive; }
    std::optional<std::string> ask(const std::string& question) override;
};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    // stdout parsed as JSON; a test that reads it includes <nlohmann/json.hpp>.
    nlohmann::json json() const;
};

// The installed tool, for tests that need a real process around it.
std::string ToolPath();

class CliTest : public corvatel::test::TempDir {
protected:
    void SetUp() override;
    // Runs "corvatel ARGS..." with the temporary folder's app/ as its own folder.
    Outcome run(std::vector<std::string> args);
    // The same with a standard output that refuses every byte, as a full
    // disk or a closed reader would; with throws, the stream also throws.
    Outcome runWithFailingOutput(std::vector<std::string> args, bool throws);
    std::string appDir() const { return path("app"); }
    ScriptedTerminal terminal;
    bool outIsTerminal = false;  // run() tells the tool that its stdout is a terminal
};

}  // namespace corvatel::cli::test
