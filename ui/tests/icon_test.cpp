#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "core/edit/current_exe.h"
#include "ui/icon.h"
#include "ui/main_window.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"

using namespace corvatel::ui;
using corvatel::ui::test::ImagePluginLoaded;

namespace {

QImage Premultiplied(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

class IconTest : public QObject {
    Q_OBJECT
private slots:
    // First, while nothing else in this process has read an image file.
    void theWindowsStartLoadsNoImagePlugin() {
        QVERIFY(!ImagePluginLoaded());
        QApplication::setStyle(AppStyle());
        QApplication::setWindowIcon(AppIcon());
        corvatel::Session session;
        corvatel::Startup(session, QDir::tempPath().toStdString(), "");
        test::ScriptedQuestions questions;
        EXEEdit window(session, questions);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A desktop platform hands the window manager the icon at each of its
        // sizes when the window is made; the offscreen one does not.
        const QIcon icon = window.windowIcon();
        QVERIFY(!icon.availableSizes().isEmpty());
        for (const QSize& size : icon.availableSizes()) QVERIFY(!icon.pixmap(size).isNull());
        QVERIFY(!ImagePluginLoaded());
    }

    void theIconIsTheInstalledImages() {
        const QIcon icon = AppIcon();
        for (int size : {16, 32, 48, 256}) {
            const QString file =
                QStringLiteral(CORVATEL_ICON_DIR "/corvatel-edit-%1.png").arg(size);
            const QImage png(file);
            QVERIFY2(!png.isNull(), qPrintable(file));
            const QImage shown = icon.pixmap(QSize(size, size)).toImage();
            QCOMPARE(shown.size(), QSize(size, size));
            QCOMPARE(Premultiplied(shown), Premultiplied(png));
        }
    }
};

QTEST_MAIN(IconTest)
#include "icon_test.moc"
