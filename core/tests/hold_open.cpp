// Holds one file open as a running program holds its own: for reading, with
// others allowed to read only. Prints "held" once the file is open and lets
// it go when its stdin ends. Exit status 1 when the file cannot be opened.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc != 2) return 2;
    HANDLE h = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
    }
    ::CloseHandle(h);
    return 0;
}
