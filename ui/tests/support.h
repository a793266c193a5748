// What the window tests share beside the scripted questions: controls found
// by their object names, the controls of a window's layout one by one, whole
// files by the windows' paths, a byte comparison that names the first
// differing offset, and a watchdog for the tests that drive a modal window.
#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "core/edit/current_exe.h"
#include "core/tests/support/builders.h"
#include "core/tests/support/bytes.h"
#include "forms/controls.h"

class QWidget;

namespace corvatel::ui::test {

using corvatel::test::B;
using corvatel::test::ByteDifference;
using corvatel::test::Bytes;

// The child of parent of type T named name. A window without the control a
// test looks for cannot be tested further: the test program stops.
template <class T>
T* Child(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QLatin1String(name));
    if (!child) qFatal("no control %s", name);
    return child;
}

// A control of a window's layout and the widget the window made for it.
struct ShownControl {
    const forms::Control* control;
    QWidget* widget;
};

// Every control of layout with its widget in window, found by the control's
// name, in the layout's order. A window without one of them cannot be tested
// further: the test program stops, naming the control.
std::vector<ShownControl> ControlsOf(const QWidget& window, const forms::WindowLayout& layout);

// The whole file; empty when it cannot be read.
std::string ReadFile(const QString& path);
// Writes bytes as the whole file; the test program stops when it cannot.
void WriteFile(const QString& path, const std::string& bytes);

// Writes bytes as the file name in folder, and starts session as the program
// starts from folder with that file named; returns the file's path.
QString StartOn(Session& session, const QString& folder, const QString& name,
                const std::string& bytes);

// Guards a test that drives a modal window. Should the time allowed pass
// while the watchdog lives, the test fails and the modal windows are closed
// one by one, so that their event loops return and the test ends instead of
// hanging. Destroying the watchdog cancels it.
class ModalWatchdog {
public:
    // A failure names the file and line where the watchdog was made.
    explicit ModalWatchdog(std::chrono::milliseconds allowed = std::chrono::seconds(15),
                           const char* file = __builtin_FILE(), int line = __builtin_LINE());
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

    bool fired() const { return fired_; }

private:
    void fire();

    QTimer timer_;
    const char* file_;
    int line_;
    bool fired_ = false;
};

// True when an image-format plugin is loaded in this process (Linux: read
// from the process's own memory map).
inline bool ImagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("/imageformats/");
}

}  // namespace corvatel::ui::test

// Fails the test function with ByteDifference unless both hold the same bytes.
#define VERIFY_SAME_BYTES(actual, expected)                                                     \
    do {                                                                                        \
        const std::string difference_ = ::corvatel::test::ByteDifference((actual), (expected)); \
        QVERIFY2(difference_.empty(), difference_.c_str());                                     \
    } while (false)
