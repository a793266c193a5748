// The session bus, connected on a thread of its own from the top of main
// while the toolkit starts. The window's accessibility connects to it when
// the first label gets its text, and waited there for the connection to be
// made (a thread started, the socket, the authentication and the bus's
// hello: 2.5 to 9 ms on a loaded machine; with no bus at all, libdbus's
// search for dbus-launch, 5 to 14 ms). The toolkit keeps one session bus
// connection for the whole program, shared by every thread, so
// accessibility finds it made. Where the toolkit has no D-Bus (Windows) it
// does nothing.
#pragma once

#include <memory>

class QThread;

namespace corvatel::ui {

class SessionBusWarmup {
public:
    // Before the QApplication: the calling thread is the toolkit's main
    // thread from here on.
    SessionBusWarmup();
    // Waits for the connection to be made or refused.
    ~SessionBusWarmup();
    SessionBusWarmup(const SessionBusWarmup&) = delete;
    SessionBusWarmup& operator=(const SessionBusWarmup&) = delete;

private:
    std::unique_ptr<QThread> thread_;
};

}  // namespace corvatel::ui
