// corvatel-edit: the main window on the file named on the command line.
#include <cstdio>
#include <string_view>

#include <QApplication>

#include "core/edit/current_exe.h"
#include "core/edit/texts.h"
#include "core/format/table_location.h"
#include "ui/bus_warmup.h"
#include "ui/font_warmup.h"
#include "ui/guard.h"
#include "ui/icon.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/questions.h"
#include "ui/text.h"

#ifndef CORVATEL_VERSION
#define CORVATEL_VERSION "0"
#endif

namespace {

constexpr std::string_view kHelp =
    "Usage: corvatel-edit [FILE]\n"
    "Opens the Corvatel Edit window, on FILE when one is given: a game or editor\n"
    "executable. All arguments together are one path, so a FILE with spaces needs no\n"
    "quotes; the toolkit's own options (-platform, -style, ...) are taken away first.\n"
    "\n"
    "  -h, --help     Show this help\n"
    "  -V, --version  Show the version and the licence\n"
    "\n"
    "The command-line tool corvatel(1) does the same work from scripts.\n";

// --help or --version alone, answered before the toolkit starts, which
// would need a display; -1 for any other command line, a path.
int AnswerOption(int argc, char** argv) {
    if (argc != 2) return -1;
    const std::string_view option = argv[1];
    std::string_view text;
    if (option == "--help" || option == "-h") text = kHelp;
    if (option == "--version" || option == "-V") text = "corvatel-edit " CORVATEL_VERSION "\n";
    if (text.empty()) return -1;
    std::fprintf(stdout, "%.*s", static_cast<int>(text.size()), text.data());
    if (option == "--version" || option == "-V")
        std::fprintf(stdout, "%.*s\n", static_cast<int>(corvatel::kCopyrightText.size()),
                     corvatel::kCopyrightText.data());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = AnswerOption(argc, argv); answered >= 0) return answered;
    // Both while the toolkit connects to the display.
    const corvatel::ui::SessionBusWarmup bus;
    corvatel::ui::FontWarmup fonts;
    QApplication app(argc, argv);  // takes the toolkit's own options away first
    QApplication::setApplicationName(QStringLiteral("Corvatel Edit"));
    fonts.nameDefaultFamily();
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
