/*
 * Runs the helper process over two pipes: the constructor waits for the word "held" on the child's
 * output, and the destructor closes the child's input, which the child reads to its end before it
 * lets the file go. kill() terminates the child instead and leaves the handles to the destructor.
 */
#include "core/tests/held_open.h"

#include "core/io/wide.h"

namespace corvatel::test {

HeldOpen::HeldOpen(const std::string& path, How how) {
    // Both pipes are created inheritable and our ends then taken out of inheritance: a child
    // holding its own copy of input_ would never see its stdin end.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr, output = nullptr;
    if (!::CreatePipe(&childIn, &input_, &inherit, 0)) return;
    if (!::CreatePipe(&output, &childOut, &inherit, 0)) return;
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    const wchar_t* option = how == How::WriteLock   ? L"--lock "
                            : how == How::Replacing ? L"--replace "
                                                    : L"";
    std::wstring line = L"\"" CORVATEL_HOLD_OPEN L"\" " + std::wstring(option) + L"\"" +
                        wide::FromUtf8(path).value_or(L"") + L"\"";
    const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &si, &process_);
    ::CloseHandle(childIn);
    ::CloseHandle(childOut);
    if (started) {
        char word[5] = {};
        // Our copy of childOut is closed by now, so a child that exits early breaks the pipe and
        // the loop ends with fewer than four bytes.
        DWORD got = 0, n = 0;
        while (got < 4 && ::ReadFile(output, word + got, 4 - got, &n, nullptr) && n > 0) got += n;
        holding_ = std::string(word, got) == "held";
    }
    ::CloseHandle(output);
}

void HeldOpen::kill() {
    if (!process_.hProcess) return;
    ::TerminateProcess(process_.hProcess, 9);
    ::WaitForSingleObject(process_.hProcess, 10'000);
}

HeldOpen::~HeldOpen() {
    if (input_) ::CloseHandle(input_);
    if (process_.hProcess) {
        ::WaitForSingleObject(process_.hProcess, 10'000);
        ::CloseHandle(process_.hProcess);
        ::CloseHandle(process_.hThread);
    }
}

}  // namespace corvatel::test
