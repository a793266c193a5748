// A file held by another process: open as a running game holds its program
// (reading shared, writing and deleting not), under the write lock of this
// program's file layer, as a second corvatel writing it holds it, or in the
// middle of a replacement that has written part of the new file.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <string>

namespace corvatel::test {

class HeldOpen {
public:
    enum class How { Open, WriteLock, Replacing };
    // Starts the holder on path and waits until it holds the file.
    explicit HeldOpen(const std::string& path, How how = How::Open);
    ~HeldOpen();  // lets the file go and waits for the holder to end
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // True once the holder holds the file; false when it could not.
    bool holding() const { return holding_; }
    // Ends the holder at once, as the system ends a killed program, and
    // waits until it has ended.
    void kill();

private:
    PROCESS_INFORMATION process_{};
    HANDLE input_ = nullptr;  // the holder's stdin, our end
    bool holding_ = false;
};

}  // namespace corvatel::test

#endif
