// corvatel-edit: the main window on the file named on the command line.
#include <QApplication>

#include "core/current_exe.h"
#include "core/table_location.h"
#include "ui/icon.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/questions.h"
#include "ui/text.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);  // takes the toolkit's own options away first
    QApplication::setApplicationName(QStringLiteral("Corvatel Edit"));
    QApplication::setWindowIcon(corvatel::ui::AppIcon());
    corvatel::ui::FitDefaultFont();

    const QString argument = corvatel::ui::CommandLinePath(app.arguments());

    const std::string appDir = corvatel::ui::PathToCore(QApplication::applicationDirPath());
    corvatel::Session session;
    const corvatel::StartupReport report = corvatel::Startup(
        session, appDir, corvatel::ui::PathToCore(argument), corvatel::LocateVersionTable(appDir));
    corvatel::ui::DialogQuestions questions;
    corvatel::ui::EXEEdit window(session, questions);
    window.show();
    window.reportStartup(report);
    return app.exec();
}
