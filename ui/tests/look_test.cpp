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

    void aRectRoundsEachOfItsValues() {
        QCOMPARE(TwipsRect(120, 1560, 1212, 372), QRect(8, 104, 81, 25));
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
