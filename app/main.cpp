// corvatel-edit: the main window on the file named on the command line.
#include <QApplication>

#include "core/edit/current_exe.h"
#include "core/format/table_location.h"
#include "ui/font_warmup.h"
#include "ui/guard.h"
#include "ui/icon.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/questions.h"
#include "ui/text.h"

int main(int argc, char** argv) {
    const corvatel::ui::FontWarmup fonts;  // while the toolkit connects to the display
    QApplication app(argc, argv);          // takes the toolkit's own options away first
    QApplication::setApplicationName(QStringLiteral("Corvatel Edit"));
    QApplication::setStyle(corvatel::ui::AppStyle());
    corvatel::ui::FitDefaultFont();

    // The file named on the command line, as the core takes paths.
#ifdef Q_OS_WIN
    const std::string argument =
        corvatel::ui::PathToCore(corvatel::ui::CommandLinePath(app.arguments()));
#else
    const std::string argument = corvatel::ui::CommandLineBytes(argc, argv);
#endif

    // A start stopped by an exception leaves the window with what was
    // loaded so far, and says so. The file named at start is opened once
    // the window is on the screen.
    const std::string appDir = corvatel::ui::PathToCore(QApplication::applicationDirPath());
    corvatel::Session session;
    corvatel::StartupReport report;
    std::optional<QString> stopped = corvatel::ui::Guard([&] {
        report = corvatel::Startup(session, appDir, "", corvatel::LocateVersionTable(appDir));
    });
    corvatel::ui::DialogQuestions questions;
    corvatel::ui::EXEEdit window(session, questions);
    questions.setWindow(&window);
    window.showAndOpen(argument, std::move(report), std::move(stopped));
    return app.exec();
}
