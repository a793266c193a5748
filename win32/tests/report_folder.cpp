// A program for Run EXE to start: writes the folder it was started in to
// started.txt there (UTF-8), then stays until stop.txt appears beside it (or
// 20 s have passed), so that the starter is seen not to wait for it; it
// removes stop.txt as it goes.
#include <windows.h>

#include <string>

#include "core/io/wide.h"

int main() {
    std::wstring folder(32768, L'\0');
    folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    const std::string text = corvatel::wide::ToUtf8(folder);
    HANDLE out = ::CreateFileW(L"started.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(out);
    for (int i = 0; i < 400; ++i) {
        if (::DeleteFileW(L"stop.txt")) return 0;
        ::Sleep(50);
    }
    return 2;
}
