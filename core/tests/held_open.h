// A file held open by another process, as a running game holds its program:
// reading shared, writing and deleting not.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <string>

namespace corvatel::testing {

class HeldOpen {
public:
    // Starts the holder on path and waits until it has the file open.
    explicit HeldOpen(const std::string& path);
    ~HeldOpen();  // lets the file go and waits for the holder to end
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // True once the holder has the file open.
    bool holding() const { return holding_; }

private:
    PROCESS_INFORMATION process_{};
    HANDLE input_ = nullptr;  // the holder's stdin, our end
    bool holding_ = false;
};

}  // namespace corvatel::testing

#endif
