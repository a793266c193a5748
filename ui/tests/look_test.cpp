#include <QTest>

#include "ui/look.h"

using namespace corvatel::ui;

class LookTest : public QObject {
    Q_OBJECT

private slots:
    // 15 twips a pixel, to the nearest pixel.
    void twipsRoundToTheNearestPixel_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("just under half a pixel") << 7 << 0;
        QTest::newRow("just over half a pixel") << 8 << 1;
        QTest::newRow("whole") << 1455 << 97;
        QTest::newRow("80.8") << 1212 << 81;
        QTest::newRow("24.8") << 372 << 25;
        QTest::newRow("112.8") << 1692 << 113;
        QTest::newRow("19.2") << 288 << 19;
    }
    void twipsRoundToTheNearestPixel() {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(Twips(twips), pixels);
    }

    // A rect's edges are rounded, not its size: a control that meets the
    // window's edge in twips meets it in pixels at every font (the name
    // editor's list, 840 + 2010 of the window's 2850 twips).
    void aRectRoundsItsEdges_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("the described font")
            << 1.0 << QRect(120, 1560, 1212, 372) << QRect(8, 104, 81, 25);
        QTest::newRow("10 points, to the window's bottom")
            << 10 / 7.5 << QRect(0, 840, 3015, 2010) << QRect(0, 75, 268, 178);
        QTest::newRow("16 points, to the window's right")
            << 16 / 7.5 << QRect(3120, 840, 2895, 285) << QRect(444, 119, 411, 41);
    }
    void aRectRoundsItsEdges() {
        QFETCH(double, scale);
        QFETCH(QRect, twips);
        QFETCH(QRect, pixels);
        g_twipScale = scale;
        const QRect rect = TwipsRect(twips.x(), twips.y(), twips.width(), twips.height());
        const int right = ScaledTwips(twips.x() + twips.width());
        g_twipScale = 1.0;
        QCOMPARE(rect, pixels);
        QCOMPARE(rect.x() + rect.width(), right);
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
