/*
 * Drives the dialog that adds an unknown executable to the version table, by itself, through
 * AddExeData and through the main window's menu. Before each test init lays out a known
 * executable, an unknown one and a session with no table on disk, so a table file found afterwards
 * was written by that test. Answers to the file dialog are queued in the scripted questions before
 * the code runs, and the messages it showed are read back from there. Results are checked on the
 * live widgets, in the table's bytes, in the session and in the file dialog's state.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "ui/add_version_dialog.h"
#include "ui/main_window.h"
#include "ui/questions.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
namespace fx = corvatel::test;
using Scripted = corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::Child;
using corvatel::ui::test::ModalWatchdog;
using corvatel::ui::test::ReadFile;
using corvatel::ui::test::WriteFile;
using fx::B;

namespace {

// The dialog's controls, found by their object names.
struct Controls {
    // The pointers belong to the dialog and are valid only as long as it lives, so a Controls is
    // made after its dialog and within the same scope.
    explicit Controls(const AddVer& d)
        : cCancel(Child<QPushButton>(d, "cCancel")),
          cAdd(Child<QPushButton>(d, "cAdd")),
          Label1(Child<QLabel>(d, "Label1")),
          Label2(Child<QLabel>(d, "Label2")),
          ExeType(Child<QComboBox>(d, "ExeType")),
          SVer(Child<QLineEdit>(d, "SVer")) {}
    QPushButton* cCancel;
    QPushButton* cAdd;
    QLabel* Label1;
    QLabel* Label2;
    QComboBox* ExeType;
    QLineEdit* SVer;
};

}  // namespace

class AddVersionDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    Session session;
    Scripted* questions = nullptr;
    FileDialog cd;
    QString current, fresh, table;

    // Joins name to the temporary folder and creates nothing, so a name with folders in it can
    // point to a place that does not exist.
    QString at(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    // Qt Test calls this before each test and before each data row. The folder lasts for the whole
    // run, so the files the tests depend on are written anew here and a table left by an earlier
    // test is removed.
    void init() {
        QDir(dir.path()).mkpath(QStringLiteral("app"));
        table = at("app/ExeData.tbl");
        QFile::remove(table);
        // Reset before Startup, so that neither table entries nor the current file of the
        // preceding test carry over.
        session = Session{};
        current = at("StarCraft.exe");
        WriteFile(current, fx::BuiltinGameExe(0));
        fresh = at("new.exe");
        fx::ExeBuilder exe(1000);
        // The positions 10 and 100 come back as the second and third fields of the table entry
        // expected in addingWritesTheEntryAndKeepsTheCurrentFile.
        exe.put(10, "Starcraft").put(100, B("\\patch_rt.mpq\0\0\0"));
        WriteFile(fresh, exe.bytes());
        Startup(session, PathToCore(at("app")), PathToCore(current));
        // A new object for each test drops recorded messages and unused answers. Before the first
        // test the pointer is null, and deleting null does nothing.
        delete questions;
        questions = new Scripted;
        cd = FileDialog{};
        // The known file is the state's starting name, so a test can tell that it is back after
        // another file was chosen.
        cd.FileName = PathToCore(current);
        cd.Filter = "StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*";
    }
    // Frees the object of the last test; init has freed those before it.
    void cleanupTestCase() { delete questions; }

    void dialogStartsFreshWithItsLayout() {
        AddVer d(session, *questions, PathToCore(fresh));
        const Controls c(d);
        QCOMPARE(d.windowTitle(), QStringLiteral("Add Exe Data"));
        QVERIFY(d.windowFlags().testFlag(Qt::Tool));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(d.size(), QSize(185, 81));
        QCOMPARE(d.pos(), QPoint(208, 195));
        // 1212 x 372 twips are 80.8 x 24.8 pixels: rounded, not cut.
        QCOMPARE(c.cCancel->geometry(), QRect(8, 8, 81, 25));
        QCOMPARE(c.cAdd->geometry(), QRect(96, 8, 81, 25));
        QCOMPARE(c.ExeType->geometry(), QRect(8, 56, 113, 19));
        QCOMPARE(c.SVer->geometry(), QRect(128, 56, 49, 19));
        QCOMPARE(c.cAdd->text(), QStringLiteral("&Add"));
        QCOMPARE(c.cCancel->text(), QStringLiteral("&Cancel"));
        QCOMPARE(c.Label1->text(), QStringLiteral("Exe Type"));
        QCOMPARE(c.Label2->text(), QStringLiteral("Version"));
        QCOMPARE(c.ExeType->count(), 4);
        QCOMPARE(c.ExeType->itemText(2), QStringLiteral("Starcraft (BW)"));
        // No kind is chosen at the start, which is why Add without a choice asks for one instead
        // of writing.
        QCOMPARE(c.ExeType->currentIndex(), -1);
        QVERIFY(!c.ExeType->isEditable());
        QCOMPARE(c.SVer->maxLength(), 4);
        QVERIFY(c.SVer->text().isEmpty());
        QVERIFY(c.cAdd->isDefault());
        QCOMPARE(d.palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(c.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void focusStartsOnAddAndFollowsTheOrder() {
        AddVer d(session, *questions, PathToCore(fresh));
        const Controls c(d);
        d.show();
        // Keyboard focus needs an active window; without one QApplication::focusWidget() may be
        // null and the key presses below would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), c.cAdd);
        // Begins one step after cAdd and ends on it, so the loop also proves that Tab goes full
        // circle.
        const QWidget* order[] = {c.cCancel, c.ExeType, c.SVer, c.cAdd};
        for (const QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        d.reject();
    }

    // Keys from the focus the dialog opens with: each Tab moves it one control
    // on (cAdd, cCancel, ExeType, SVer). A kind is chosen, so Add writes.
    void keys_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result");
        QTest::newRow("Enter on Add") << 0 << int(Qt::Key_Return) << "added";
        QTest::newRow("Space on Add") << 0 << int(Qt::Key_Space) << "added";
        QTest::newRow("Enter on Cancel") << 1 << int(Qt::Key_Return) << "cancelled";
        QTest::newRow("keypad Enter on Cancel") << 1 << int(Qt::Key_Enter) << "cancelled";
        QTest::newRow("Space on Cancel") << 1 << int(Qt::Key_Space) << "cancelled";
        QTest::newRow("Enter on the kind list") << 2 << int(Qt::Key_Return) << "added";
        QTest::newRow("Enter on the version box") << 3 << int(Qt::Key_Return) << "added";
        QTest::newRow("Esc on Add") << 0 << int(Qt::Key_Escape) << "cancelled";
        QTest::newRow("Esc on the version box") << 3 << int(Qt::Key_Escape) << "cancelled";
        // Back on Add after passing Cancel: Enter adds again.
        QTest::newRow("Enter on Add after Cancel") << 4 << int(Qt::Key_Return) << "added";
    }
    void keys() {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QString, result);
        AddVer d(session, *questions, PathToCore(fresh));
        const Controls c(d);
        // Without a kind Add would show a message and stay open, and the rows that expect "added"
        // would fail.
        c.ExeType->setCurrentIndex(0);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The dialog's result and the table file must agree: Accepted with a table is "added",
        // Rejected without one is "cancelled", and a mixed outcome, such as Accepted with no
        // table, gets a text of its own. Comparing texts makes a failed row say what happened.
        const QString happened = d.isVisible() ? "still open"
                                 : d.result() == QDialog::Accepted && QFile::exists(table) ? "added"
                                 : d.result() == QDialog::Rejected && !QFile::exists(table)
                                     ? "cancelled"
                                     : "closed with a wrong result";
        QCOMPARE(happened, result);
        QVERIFY(questions->messages.empty());
    }

    // The list of kinds is black with white text when it is open too.
    void theOpenKindListIsBlack() {
        AddVer d(session, *questions, PathToCore(fresh));
        const Controls c(d);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        c.ExeType->showPopup();
        QAbstractItemView* view = c.ExeType->view();
        // The popup may need some turns of the event loop to appear, so this polls instead of
        // checking once.
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(view->palette().color(QPalette::Text), QColor(Qt::white));
        // Drawn so: the right end of the last row, where no text reaches, and
        // white pixels of its text.
        const QImage rows = view->viewport()->grab().toImage();
        const QRect last = view->visualRect(c.ExeType->model()->index(3, 0));
        // Row index 3 is the last of the four kinds. Its rectangle can reach past the grabbed
        // image, so the edge is limited to the image's last column before pixels are read.
        const int right = std::min(last.right(), rows.width() - 1);
        QCOMPARE(QColor(rows.pixel(right - 2, last.center().y())), QColor(Qt::black));
        bool white = false;
        // Stops at the first bright pixel. A grey value above 200 is enough, as smoothed text need
        // not contain pure white (255).
        for (int x = last.left(); x < right && !white; ++x)
            for (int y = last.top(); y <= last.bottom() && !white; ++y)
                white = qGray(rows.pixel(x, y)) > 200;
        QVERIFY(white);
        c.ExeType->hidePopup();
    }

    void addWithoutAKindKeepsTheDialogOpen() {
        AddVer d(session, *questions, PathToCore(fresh));
        const Controls c(d);
        d.show();
        c.cAdd->click();
        QCOMPARE(questions->texts(),
                 std::vector<QString>{QStringLiteral("Please select an Exe type.")});
        QVERIFY(d.isVisible());
        QVERIFY(!QFile::exists(table));
        d.reject();
    }

    void addingWritesTheEntryAndKeepsTheCurrentFile() {
        const CurrentExe before = session.exe;
        questions->chooseFile(fresh);
        bool shown = false;
        // The callback gets the dialog, then shows and drives it itself. A failed check inside it
        // returns from the callback alone, so shown is needed to prove that it was called at all.
        AddExeData(nullptr, session, cd, *questions, [&](AddVer& d) {
            const Controls c(d);
            shown = true;
            // While the dialog is open the state names the new file; once AddExeData has returned
            // it names the current one again.
            QCOMPARE(PathFromCore(cd.FileName), fresh);
            d.show();
            c.ExeType->setCurrentIndex(2);
            // Five characters are typed, and the box's limit of 4 drops the x.
            QTest::keyClicks(c.SVer, QStringLiteral("1.07x"));
            QCOMPARE(c.SVer->text(), QStringLiteral("1.07"));
            QTest::keyClick(&d, Qt::Key_Return);  // Enter answers "&Add"
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        QVERIFY(shown);
        QCOMPARE(PathFromCore(cd.FileName), current);
        QCOMPARE(questions->dialogs.size(), std::size_t{1});
        QCOMPARE(questions->dialogs[0].state.Flags, 4102);
        QCOMPARE(questions->dialogs[0].state.FileName, current);  // proposed
        QVERIFY(questions->messages.empty());
        // The first field joins the text of kind 2 with " v" and the typed version; 10 and 100 are
        // where init put the two strings in the new file.
        QCOMPARE(ReadFile(table),
                 fx::TableBytes({"Starcraft (BW) v1.07", "10", "100", "0", "0", "0", "0"}));
        QVERIFY(session.exe == before);
    }

    void aKnownFileIsSaidAndNoDialogOpens() {
        questions->chooseFile(current);
        // The callback runs only when a dialog would open, so being called is itself the failure.
        AddExeData(nullptr, session, cd, *questions,
                   [](AddVer&) { QFAIL("the dialog must not open for a known file"); });
        QCOMPARE(questions->texts(), std::vector<QString>{QStringLiteral(
                                         "This version is already in the version list.")});
        QCOMPARE(PathFromCore(cd.FileName), current);
        QVERIFY(!QFile::exists(table));
    }

    void cancellingEitherDialogChangesNothing() {
        // nullopt plays a file dialog closed without a choice; the second half chooses a file and
        // then leaves the Add dialog with Esc.
        questions->chooseFile(std::nullopt);
        AddExeData(nullptr, session, cd, *questions,
                   [](AddVer&) { QFAIL("no dialog after cancel"); });
        QCOMPARE(PathFromCore(cd.FileName), current);

        questions->chooseFile(fresh);
        AddExeData(nullptr, session, cd, *questions, [&](AddVer& d) {
            const Controls c(d);
            d.show();
            c.ExeType->setCurrentIndex(0);
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Rejected));
        });
        QCOMPARE(PathFromCore(cd.FileName), current);
        QVERIFY(!QFile::exists(table));
        QVERIFY(questions->messages.empty());
    }

    void aTableThatCannotBeWrittenIsSaidAndLeftAsItWas() {
        // These folders do not exist, so writing the table must fail.
        session.tablePath = PathToCore(at("no/such/folder/ExeData.tbl"));
        questions->chooseFile(fresh);
        AddExeData(nullptr, session, cd, *questions, [](AddVer& d) {
            const Controls c(d);
            c.ExeType->setCurrentIndex(1);
            // The dialog is not shown in this test; click() works on a button that is not visible
            // too.
            c.cAdd->click();
        });
        QCOMPARE(questions->messages.size(), std::size_t{1});
        QVERIFY(questions->messages[0].text.startsWith(
            QStringLiteral("The version table \"") + at("no/such/folder/ExeData.tbl") +
            QStringLiteral("\" could not be written.\r\n")));
        // The entry must not stay in memory when it could not be saved, or the session and the
        // file would differ.
        QCOMPARE(session.table.count(), 0);
    }

    // Through the window's menu: the dialog runs modally, the window keeps
    // showing and saving the file it had.
    void theMenuCommandAddsWhileTheWindowKeepsItsFile() {
        EXEEdit window(session, *questions);
        window.fileDialog().Filter = cd.Filter;
        window.fileDialog().FileName = PathToCore(current);
        questions->chooseFile(fresh);
        bool driven = false;
        ModalWatchdog watchdog;
        // Queued before trigger(), which does not return until the dialog closes: the timer fires
        // inside the dialog's own event loop, fills it in and clicks Add, which ends that loop.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<AddVer*>(QApplication::activeModalWidget());
            QVERIFY(d);
            driven = true;
            const Controls c(*d);
            c.ExeType->setCurrentIndex(3);
            c.SVer->setText(QStringLiteral("2.0"));
            c.cAdd->click();
        });
        Child<QAction>(window, "mnuFAdd")->trigger();
        // A failed check in the timer's callback leaves only the callback, so this confirms that
        // the dialog was found.
        QVERIFY(driven);
        QCOMPARE(PathFromCore(window.fileDialog().FileName), current);
        // One entry takes seven fields, its label and six numbers, so 7 means exactly one entry
        // was added.
        QCOMPARE(session.table.count(), 7);
        QCOMPARE(QString::fromStdString(std::string(EntryLabel(session.table, 0))),
                 QStringLiteral("StarEdit (BW) v2.0"));
        QCOMPARE(Child<QLabel>(window, "SVersion")->text(), QStringLiteral("Starcraft (BW) v1.04"));
        QCOMPARE(session.exe.file, PathToCore(current));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(AddVersionDialogTest)
#include "add_version_dialog_test.moc"
