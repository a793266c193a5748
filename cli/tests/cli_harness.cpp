#include "cli/tests/cli_harness.h"

#include <sstream>

namespace corvatel::cli::test {

std::optional<std::string> ScriptedTerminal::ask(const std::string& question) {
    questions.push_back(question);
    if (answers.empty()) return std::nullopt;
    std::string a = answers.front();
    answers.pop_front();
    return a;
}

nlohmann::json Outcome::json() const {
    return nlohmann::json::parse(out, nullptr, /*allow_exceptions=*/false);
}

void CliTest::SetUp() {
    corvatel::test::TempDir::SetUp();
    std::filesystem::create_directories(dir_ / "app");
}

Outcome CliTest::run(std::vector<std::string> args) {
    args.insert(args.begin(), "corvatel");
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    Context ctx{appDir(), out, err, terminal, {}, false};
    Outcome o;
    o.status = cli::Run(static_cast<int>(argv.size()), argv.data(), ctx);
    o.out = out.str();
    o.err = err.str();
    return o;
}

}  // namespace corvatel::cli::test
