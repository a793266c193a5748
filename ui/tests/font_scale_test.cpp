// The windows at the user's font size: the described geometry holds at the
// described font, and a larger font scales every twip by the fonts' ratio,
// so that every caption still fits its control.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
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
using corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::WriteFile;

class FontScaleTest : public QObject {
    Q_OBJECT

    // Every label and button of layout shown in window has room for its
    // caption: its text's width within the control's.
    static void checkCaptionsFit(QWidget& window, const forms::WindowLayout& layout) {
        for (const forms::Control& c : layout.controls) {
            if (c.kind != forms::ControlKind::Label && c.kind != forms::ControlKind::Button)
                continue;
            auto* w = window.findChild<QWidget*>(QString::fromStdString(c.name));
            QVERIFY2(w, c.name.c_str());
            const QString caption = c.kind == forms::ControlKind::Label
                                        ? static_cast<QLabel*>(w)->text()
                                        : static_cast<QPushButton*>(w)->text().remove('&');
            if (caption.isEmpty()) continue;
            const QFontMetrics metrics(w->font());
            // A word-wrapped label may take lines; each word must fit.
            int needed = 0;
            for (const QString& word : c.wordWrap ? caption.split(' ') : QStringList{caption})
                needed = std::max(needed, metrics.horizontalAdvance(word));
            QVERIFY2(needed <= w->width(),
                     qPrintable(QString("%1: \"%2\" needs %3 of %4 pixels")
                                    .arg(QString::fromStdString(c.name), caption)
                                    .arg(needed)
                                    .arg(w->width())));
            QVERIFY2(metrics.height() <= w->height(), c.name.c_str());
        }
    }

private slots:
    void everyCaptionFitsAtTheUsersFont_data() {
        QTest::addColumn<double>("points");
        QTest::newRow("the described font") << 7.5;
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

        QTemporaryDir dir;
        const QString exe = dir.filePath("StarCraft.exe");
        WriteFile(exe, BuiltinGameExe(0));
        Session session;
        (void)Startup(session, PathToCore(dir.path()), PathToCore(exe));
        ScriptedQuestions questions;
        {
            EXEEdit window(session, questions);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.findChild<QWidget*>("Command1")->isVisible());
            checkCaptionsFit(window, forms::MainWindowLayout());
            // The whole window scales: at the described font, the described size.
            const QSize client = window.centralWidget()->size();
            QCOMPARE(client.width(), ScaledTwips(4920));
            QVERIFY(client.width() >= Twips(4920) * points / 7.5 - 1);

            Mpq names(session, questions, &window);
            names.show();
            checkCaptionsFit(names, forms::NameEditorLayout());
            AddVer addVer(session, questions, PathToCore(exe), &window);
            addVer.show();
            checkCaptionsFit(addVer, forms::AddVersionLayout());
        }
        QApplication::setFont(before);
        FitDefaultFont();
    }
};

QTEST_MAIN(FontScaleTest)
#include "font_scale_test.moc"
