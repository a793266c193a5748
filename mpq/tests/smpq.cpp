/*
 * Builds and lists MPQ archives for tests by two routes: shell commands that run smpq, and direct
 * StormLib calls for an archive without a listfile. The smpq commands go through one method that
 * first changes into the test folder, so file arguments are relative to it. A failed smpq command
 * comes back as an empty path or an empty list.
 */
#include "mpq/tests/smpq.h"

#include <sys/wait.h>

#include <StormLib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

namespace corvatel::test {

Shell RunShell(const std::string& command) {
    Shell r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int raw = ::pclose(pipe);
    // pclose returns a wait status, not an exit code: an exit code of 1 typically arrives as 256
    // and has to be unpacked. A shell killed by a signal gives -1, the same as a pipe that never
    // opened.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

void PrintTo(const Listed& listed, std::ostream* os) {
    *os << listed.size << " \"" << listed.name << '"';
}

bool HaveSmpq() { return RunShell("command -v smpq >/dev/null 2>&1").status == 0; }

Shell Smpq::run(const std::string& args) const {
    return RunShell("cd " + Quoted(dir_.string()) + " && smpq " + args);
}

std::string Smpq::make(const std::string& name, const std::vector<std::string>& files,
                       const std::string& options) const {
    std::string args = "-c -q -M 1 " + options + " " + Quoted(name);
    for (const auto& f : files) args += " " + Quoted(f);
    if (run(args).status != 0) return {};
    return (dir_ / name).string();
}

std::string Smpq::makeWithoutListfile(const std::string& name,
                                      const std::vector<std::string>& files) const {
    const std::string path = (dir_ / name).string();
    // SFileCreateArchive2 refuses a path that already holds an archive, so one left by an earlier
    // call has to go first.
    std::filesystem::remove(path);
    HANDLE archive = nullptr;
    // No flags for the listfile and the attributes: neither is written.
    SFILE_CREATE_MPQ create{};
    create.cbSize = sizeof create;
    create.dwMpqVersion = MPQ_FORMAT_VERSION_1;
    create.dwSectorSize = 0x1000;
    create.dwMaxFileCount = 16;
    if (!SFileCreateArchive2(path.c_str(), &create, &archive)) return {};
    bool added = true;
    for (const auto& f : files)
        added = added &&
                SFileAddFileEx(archive, (dir_ / f).string().c_str(), f.c_str(), MPQ_FILE_COMPRESS,
                               MPQ_COMPRESSION_ZLIB, MPQ_COMPRESSION_NEXT_SAME);
    // Closing also writes the archive's tables, so its result counts. It runs even after a failed
    // add, to release the handle.
    const bool closed = SFileCloseArchive(archive);
    return added && closed ? path : std::string();
}

std::vector<Listed> Smpq::list(const std::string& file) const {
    Shell listed = run("-l -q " + Quoted(file) + " 2>/dev/null");
    std::vector<Listed> files;
    if (listed.status != 0) return files;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        // "        SIZE YYYY-MM-DD HH:MM NAME"
        std::istringstream fields(line);
        Listed l;
        std::string date, time;
        fields >> l.size >> date >> time;
        // Extraction stopped right after the time, so the rest of the line is the name with its
        // leading space. Reading it whole keeps names such as "my file.txt" in one piece.
        std::getline(fields, l.name);
        if (!l.name.empty() && l.name[0] == ' ') l.name.erase(0, 1);
        files.push_back(l);
    }
    std::sort(files.begin(), files.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return files;
}

}  // namespace corvatel::test
