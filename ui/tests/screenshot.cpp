// Draws the main window on a synthetic game file with an appended archive,
// the name editor with two names found, and the Add Exe Data dialog, and saves
// them as PNG files: corvatel_screenshot MAIN.png [NAMES.png ADDVER.png].
// Run by scripts/screenshot.sh.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>

#include "ui/add_version_dialog.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/name_editor.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvatel::ui::FitDefaultFont();
    // One picture or all three: two names make argc 3, which is refused.
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: corvatel_screenshot MAIN.png [NAMES.png ADDVER.png]\n";
        return 2;
    }
    QTemporaryDir dir;
    const std::string exe = corvatel::ui::PathToCore(dir.filePath(QStringLiteral("StarCraft.exe")));
    {
        // The file has to be on disk before Startup is given its path. The braces free the bytes
        // once they are written.
        const std::string bytes = corvatel::test::ExeBuilder(0)
                                      .put(1, corvatel::test::BuiltinGameExe(1))
                                      .archiveAt(1'000'448, 4096)
                                      .bytes();
        corvatel::ui::test::WriteFile(corvatel::ui::PathFromCore(exe), bytes);
    }
    corvatel::Session session;
    corvatel::Startup(session, corvatel::ui::PathToCore(dir.path()), exe);
    corvatel::ui::test::ScriptedQuestions questions;
    corvatel::ui::EXEEdit window(session, questions);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    // Exposed does not yet mean fully painted; the wait keeps the event loop running so that
    // pending layout and paint events are handled before the grab.
    QTest::qWait(200);
    auto save = [](QWidget& w, const char* out) {
        // No format is passed, so Qt picks it from the file name's suffix; a name without a known
        // one fails here and the program returns 1.
        if (w.grab().save(QString::fromLocal8Bit(out))) return true;
        std::cerr << "corvatel_screenshot: cannot write " << out << '\n';
        return false;
    };
    if (!save(window, argv[1])) return 1;
    if (argc == 2) return 0;

    corvatel::ui::Mpq names(session, questions, &window);
    for (const char* search : {"stardat.mpq", "broodat.mpq"}) {
        // The search text goes into the box before addCommand runs, once for each of the two
        // archives.
        names.addText()->setText(QString::fromLatin1(search));
        names.addCommand();
    }
    // The first row is made current before the window is shown, so the picture has a current
    // entry.
    names.list()->setCurrentRow(0);
    names.show();
    if (!QTest::qWaitForWindowExposed(&names)) return 1;
    QTest::qWait(200);
    if (!save(names, argv[2])) return 1;
    names.hide();

    corvatel::ui::AddVer addVer(session, questions, exe, &window);
    addVer.show();
    if (!QTest::qWaitForWindowExposed(&addVer)) return 1;
    QTest::qWait(200);
    return save(addVer, argv[3]) ? 0 : 1;
}
