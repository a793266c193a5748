/*
 * Supplies what the tests share: temporary folders with helpers to fill and inspect them, large
 * zeroed memory, child processes and readable failure output. TempDir creates a fresh folder and
 * resets FaultInjector before a test, and resets and removes them again after it. Its helpers use
 * the standard streams instead of the io layer, so preparing a file neither uses up a planned
 * failure nor changes a call count. A child sends its result through a pipe, and StartChild must
 * be followed by FinishChild, which closes the pipe and collects the process.
 */
#include "core/tests/fixtures.h"

#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "core/io/file_io.h"
#include "core/io/file_io_internal.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace corvatel::test {

std::filesystem::path FsPath(std::string_view utf8) {
    // Going through u8string makes the library read the bytes as UTF-8 whatever the system's
    // narrow encoding is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

#ifdef _WIN32
std::string MissingFileReason() { return io::detail::SystemError(ERROR_FILE_NOT_FOUND, "").reason; }
std::string MissingFolderReason() {
    return io::detail::SystemError(ERROR_PATH_NOT_FOUND, "").reason;
}
#else
// POSIX gives ENOENT for a missing file and a missing folder alike, while Windows has a code for
// each.
std::string MissingFileReason() { return std::strerror(ENOENT); }
std::string MissingFolderReason() { return std::strerror(ENOENT); }
#endif

ZeroPages::ZeroPages(std::size_t size) : size_(size) {
#ifdef _WIN32
    data_ =
        static_cast<char*>(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
    // MAP_NORESERVE sets no swap space aside, and a page takes memory only once it is written, so
    // size may be far larger than what a test uses.
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // MAP_FAILED is not null; it is turned into null because the destructor tests for that.
    data_ = map == MAP_FAILED ? nullptr : static_cast<char*>(map);
#endif
}

ZeroPages::~ZeroPages() {
    if (!data_) return;
#ifdef _WIN32
    ::VirtualFree(data_, 0, MEM_RELEASE);
#else
    ::munmap(data_, size_);
#endif
}

bool MayWriteAnywhere() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

void TempDir::SetUp() {
    std::random_device rd;
    // Two random numbers keep test programs running at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("corvatel-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    io::FaultInjector::reset();
}

void TempDir::TearDown() {
    io::FaultInjector::reset();
    std::error_code ec;
    // A test may have taken away its own access to the folder, and remove_all could then not empty
    // it. Only the top folder is opened up again. Errors go to ec, so a failed cleanup does not
    // throw.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::string TempDir::path(std::string_view name) const {
    // make_preferred turns "ro/t.tbl" into the system's own separators, so the text can be
    // compared with a path in an error.
    return Utf8((dir_ / FsPath(name)).make_preferred());
}

std::string TempDir::write(std::string_view name, const std::string& bytes) const {
    std::ofstream out(dir_ / FsPath(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path(name);
}

std::string TempDir::sparse(std::string_view name, std::uint64_t length,
                            const std::vector<std::pair<std::uint64_t, std::string>>& parts) const {
    const std::filesystem::path file = dir_ / FsPath(name);
    { std::ofstream create(file, std::ios::binary | std::ios::trunc); }
#ifdef _WIN32
    // NTFS gives a file its room unless it is marked sparse first.
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    // If marking fails, the file still gets its length and merely takes up the room. The handle
    // shares nothing and must be closed before the file is opened again below.
    if (h != INVALID_HANDLE_VALUE) {
        DWORD bytes = 0;
        (void)::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &bytes, nullptr);
        ::CloseHandle(h);
    }
#endif
    // Sets the length without writing data; whatever the parts do not cover reads as zeros.
    std::filesystem::resize_file(file, length);
    // in together with out keeps the contents; out alone would cut the file back to nothing.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [offset, bytes] : parts) {
        out.seekp(static_cast<std::streamoff>(offset));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_TRUE(out.good()) << "cannot write " << name;
    return path(name);
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream in(dir_ / FsPath(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> TempDir::listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        names.push_back(Utf8(e.path().filename()));
    // The directory iterator promises no order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
void TempDir::giveAway() const {
    // Only root can hand files over, and only then does StartChild change the user. The top folder
    // needs its own chown because the iterator does not yield it; lchown changes a link itself,
    // not its target.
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
        // The groups go first and the user last: once the user is no longer root, the groups can
        // no longer be changed. Exit code 3 marks a failure here, 2 a failed write to the pipe.
        // The child leaves by _exit so that it does not run the exit handlers or flush the buffers
        // copied from the parent.
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 ||
             ::setresgid(kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
             ::setresuid(kUnprivileged, kUnprivileged, kUnprivileged) != 0))
            ::_exit(3);
        const std::string result = f();
        std::size_t done = 0;
        // A write to a pipe may take fewer bytes than offered.
        while (done < result.size()) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0) ::_exit(2);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now, otherwise FinishChild would never see the end of
    // the data.
    return {pid, fds[0]};
}

std::string FinishChild(const Child& child) {
    if (child.pid < 0) return "no child";
    std::string result;
    char buf[4096];
    ssize_t n;
    // The pipe is emptied before the wait: a child whose result exceeds the pipe's buffer would
    // block in write while the parent waited for it to exit.
    while ((n = ::read(child.fd, buf, sizeof buf)) > 0)
        result.append(buf, static_cast<std::size_t>(n));
    ::close(child.fd);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "timed out";
    // A failure is returned as text in place of the result, so a comparison in the test shows it.
    // The status is the raw wait value: exit code 3 appears as 768 on Linux.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed (status " + std::to_string(status) + ")";
    return result;
}

std::string InChild(const std::function<std::string()>& f, bool unprivileged, unsigned seconds) {
    return FinishChild(StartChild(f, unprivileged, seconds));
}
#endif

::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr,
                                     std::string_view actual, std::string_view expected) {
    // The parameters are those EXPECT_PRED_FORMAT2 passes, which is how the message can name both
    // expressions.
    const std::string difference = ByteDifference(actual, expected);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actualExpr << " and " << expectedExpr << ": " << difference;
}

}  // namespace corvatel::test

namespace corvatel {

// googletest looks PrintTo up in the namespace of the printed type, so it stands outside
// corvatel::test. Of laterFormat only the offset is printed and of stamp only the size; a
// difference elsewhere in them does not show.
void PrintTo(const CurrentExe& exe, std::ostream* os) {
    using ::testing::PrintToString;
    const FieldView& v = exe.view;
    *os << "{file " << PrintToString(exe.file) << ", VersionIndex " << exe.VersionIndex
        << ", ExeLength " << exe.ExeLength << ", HasArchive " << exe.HasArchive << ", laterFormat "
        << (exe.laterFormat ? "at " + std::to_string(exe.laterFormat->offset) : std::string("none"))
        << ", kind " << (exe.kind ? std::string(KindName(*exe.kind)) : std::string("none"))
        << ", builtin " << exe.builtin << ", FoundNames " << PrintToString(exe.FoundNames)
        << ", FoundOffsets " << PrintToString(exe.FoundOffsets) << ", stamp "
        << (exe.stamp ? "size " + std::to_string(exe.stamp->size) : std::string("none"))
        << ", caption " << PrintToString(v.versionCaption) << ", boxes";
    for (const FieldBox& b : v.boxes)
        *os << " [" << (b.visible ? "shown " : "hidden ") << PrintToString(b.label) << " "
            << PrintToString(b.text) << " at " << b.pos << " width " << b.width << "]";
    *os << ", editNames " << v.editNamesVisible << ", archive " << v.archiveVisible << ", run "
        << v.runEnabled << "}";
}

}  // namespace corvatel
