#include "core/tests/fixtures.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "core/file_io.h"

namespace corvatel::test {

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
    if (!WriteFile(dir_ / name, bytes)) ADD_FAILURE() << "cannot write " << path(name);
    return path(name);
}

std::string TempDir::read(std::string_view name) const { return ReadFile(dir_ / name); }

std::vector<std::string> TempDir::listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr,
                                     std::string_view actual, std::string_view expected) {
    const std::string difference = ByteDifference(actual, expected);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actualExpr << " and " << expectedExpr << ": " << difference;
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


}  // namespace corvatel::test

namespace corvatel {

void PrintTo(const CurrentExe& exe, std::ostream* os) {
    using ::testing::PrintToString;
    const FieldView& v = exe.view;
    *os << "{file " << PrintToString(exe.file) << ", VersionIndex " << exe.VersionIndex
        << ", ExeLength " << exe.ExeLength << ", HasArchive " << exe.HasArchive << ", laterFormat "
        << (exe.laterFormat ? "at " + std::to_string(exe.laterFormat->offset) : std::string("none"))
        << ", kind "
        << (exe.kind ? std::string(KindName(*exe.kind)) : std::string("none")) << ", builtin "
        << exe.builtin << ", FoundNames " << PrintToString(exe.FoundNames) << ", FoundOffsets "
        << PrintToString(exe.FoundOffsets) << ", stamp "
        << (exe.stamp ? "size " + std::to_string(exe.stamp->size) : std::string("none"))
        << ", caption " << PrintToString(v.versionCaption) << ", boxes";
    for (const FieldBox& b : v.boxes)
        *os << " [" << (b.visible ? "shown " : "hidden ") << PrintToString(b.label) << " "
            << PrintToString(b.text) << " at " << b.pos << " width " << b.width << "]";
    *os << ", editNames " << v.editNamesVisible << ", archive " << v.archiveVisible << ", run "
        << v.runEnabled << "}";
}

}  // namespace corvatel
