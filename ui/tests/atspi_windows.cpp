// Shows the three windows, with an editor's file open, for a screen reader's
// client in another process to read (ui/tests/atspi_names_test.py). Once
// they are shown it writes one line of JSON a window to standard output: the
// window's title and, for each of its text boxes, lists, drop-down lists and
// buttons that is shown, its name in the layout, its kind, its place on the
// screen and the name the window gives it for a screen reader; then the line
// "ready". It keeps its event loop running, answering the reader, until its
// standard input closes, or for a minute at most.
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "forms/add_version_form.h"
#include "forms/main_form.h"
#include "forms/name_editor_form.h"
#include "ui/add_version_dialog.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/name_editor.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;

namespace {

const char* KindName(forms::ControlKind kind) {
    switch (kind) {
        case forms::ControlKind::TextBox: return "text box";
        case forms::ControlKind::ListBox: return "list";
        case forms::ControlKind::DropDownList: return "drop-down list";
        case forms::ControlKind::Button: return "button";
        case forms::ControlKind::Label: break;
    }
    return nullptr;
}

void Describe(const QWidget& window, const forms::WindowLayout& layout) {
    QJsonArray controls;
    for (const ui::test::ShownControl& c : ui::test::ControlsOf(window, layout)) {
        const char* kind = KindName(c.control->kind);
        if (!kind || !c.widget->isVisible()) continue;
        const QPoint at = c.widget->mapToGlobal(QPoint(0, 0));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.widget);
        controls.append(QJsonObject{
            {"name", QString::fromStdString(c.control->name)},
            {"kind", kind},
            {"rect", QJsonArray{at.x(), at.y(), c.widget->width(), c.widget->height()}},
            {"accessible", a ? a->text(QAccessible::Name) : QString()},
        });
    }
    const QJsonObject line{{"title", window.windowTitle()}, {"controls", controls}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FitDefaultFont();
    QTemporaryDir dir;
    Session session;
    const QString exe =
        ui::test::StartOn(session, dir.path(), "StarEdit.exe", corvatel::test::BuiltinEditorExe(0));
    ui::test::ScriptedQuestions questions;

    EXEEdit window(session, questions);
    Mpq names(session, questions, &window);
    AddVer addVer(session, questions, PathToCore(exe), &window);
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&names),
                       static_cast<QWidget*>(&addVer)}) {
        w->show();
        if (!QTest::qWaitForWindowExposed(w)) qFatal("a window was never shown");
    }
    Describe(window, forms::MainWindowLayout());
    Describe(names, forms::NameEditorLayout());
    Describe(addVer, forms::AddVersionLayout());
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QApplication::quit();
        }
    });
    QTimer::singleShot(std::chrono::minutes(1), &app, &QApplication::quit);
    return QApplication::exec();
}
