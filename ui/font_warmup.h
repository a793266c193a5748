// The system's font configuration, loaded on a thread of its own while the
// toolkit connects to the display. The window's first layout measures its
// captions, and that waits for the configuration (some 60 files parsed, about
// 9 ms); started at the top of main, it is loaded by the time the toolkit
// asks for it, and the toolkit finds it there. Where the toolkit draws
// without fontconfig (Windows) it does nothing.
#pragma once

#include <QString>
#include <thread>

namespace corvatel::ui {

class FontWarmup {
public:
    FontWarmup();
    // Waits for the loading: the program never ends while it runs.
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Once the application is made: when its font has the toolkit's own
    // default family, a name that no font carries, gives it the family that
    // fontconfig chooses for that name, the font the toolkit would draw with
    // anyway. The toolkit then finds the font at once; given the generic
    // name, it first sorts every font on the system as fallbacks (a fifth of
    // the window's first text). Waits for the loading.
    void nameDefaultFamily();

private:
    std::thread thread_;
    QString chosenFamily_;  // fontconfig's choice for the default; set by the thread
};

}  // namespace corvatel::ui
