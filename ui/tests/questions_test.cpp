/*
 * Checks the conversions between what the core and the forms hold and what Qt shows: dialog
 * filters and suffixes, text box strings, command line words, paths and the shared messages. Some
 * tests are table driven: the slot ending in _data fills the rows, and Qt Test runs the slot of
 * the same name once for each row, which QFETCH reads by column name. One test opens a real
 * message box, so it closes the box from a timer and keeps a watchdog in case that fails.
 */
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel::ui;

class QuestionsTest : public QObject {
    Q_OBJECT
private slots:
    void filtersInTheToolkitsForm_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        // The filter is pairs of label and pattern split at the bars. Each pair becomes one entry
        // with the pattern in brackets after the label, and the match-all pattern *.* becomes a
        // plain *.
        QTest::newRow("executables")
            << "StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*"
            << QStringList{"StarCraft.exe; StarEdit.exe (*.exe)", "All Files (*.*) (*)"};
        // Semicolons between patterns become spaces. The label keeps the brackets it already had,
        // so (*.mpq) stands beside the full pattern list.
        QTest::newRow("archives") << "MPQ Archive (*.mpq)|*.mpq;*.exe;*.snp;*.scm;*.scx"
                                  << QStringList{
                                         "MPQ Archive (*.mpq) (*.mpq *.exe *.snp *.scm *.scx)"};
        // No filter gives no entries, not one blank entry.
        QTest::newRow("empty") << "" << QStringList{};
    }
    void filtersInTheToolkitsForm() {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        FileDialog cd;
        cd.Filter = ToUtf8(filter);
        QCOMPARE(QtFilters(cd), expected);
    }

    void defaultExtensionWithoutStar() {
        FileDialog cd;
        // The suffix is what follows the star and dot; *.* names no particular extension, so it
        // gives none.
        for (auto [ext, suffix] : {std::pair{"*.exe", "exe"}, std::pair{"*.tbl", "tbl"},
                                   std::pair{"", ""}, std::pair{"*.*", ""}}) {
            cd.DefaultExt = ext;
            QCOMPARE(cd.suffix(), std::string(suffix));
        }
    }

    void everyByteRoundTripsThroughATextBoxString() {
        std::string all;
        // Counting in an int lets the loop end at 256, and push_back keeps the zero byte as a
        // character like the others.
        for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
        QCOMPARE(ToBytes(FromBytes(all)), all);
    }

    void commandLineWordsAreOnePath_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");
        QTest::newRow("none") << QStringList{"corvatel-edit"} << QString();
        QTest::newRow("one") << QStringList{"corvatel-edit", "/g/x.exe"} << QString("/g/x.exe");
        QTest::newRow("unquoted spaces")
            << QStringList{"corvatel-edit", "/home/me/Star", "Craft/x.exe"}
            << QString("/home/me/Star Craft/x.exe");
        QTest::newRow("quoted") << QStringList{"corvatel-edit", "/a b/x.exe"}
                                << QString("/a b/x.exe");
    }
    void commandLineWordsAreOnePath() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QCOMPARE(CommandLinePath(arguments), path);
    }

    // The words after the program's name, as the system gave their bytes,
    // are one path: a name that is not UTF-8 keeps its bytes.
    void commandLineBytesAreOnePath() {
        char program[] = "corvatel-edit";
        char first[] = "/g/Star";
        // The dot ends the hex escape, so \xe9 is one byte, which on its own is not valid UTF-8.
        char second[] = "Craft/caf\xe9.exe";
        char* argv[] = {program, first, second, nullptr};
        QCOMPARE(CommandLineBytes(3, argv), std::string("/g/Star Craft/caf\xe9.exe"));
        QCOMPARE(CommandLineBytes(1, argv), std::string());
    }

    // A path is shown as well as it can be: UTF-8 as UTF-8, any other byte as
    // its Latin-1 character, never a replacement character; a path in UTF-8
    // comes back to the same bytes.
    void aPathIsShownWithItsBytesAsCharacters_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("roundTrips");
        QTest::newRow("ascii") << QByteArray("/g/x.exe") << QString("/g/x.exe") << true;
        QTest::newRow("utf-8") << QByteArray("/g/caf\xc3\xa9.exe")
                               << QString::fromUtf8("/g/caf\u00e9.exe") << true;
        // The lone byte E9 is shown as the same text as the row above, so the way back cannot tell
        // which bytes it came from; only paths already in UTF-8 are held to a round trip.
        QTest::newRow("latin-1 file")
            << QByteArray("/g/caf\xe9.exe") << QString::fromUtf8("/g/caf\u00e9.exe") << false;
        QTest::newRow("latin-1 folder") << QByteArray("/d\xe9j\xe0/a\xff")
                                        << QString::fromUtf8("/d\u00e9j\u00e0/a\u00ff") << false;
    }
    void aPathIsShownWithItsBytesAsCharacters() {
        QFETCH(QByteArray, path);
        QFETCH(QString, shown);
        QFETCH(bool, roundTrips);
        const std::string core = path.toStdString();
        QCOMPARE(PathFromCore(core), shown);
        QVERIFY(!PathFromCore(core).contains(QChar::ReplacementCharacter));
        if (roundTrips) QCOMPARE(PathToCore(PathFromCore(core)), core);
    }

    // A short message's box is wide enough for its title beside the title
    // bar's buttons.
    void aMessageBoxIsWideEnoughForItsTitle() {
        corvatel::ui::test::ModalWatchdog watchdog;
        DialogQuestions questions;
        int width = 0;
        QString title;
        // queryMessage blocks until the box closes, so this is queued first and runs inside the
        // box's own event loop. The width and title are copied out while the box still exists.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a box the width stays 0 and the title empty, so the comparisons below fail.
            if (!box) return;
            width = box->width();
            title = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const Answer answer = questions.queryMessage(messages::DiskFull());
        QCOMPARE(answer, Answer::Ok);
        QCOMPARE(title, QString("Corvatel Edit"));
        QVERIFY2(width >= TitleWidth(title), qPrintable(QString::number(width)));
        QVERIFY(!watchdog.fired());
    }

    void sharedMessagesByErrorKind() {
        using corvatel::Error;
        using corvatel::ErrorKind;
        // The system's words in the third field do not appear in the text. The result can also be
        // empty, as for Other below.
        QCOMPARE(messages::ForError(Error{ErrorKind::Access, "x", "Permission denied"})->text,
                 std::string(
                     "Cannot write to file.\r\nThe file is being used by another program."));
        QCOMPARE(messages::ForError(Error{ErrorKind::DiskFull, "x", "No space"})->text,
                 std::string("Disk full."));
        QVERIFY(!messages::ForError(Error{ErrorKind::Other, "x", "I/O error"}));
        const Message remove = messages::ConfirmRemove();
        QCOMPARE(remove.buttons, Buttons::YesNo);
        QCOMPARE(remove.defaultButton, Answer::No);
        QCOMPARE(remove.icon, Icon::Exclamation);
    }
};

QTEST_MAIN(QuestionsTest)
#include "questions_test.moc"
