// The system's font configuration, loaded on a thread of its own while the
// toolkit connects to the display. The window's first layout measures its
// captions, and that waits for the configuration (some 60 files parsed, about
// 9 ms); started at the top of main, it is loaded by the time the toolkit
// asks for it, and the toolkit finds it there. Where the toolkit draws
// without fontconfig (Windows) it does nothing.
#pragma once

#include <thread>

namespace corvatel::ui {

class FontWarmup {
public:
    FontWarmup();
    // Waits for the loading: the program never ends while it runs.
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

private:
    std::thread thread_;
};

}  // namespace corvatel::ui
