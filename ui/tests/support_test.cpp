#include <QDialog>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "ui/tests/support.h"

using corvatel::ui::test::ModalWatchdog;
using namespace std::chrono_literals;

class SupportTest : public QObject {
    Q_OBJECT

private slots:
    // Nobody closes the dialogs, the second opened from inside the first: the
    // watchdog fails the test and closes both, the top one first.
    void aStuckModalWindowFailsTheTestAndIsClosed() {
        QDialog outer;
        QDialog inner(&outer);
        bool innerReturned = false;
        QTimer::singleShot(0, &inner, [&] {
            inner.exec();
            innerReturned = outer.isVisible();
        });
        ModalWatchdog watchdog(100ms);
        QEXPECT_FAIL("", "nobody closes the dialogs: the watchdog does", Continue);
        outer.exec();
        QVERIFY(watchdog.fired());
        QVERIFY(innerReturned);
        QVERIFY(!outer.isVisible());
    }

    // A modal window closed in time: the watchdog does not fire, and once it
    // is gone it never does.
    void aWatchdogThatEndsInTimeIsCancelled() {
        {
            ModalWatchdog watchdog(50ms);
            QDialog dialog;
            QTimer::singleShot(0, &dialog, &QDialog::accept);
            QCOMPARE(dialog.exec(), int(QDialog::Accepted));
            QVERIFY(!watchdog.fired());
        }
        QTest::qWait(150);  // past the time allowed
    }
};

QTEST_MAIN(SupportTest)
#include "support_test.moc"
