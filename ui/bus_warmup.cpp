#include "ui/bus_warmup.h"

#include <QThread>

#ifdef CORVATEL_HAVE_QTDBUS
#include <QDBusConnection>
#endif

namespace corvatel::ui {

SessionBusWarmup::SessionBusWarmup() {
#ifdef CORVATEL_HAVE_QTDBUS
    // The QThread is made here, on the calling thread: the toolkit takes the
    // first thread that it meets as its main thread, and that must not be
    // the worker.
    thread_.reset(QThread::create([] {
        // Made from a thread that is not the main thread, the connection
        // delivers its messages at once: nothing waits for the event loop.
        // Refused (no bus), it is kept as refused, as the first caller on
        // the main thread would have kept it.
        QDBusConnection::sessionBus();
    }));
    thread_->start();
#endif
}

SessionBusWarmup::~SessionBusWarmup() {
    if (thread_) thread_->wait();
}

}  // namespace corvatel::ui
