// Holds one file as another program would, until its stdin ends, and prints
// "held" once it does. "hold_open FILE" holds it open as a running program
// holds its own: for reading, with others allowed to read only.
// "hold_open --lock FILE" holds the write lock of this program's file layer,
// as a second corvatel writing the file would. "hold_open --replace FILE"
// begins a replacement of it and writes part of the new file, as a corvatel
// killed in the middle of a save would have. Exit status 1 when the file
// cannot be held.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/io/file_io.h"
#include "core/io/wide.h"

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) return 2;
    const bool lock = argc == 3 && std::wstring(argv[1]) == L"--lock";
    const bool replace = argc == 3 && std::wstring(argv[1]) == L"--replace";
    if (argc != 2 && !lock && !replace) return 2;
    HANDLE h = INVALID_HANDLE_VALUE;
    std::optional<corvatel::io::WriteLock> held;
    std::optional<corvatel::io::Replacement> replacing;
    if (replace) {
        auto begun = corvatel::io::Replacement::begin(corvatel::wide::ToUtf8(argv[2]));
        if (!begun || !begun->file().writeAt(0, std::string("MZ half written")).ok()) return 1;
        replacing = std::move(*begun);
    } else if (lock) {
        auto acquired = corvatel::io::WriteLock::acquire(corvatel::wide::ToUtf8(argv[2]));
        if (!acquired) return 1;
        held = std::move(*acquired);
    } else {
        h = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    for (int c; (c = std::fgetc(stdin)) != EOF;) {}
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    return 0;
}
