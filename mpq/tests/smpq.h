// Real archives for tests, made and listed by StormLib's own tool smpq.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace corvatel::test {

struct Shell {
    int status = -1;
    std::string out;
};

// Runs a shell command line, stdout captured, stderr passed through.
Shell RunShell(const std::string& command);
// path in single quotes, for a shell command line.
std::string Quoted(const std::string& path);
// n bytes from a seeded generator: the same each run, not compressible.
std::string RandomBytes(std::size_t n, unsigned seed);

bool HaveSmpq();

// One line of "smpq -l": a file's size and name.
struct Listed {
    std::uint64_t size = 0;
    std::string name;
    bool operator==(const Listed&) const = default;
};
void PrintTo(const Listed& listed, std::ostream* os);

// smpq run in one folder, so the files inside the archives have plain names.
class Smpq {
public:
    explicit Smpq(std::filesystem::path dir) : dir_(std::move(dir)) {}
    Shell run(const std::string& args) const;
    // An archive of format version 1 (a header of 32 bytes) holding files,
    // made with "smpq -c -M 1" and options; returns its path.
    std::string make(const std::string& name, const std::vector<std::string>& files,
                     const std::string& options = "") const;
    // "smpq -l" of file, sorted by name; empty when smpq cannot open it.
    std::vector<Listed> list(const std::string& file) const;

    // An archive of format version 1 holding files and no listfile, made
    // with the library itself (smpq writes a listfile all the same); returns
    // its path, empty when it could not be made.
    std::string makeWithoutListfile(const std::string& name,
                                    const std::vector<std::string>& files) const;

private:
    std::filesystem::path dir_;
};

}  // namespace corvatel::test
