// Draws the main window on a synthetic game file with an appended archive and
// saves it as a PNG: corvatel_screenshot OUT.png. Run by scripts/screenshot.sh.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <iostream>

#include "core/tests/fixtures.h"
#include "ui/main_window.h"
#include "ui/tests/scripted_questions.h"
#include "ui/text.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: corvatel_screenshot OUT.png\n";
        return 2;
    }
    QTemporaryDir dir;
    const std::string exe = corvatel::ui::PathToCore(dir.filePath(QStringLiteral("StarCraft.exe")));
    {
        const std::string bytes = corvatel::testing::ExeBuilder(0)
                                      .put(1, corvatel::testing::BuiltinGameExe(1))
                                      .archiveAt(1'000'448, 4096)
                                      .bytes();
        std::ofstream out(exe, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    corvatel::Session session;
    corvatel::Startup(session, corvatel::ui::PathToCore(dir.path()), exe);
    corvatel::ui::testing::ScriptedQuestions questions;
    corvatel::ui::EXEEdit window(session, questions);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QTest::qWait(200);
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "corvatel_screenshot: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
