/*
 * Starts another program with CreateProcessW and returns at once, turning a failure into an error
 * that carries the system's own message.
 */
#include "win32/program.h"

#include <windows.h>

#include "core/io/paths.h"
#include "win32/text.h"

namespace corvatel::win32 {
namespace {

// The system's words for code, on one line without its closing full stop.
std::string ReasonOf(DWORD code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast and the
    // LocalFree below. No arguments are passed, so inserts such as %1 must be left unexpanded.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = n ? ToUtf8(std::wstring_view(text, n)) : std::string();
    if (text) ::LocalFree(text);
    // "Access is denied." followed by a line break becomes "Access is denied".
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    // A code without a message still gives a reason, as 12345 gives "Windows error 12345".
    return reason.empty() ? "Windows error " + std::to_string(code) : reason;
}

}  // namespace

Status StartProgram(const std::string& file) {
    const std::wstring program = FromUtf8(file);
    const std::wstring folder = FromUtf8(paths::FolderPart(file));
    // The program's own name, quoted, is its command line.
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag wShowWindow is ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write to the command line, so it gets line's own buffer.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return Error::other(file, ReasonOf(::GetLastError()));
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return {};
}

}  // namespace corvatel::win32
