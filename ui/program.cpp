#include "ui/program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "core/io/file_io.h"
#include "core/io/paths.h"
#include "ui/text.h"

namespace corvatel::ui {
namespace {

// The working folder as the system's bytes; "/" when it cannot be read.
std::string WorkingFolder() {
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

bool IsWindowsProgram(const std::string& file) {
    char head[2] = {};
    auto f = io::File::open(file, io::Mode::Read);
    return f && f->readZeroFilled(0, head).ok() && head[0] == 'M' && head[1] == 'Z';
}

}  // namespace

std::string StartDetached(const std::vector<std::string>& arguments, const std::string& folder) {
    // Everything the new processes need is made before the fork: between a
    // fork and the exec only calls that are safe in a signal handler are
    // allowed, since other threads may hold locks.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The started program reports a failed chdir or exec by writing its
    // errno here; a successful exec closes the pipe with nothing written.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::strerror(error);
    }
    if (child == 0) {
        // A session of its own, and a second fork so that it is not this
        // program's child: it is not stopped with this program, and no
        // process is left to wait for.
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program == 0) {
            if (folder.empty() || ::chdir(folder.c_str()) == 0) ::execv(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (program < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (got == static_cast<ssize_t>(sizeof error)) return std::strerror(error);
    return {};
}

Status StartProgram(const std::string& file) {
    // Absolute, so that the working folder does not change what is started.
    const std::string program = paths::IsAbsolute(file) ? file : paths::Join(WorkingFolder(), file);
    const std::string_view folder = paths::FolderPart(file);
    std::vector<std::string> arguments{program};
    if (IsWindowsProgram(program)) {
        const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (!wine.isEmpty()) arguments.insert(arguments.begin(), PathToCore(wine));
    }
    const std::string reason =
        StartDetached(arguments,
                      folder.empty() ? std::string() : std::string(paths::FolderPart(program)));
    if (reason.empty()) return {};
    return Error::other(file, reason);
}

}  // namespace corvatel::ui
