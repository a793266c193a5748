#include "core/tests/fixtures.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "core/file_io.h"

namespace corvatel::testing {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

void TempDir::SetUp() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("corvatel-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    io::FaultInjector::reset();
}

void TempDir::TearDown() {
    io::FaultInjector::reset();
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::string TempDir::path(std::string_view name) const { return (dir_ / name).string(); }

std::string TempDir::write(std::string_view name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path(name);
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> TempDir::listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void TempDir::giveAway() const {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(dir_.c_str(), kUnprivileged, kUnprivileged), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
        ASSERT_EQ(::lchown(e.path().c_str(), kUnprivileged, kUnprivileged), 0) << e.path();
}

Child StartChild(const std::function<std::string()>& f, bool unprivileged, unsigned seconds) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
             ::setresuid(kUnprivileged, kUnprivileged, kUnprivileged) != 0))
            ::_exit(3);
        const std::string result = f();
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0) ::_exit(2);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

std::string FinishChild(const Child& child) {
    if (child.pid < 0) return "no child";
    std::string result;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(child.fd, buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(n));
    ::close(child.fd);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "timed out";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed (status " + std::to_string(status) + ")";
    return result;
}

std::string InChild(const std::function<std::string()>& f, bool unprivileged, unsigned seconds) {
    return FinishChild(StartChild(f, unprivileged, seconds));
}

ExeBuilder& ExeBuilder::put(FilePos pos, std::string_view bytes) {
    const auto at = static_cast<std::size_t>(pos - 1);
    if (bytes_.size() < at + bytes.size()) bytes_.resize(at + bytes.size(), '\x90');
    bytes_.replace(at, bytes.size(), bytes);
    return *this;
}

ExeBuilder& ExeBuilder::field(FilePos pos, int width, std::string_view text) {
    std::string bytes(text);
    bytes.resize(static_cast<std::size_t>(width), '\0');
    return put(pos, bytes);
}

ExeBuilder& ExeBuilder::archiveAt(std::size_t offset, std::size_t bodyLength) {
    bytes_.resize(offset, '\x90');
    bytes_.append("MPQ\x1A\x20\0\0\0", 8);
    // The header's declared size, as far as the body reaches: the whole archive.
    const std::size_t size = 8 + bodyLength;
    for (std::size_t i = 0; i < bodyLength; ++i)
        bytes_.push_back(static_cast<char>(i < 4 ? (size >> (8 * i)) & 0xFF : i * 7 + 3));
    return *this;
}

namespace {
std::string textOr(const std::vector<std::string>& texts, std::size_t i, std::string fallback) {
    return i < texts.size() ? texts[i] : fallback;
}
}  // namespace

std::string BuiltinGameExe(int column, const std::vector<std::string>& texts) {
    const auto p = InitBuiltinPositions();
    const auto c = static_cast<std::size_t>(column);
    ExeBuilder exe(1'000'000);
    exe.put(p.StarcraftIdPos[c], "Starcraft")
        .field(p.StarcraftMpq1Pos[c], 16, textOr(texts, 0, "\\patch_rt.mpq"))
        .field(p.StarcraftMpq2Pos[c], 16, textOr(texts, 1, "\\Broodat.mpq"))
        .field(p.StarcraftMpq3Pos[c], 16, textOr(texts, 2, "\\Stardat.mpq"))
        .field(p.StarcraftInstallPos[c], 16, textOr(texts, 3, "\\Install.exe"))
        .field(p.StarcraftEditorPos[c], 16, textOr(texts, 4, "StarEdit.exe"));
    return exe.bytes();
}

std::string BuiltinEditorExe(int column, const std::vector<std::string>& texts) {
    const auto p = InitBuiltinPositions();
    const auto c = static_cast<std::size_t>(column);
    ExeBuilder exe(500'000);
    exe.put(p.StarEditIdPos[c], "StarEdit")
        .field(p.StarEditMpq1Pos[c], 16, textOr(texts, 0, "\\patch_rt.mpq"))
        .field(p.StarEditMpq2Pos[c], 16, textOr(texts, 1, "\\Broodat.mpq"))
        .field(p.StarEditMpq3Pos[c], 16, textOr(texts, 2, "\\Stardat.mpq"))
        .field(p.StarEditChkPos[c], 24, textOr(texts, 3, "staredit\\scenario.chk"));
    return exe.bytes();
}

std::vector<std::string> Entry(std::string label, std::vector<std::string> positions) {
    std::vector<std::string> e{std::move(label)};
    for (auto& p : positions) e.push_back(std::move(p));
    e.resize(kEntrySlots, std::string(1, '\0'));
    return e;
}

std::vector<std::string> Strings(const StringTable& table) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < table.size(); ++i) list.emplace_back(table[i]);
    return list;
}

std::string TableBytes(const std::vector<std::string>& strings) {
    const std::size_t n = strings.size();
    std::string head, body;
    head.push_back(static_cast<char>(n & 0xFF));
    head.push_back(static_cast<char>(n >> 8));
    std::size_t offset = 2 + 2 * n;
    for (const auto& s : strings) {
        head.push_back(static_cast<char>(offset & 0xFF));
        head.push_back(static_cast<char>(offset >> 8));
        offset += s.size();
        body += s;
    }
    return head + body;
}

}  // namespace corvatel::testing
