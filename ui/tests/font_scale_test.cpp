// The windows at the user's font size: the described geometry holds at the
// described font, and a larger font scales every twip by the fonts' ratio,
// so that every caption still fits its control and no control runs into
// another. Run offscreen and, through ui/tests/under-xvfb.sh, on an X server
// with the desktop's font and at the scale factors of high-dpi screens.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include "forms/add_version_form.h"
#include "forms/controls.h"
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
using corvatel::test::BuiltinGameExe;
using corvatel::ui::test::ControlsOf;
using corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::ShownControl;
using corvatel::ui::test::StartOn;

namespace {

// A number from the environment; 0 when it is not set.
double EnvironmentNumber(const char* name) { return qEnvironmentVariable(name).toDouble(); }

// Where a control draws: a label its text, laid out in the label as the
// label lays it (its box may reach into a neighbour's), the others their
// whole box.
QRect Drawn(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label) return w->geometry();
    const QRect box = label->contentsRect();
    const int flags = static_cast<int>(label->alignment()) |
                      (label->wordWrap() ? static_cast<int>(Qt::TextWordWrap) : 0);
    const QRect text = label->fontMetrics().boundingRect(box, flags, label->text());
    return text.intersected(box).translated(label->pos());
}

QString Where(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class FontScaleTest : public QObject {
    Q_OBJECT

    // Every label and button of layout shown in window has room for its
    // caption: its text's width within the control's, a button's within the
    // part its frame leaves for it.
    static void checkCaptionsFit(QWidget& window, const forms::WindowLayout& layout) {
        for (const ShownControl& shown : ControlsOf(window, layout)) {
            const forms::Control& c = *shown.control;
            QWidget* w = shown.widget;
            if (c.kind != forms::ControlKind::Label && c.kind != forms::ControlKind::Button)
                continue;
            const QString caption = c.kind == forms::ControlKind::Label
                                        ? static_cast<QLabel*>(w)->text()
                                        : static_cast<QPushButton*>(w)->text().remove('&');
            if (caption.isEmpty()) continue;
            const QFontMetrics metrics(w->font());
            // A word-wrapped label may take lines; each word must fit.
            int needed = 0;
            for (const QString& word : c.wordWrap ? caption.split(' ') : QStringList{caption})
                needed = std::max(needed, metrics.horizontalAdvance(word));
            int room = w->width();
            if (c.kind == forms::ControlKind::Button) {
                QStyleOptionButton option;
                option.initFrom(w);
                room =
                    w->style()->subElementRect(QStyle::SE_PushButtonContents, &option, w).width();
            }
            QVERIFY2(needed <= room, qPrintable(QString("%1: \"%2\" needs %3 of %4 pixels")
                                                    .arg(QString::fromStdString(c.name), caption)
                                                    .arg(needed)
                                                    .arg(room)));
            QVERIFY2(metrics.height() <= w->height(), c.name.c_str());
        }
    }

    // Every control of layout that window shows lies within the window's
    // client area, and draws clear of every other one shown.
    static void checkNothingOverlaps(QWidget& window, const forms::WindowLayout& layout) {
        std::vector<ShownControl> shown;
        for (const ShownControl& c : ControlsOf(window, layout))
            if (c.widget->isVisible()) shown.push_back(c);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QWidget* w = shown[i].widget;
            const QString name = QString::fromStdString(shown[i].control->name);
            QVERIFY2(w->parentWidget()->rect().contains(Drawn(w)),
                     qPrintable(QString("%1 at %2 runs out of the window's %3")
                                    .arg(name, Where(Drawn(w)), Where(w->parentWidget()->rect()))));
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const QWidget* other = shown[j].widget;
                QVERIFY2(w->parentWidget() != other->parentWidget() ||
                             !Drawn(w).intersects(Drawn(other)),
                         qPrintable(QString("%1 at %2 runs into %3 at %4")
                                        .arg(name, Where(Drawn(w)),
                                             QString::fromStdString(shown[j].control->name),
                                             Where(Drawn(other)))));
            }
        }
    }

    // The three windows at the application's font of points, each checked
    // where it is drawn.
    static void checkTheThreeWindows(double points) {
        QTemporaryDir dir;
        Session session;
        const QString exe = StartOn(session, dir.path(), "StarCraft.exe", BuiltinGameExe(0));
        ScriptedQuestions questions;

        EXEEdit window(session, questions);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Where a scale factor is asked for, the window is drawn at it.
        if (const double factor = EnvironmentNumber("QT_SCALE_FACTOR"); factor > 0)
            QCOMPARE(window.devicePixelRatioF(), factor);
        QVERIFY(window.findChild<QWidget*>("Command1")->isVisible());
        checkCaptionsFit(window, forms::MainWindowLayout());
        checkNothingOverlaps(window, forms::MainWindowLayout());
        // The whole window scales: at the described font, the described size.
        const QSize client = window.centralWidget()->size();
        QCOMPARE(client.width(), ScaledTwips(4920));
        QVERIFY(client.width() >= Twips(4920) * points / kDescribedPoints - 1);

        Mpq names(session, questions, &window);
        names.show();
        QVERIFY(QTest::qWaitForWindowExposed(&names));
        checkCaptionsFit(names, forms::NameEditorLayout());
        checkNothingOverlaps(names, forms::NameEditorLayout());
        AddVer addVer(session, questions, PathToCore(exe), &window);
        addVer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&addVer));
        checkCaptionsFit(addVer, forms::AddVersionLayout());
        checkNothingOverlaps(addVer, forms::AddVersionLayout());
    }

private slots:
    void everyCaptionFitsAtTheUsersFont_data() {
        QTest::addColumn<double>("points");
        QTest::newRow("the described font") << kDescribedPoints;
        QTest::newRow("10 points") << 10.0;
        QTest::newRow("16 points") << 16.0;
    }
    void everyCaptionFitsAtTheUsersFont() {
        QFETCH(double, points);
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        FitDefaultFont();
        // The user's font is kept, however large.
        QCOMPARE(QApplication::font().pointSizeF(), points);
        checkTheThreeWindows(points);
        QApplication::setFont(before);
        FitDefaultFont();
    }

    // The font the platform gives, taken as the program takes it at its
    // start. On a desktop whose font under-xvfb.sh set (--desktop-font), it
    // is that font.
    void everyCaptionFitsAtTheDesktopFont() {
        FitDefaultFont();
        const double points = QApplication::font().pointSizeF();
        if (const double desktop = EnvironmentNumber("CORVATEL_DESKTOP_POINTS"); desktop > 0)
            QCOMPARE(points, desktop);
        checkTheThreeWindows(points);
    }
};

QTEST_MAIN(FontScaleTest)
#include "font_scale_test.moc"
