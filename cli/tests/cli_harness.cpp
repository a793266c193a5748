/*
 * Builds a command line and a Context over string streams, calls cli::Run in this process and
 * returns status and output as an Outcome. Both run methods go through RunWith and differ in the
 * stream given as stdout. Questions go to the ScriptedTerminal, which records them and answers
 * from its queue.
 */
#include "cli/tests/cli_harness.h"

#include <sstream>

#include <nlohmann/json.hpp>

namespace corvatel::cli::test {

// Records the question even when no answer is left, so a test can count questions at the end of
// input.
std::optional<std::string> ScriptedTerminal::ask(const std::string& question) {
    questions.push_back(question);
    if (answers.empty()) return std::nullopt;
    std::string a = answers.front();
    answers.pop_front();
    return a;
}

nlohmann::json Outcome::json() const {
    // Text that is not JSON gives a discarded value instead of an exception.
    return nlohmann::json::parse(out, nullptr, /*allow_exceptions=*/false);
}

void CliTest::SetUp() {
    corvatel::test::TempDir::SetUp();
    std::filesystem::create_directories(dir_ / "app");
}

namespace {

// Takes no byte: every write fails.
class RefusingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

Outcome RunWith(std::vector<std::string> args, std::ostream& out, const std::string& appDir,
                Terminal& terminal, bool outIsTerminal = false) {
    // Done before the pointers are collected, since inserting moves the strings.
    args.insert(args.begin(), "corvatel");
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream err;
    Context ctx{appDir, out, err, terminal, {}, false, outIsTerminal};
    Outcome o;
    o.status = cli::Run(static_cast<int>(argv.size()), argv.data(), ctx);
    o.err = err.str();
    return o;
}

}  // namespace

std::string ToolPath() { return CORVATEL_TOOL_PATH; }

Outcome CliTest::run(std::vector<std::string> args) {
    std::ostringstream out;
    Outcome o = RunWith(std::move(args), out, appDir(), terminal, outIsTerminal);
    o.out = out.str();
    return o;
}

Outcome CliTest::runWithFailingOutput(std::vector<std::string> args, bool throws) {
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    if (throws) out.exceptions(std::ios::badbit | std::ios::failbit);
    return RunWith(std::move(args), out, appDir(), terminal);
}

}  // namespace corvatel::cli::test
