/*
 * Finds the widgets of a window, reads and writes files by Qt paths, and closes modal windows left
 * open too long. The watchdog's timer repeats: its first tick fails the test, and each tick closes
 * the active modal window until none is left, when the timer stops.
 */
#include "ui/tests/support.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "ui/text.h"

namespace corvatel::ui::test {

// Each entry points into layout.controls, so the layout must outlive the result.
std::vector<ShownControl> ControlsOf(const QWidget& window, const forms::WindowLayout& layout) {
    std::vector<ShownControl> shown;
    for (const forms::Control& c : layout.controls)
        shown.push_back({&c, Child<QWidget>(window, c.name.c_str())});
    return shown;
}

std::string ReadFile(const QString& path) { return corvatel::test::ReadFile(PathToCore(path)); }

void WriteFile(const QString& path, const std::string& bytes) {
    if (!corvatel::test::WriteFile(PathToCore(path), bytes))
        qFatal("cannot write %s", qPrintable(path));
}

QString StartOn(Session& session, const QString& folder, const QString& name,
                const std::string& bytes) {
    const QString file = folder + QLatin1Char('/') + name;
    // Startup is given this path, so the file is written first.
    WriteFile(file, bytes);
    (void)Startup(session, PathToCore(folder), PathToCore(file));
    return file;
}

ModalWatchdog::ModalWatchdog(std::chrono::milliseconds allowed, const char* file, int line)
    : file_(file), line_(line) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    timer_.start(allowed);
}

void ModalWatchdog::fire() {
    if (!fired_) {
        fired_ = true;
        // qFail records the failure and returns, so the closing below still runs.
        QTest::qFail("a modal window was still open when the watchdog fired", file_, line_);
        // From now on one window a tick: closing one returns from its event
        // loop, which may have been started by a window below it.
        timer_.start(std::chrono::milliseconds(50));
    }
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    else
        timer_.stop();
}

}  // namespace corvatel::ui::test
