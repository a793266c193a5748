#include "win32/program.h"

#include <windows.h>

#include "core/io/paths.h"
#include "win32/text.h"

namespace corvatel::win32 {

bool StartProgram(const std::string& file) {
    const std::wstring program = FromUtf8(file);
    const std::wstring folder = FromUtf8(paths::FolderPart(file));
    // The program's own name, quoted, is its command line.
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return false;
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

}  // namespace corvatel::win32
