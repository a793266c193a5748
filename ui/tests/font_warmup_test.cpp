/*
 * Checks that FontWarmup::nameDefaultFamily replaces the family of the application's font when it
 * is exactly the generic name, and that the text is still drawn in the same font. Each data row
 * sets a font of its own on the application, notes what the system resolves it to, runs the
 * renaming and compares the two. The application's font is shared state, so it is read again after
 * the call.
 */
#include <QApplication>
#include <QFontInfo>
#include <QTest>

#include "ui/font_warmup.h"

using namespace corvatel::ui;

class FontWarmupTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QApplication::setFont(QFont()); }

    // Only the toolkit's generic default is renamed, and to the font that
    // was drawn for it: the text looks the same, at the same size.
    void theGenericDefaultIsNamedAsDrawn_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("the toolkit's generic default") << QStringLiteral("Sans Serif") << true;
        // The very family that the generic name resolves to here: named outright, it has to stay
        // as it is.
        QTest::newRow("a family the desktop names")
            << QFontInfo(QFont(QStringLiteral("Sans Serif"))).family() << false;
        QTest::newRow("a family not on the system")
            << QStringLiteral("No Such Family 1f3a") << false;
        QTest::newRow("the generic name in other letters") << QStringLiteral("sans serif") << false;
    }
    void theGenericDefaultIsNamedAsDrawn() {
        QFETCH(QString, family);
        QFETCH(bool, renamed);
        QFont requested(family);
        requested.setPointSizeF(11.5);
        requested.setBold(true);
        QApplication::setFont(requested);
        // Resolved before the renaming, to be compared with what is drawn after it.
        const QFontInfo drawn(QApplication::font());

        FontWarmup fonts;
        fonts.nameDefaultFamily();

        const QFont named = QApplication::font();
        if (renamed)
            QCOMPARE_NE(named.family(), family);
        else
            QCOMPARE(named.family(), family);
        QCOMPARE(QFontInfo(named).family(), drawn.family());
        QCOMPARE(QFontInfo(named).styleName(), drawn.styleName());
        QCOMPARE(named.pointSizeF(), 11.5);
        QVERIFY(named.bold());
    }
};

QTEST_MAIN(FontWarmupTest)
#include "font_warmup_test.moc"
