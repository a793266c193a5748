/*
 * Checks the application style: it loads no image plugin for a menu bar, draws the overflow
 * arrows, and leaves the main window pixel for pixel as the platform's style draws it. Qt Test
 * runs the slots in the order they are declared, and the plugin check depends on that, since a
 * plugin loaded by an earlier test could still be in the process.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

#include "core/edit/current_exe.h"
#include "ui/icon.h"
#include "ui/main_window.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"

using namespace corvatel::ui;
using corvatel::ui::test::ImagePluginLoaded;

namespace {

// True when some pixel of the image is not fully transparent.
bool Drawn(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

}  // namespace

class StyleTest : public QObject {
    Q_OBJECT
private slots:
    // First, while nothing else in this process has read an image file.
    void aMenuBarLoadsNoImagePlugin() {
        QVERIFY(!ImagePluginLoaded());
        QApplication::setStyle(AppStyle());
        QMenuBar bar;
        bar.addMenu(QStringLiteral("&File"));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(!ImagePluginLoaded());
    }

    void theOverflowArrowsAreDrawn() {
        // This style is never handed to the application, so the test has to delete it itself.
        std::unique_ptr<QStyle> style(AppStyle());
        for (auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                           QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon icon = style->standardIcon(which);
            QVERIFY(!icon.isNull());
            QImage image = icon.pixmap(16, 16).toImage();
            // An icon that is not null can still be fully transparent, so its pixels are looked at
            // as well.
            QVERIFY(Drawn(image));
        }
        // Other icons still come from the platform's style.
        QVERIFY(!style->standardIcon(QStyle::SP_MessageBoxWarning).isNull());
    }

    void theWindowLooksAsUnderThePlatformsStyle() {
        auto draw = [] {
            corvatel::Session session;
            corvatel::Startup(session, QDir::tempPath().toStdString(), "");
            test::ScriptedQuestions questions;
            EXEEdit window(session, questions);
            window.show();
            return window.grab().toImage();
        };
        auto* style = static_cast<QProxyStyle*>(AppStyle());
        // The name is copied out now because setStyle takes ownership of the style and deletes it
        // when the next one is set.
        const QString base = style->baseStyle()->name();
        QApplication::setStyle(style);
        const QImage drawnStyle = draw();
        QApplication::setStyle(QStyleFactory::create(base));
        const QImage platform = draw();
        QCOMPARE(drawnStyle, platform);
    }
};

QTEST_MAIN(StyleTest)
#include "style_test.moc"
