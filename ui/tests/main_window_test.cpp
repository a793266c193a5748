/*
 * Drives the main window EXEEdit through its menus, buttons, keys and drops, and checks what it
 * shows, says and writes. Before a test, init makes a temporary folder and start() builds a
 * session, a set of scripted answers and the window on top of both. The test then writes synthetic
 * executables, scripts answers, triggers commands and compares widgets, session and file bytes. An
 * answer has to be scripted before the command that asks for it. io::FaultInjector is shared by
 * the whole process, so it is reset around each test, and cleanup fails a test whose window asked
 * something unscripted.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

#include "core/io/file_io.h"
#include "forms/archive_library.h"
#include "mpq/tests/smpq.h"
#include "ui/icon.h"
#include "ui/main_window.h"
#include "ui/name_editor.h"
#include "ui/questions.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
using corvatel::test::B;
using corvatel::test::BuiltinEditorExe;
using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using corvatel::test::GameWithArchive;
using corvatel::test::kGameArchiveAt;
using corvatel::test::PaddedToArchive;
using corvatel::ui::test::Child;
using corvatel::ui::test::ModalWatchdog;
using corvatel::ui::test::ReadFile;
using corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::Shown;
using corvatel::ui::test::TextOf;
using corvatel::ui::test::WriteFile;

namespace {

// 128 MiB is 134,217,728 bytes; with 4096 more the executable ends at 134,221,824, still a
// multiple of 512, so an archive appended there starts on a boundary where an MPQ header is looked
// for.
constexpr std::uint64_t kFar = (std::uint64_t{128} << 20) + 4096;  // beyond the library's search

}  // namespace

// Qt's test runner calls init before and cleanup after each test. A slot ending in _data fills the
// table for the slot of the same name, which then runs once a row, with a new folder and window
// each time. A check that fails inside a helper leaves that helper only: the test is marked as
// failed but goes on with its next line.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The window works on this session and on the questions below, so both must outlive it.
    // Members are destroyed in reverse order of declaration, which takes the window first; start()
    // keeps to the same order by hand.
    std::unique_ptr<Session> session;
    std::unique_ptr<ScriptedQuestions> questions;
    std::unique_ptr<EXEEdit> window;

    QString path(const QString& name) const { return dir->filePath(name); }
    // Gives back the full path, so that a test can make a file and hand it to the program in one
    // expression.
    QString write(const QString& name, const std::string& bytes) const {
        WriteFile(path(name), bytes);
        return path(name);
    }
    std::string read(const QString& name) const { return ReadFile(path(name)); }
    template <class T>
    T* child(const char* name) const {
        return Child<T>(*window, name);
    }
    // The string behind qPrintable lives until the end of the full expression, long enough for the
    // lookup by name.
    QLineEdit* text(int n) const { return child<QLineEdit>(qPrintable(QString("Text%1").arg(n))); }
    QLabel* label(const char* name) const { return child<QLabel>(name); }
    QPushButton* button(int n) const {
        return child<QPushButton>(qPrintable(QString("Command%1").arg(n)));
    }
    // isVisibleTo asks whether the control would show if the window did, so the answer does not
    // depend on the window itself being on the screen.
    bool shown(QWidget* w) const { return w->isVisibleTo(window.get()); }
    // Which of Text1..Text5 are shown, e.g. "11110".
    QString shownBoxes() const {
        QString s;
        for (int n = 1; n <= 5; ++n) {
            // A label shown without its box, or the other way round, is a '?'.
            const bool l = shown(label(qPrintable(QString("Label%1").arg(n))));
            // A game file with its five fields gives "11111" and an editor file "11110"; if the
            // third label were shown without its box, the result would be "11?11" and match
            // neither.
            s += l != shown(text(n)) ? '?' : l ? '1' : '0';
        }
        return s;
    }
    // Types text into a box key by key, characters outside ASCII included.
    static void type(QLineEdit* box, const QString& text) {
        // The key code is left unknown and the character travels as the event's text, which is
        // what a line edit inserts, so é or the euro sign needs no key of its own. The events go
        // straight to the box, whichever control has the focus.
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(box, &release);
        }
    }
    // Chooses a File menu item as a user does: the menu opens first.
    void choose(const char* item) {
        // trigger() does not open the menu, so its signal is sent by hand: what the window does
        // when the menu opens has to run before the item is chosen.
        emit child<QMenu>("mnuFile")->aboutToShow();
        child<QAction>(item)->trigger();
    }
    // Drops the file at path (the system's bytes) on the window.
    void dropFile(const std::string& name) {
        const QUrl url = QUrl::fromEncoded(
            "file://" +
            QByteArray(name.data(), static_cast<qsizetype>(name.size())).toPercentEncoding("/"));
        QMimeData data;
        data.setUrls({url});
        const QPoint at = label("SVersion")->rect().center();
        // In a real drag the toolkit delivers no drop unless the drag was accepted on entering.
        // Events sent by hand pass that by, so the acceptance is checked separately.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
    }
    void open(const QString& file) {
        // Queued before the item is chosen, because the dialog asks for its answer while trigger()
        // is still running.
        questions->chooseFile(file);
        choose("mnuFOpen");
    }
    // The File menu as it opens: Save and Save As enabled ("11") or not ("00").
    QString fileMenu() {
        emit child<QMenu>("mnuFile")->aboutToShow();
        return QString("%1%2")
            .arg(int(child<QAction>("mnuFSave")->isEnabled()))
            .arg(int(child<QAction>("mnuFSaveAs")->isEnabled()));
    }
    // Starts the program as main does, with an optional file named at start.
    void start(const QString& argument = {}) {
        // The old window goes first, as it works on the session and the questions that are
        // replaced below. New questions also mean that the counts of messages and dialogs start
        // again at zero.
        window.reset();
        session = std::make_unique<Session>();
        QDir().mkpath(path("app"));
        // A version table that a test has written to app/ExeData.tbl is taken in here. As init has
        // already started once without it, such a test writes the table and then calls start()
        // again.
        StartupReport report = Startup(*session, PathToCore(path("app")), "");
        questions = std::make_unique<ScriptedQuestions>();
        window = std::make_unique<EXEEdit>(*session, *questions);
        // The report moves into the window, which tells it. The file is opened by a queued call,
        // not by this one; the lines below wait for the window and deliver that call if it is
        // still pending, so that start() returns with the open done.
        window->showAndOpen(PathToCore(argument), std::move(report));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The file's open, queued behind the show.
        QCoreApplication::sendPostedEvents(window.get(), QEvent::MetaCall);
    }

    // What a key or a drop did, from the questions asked since `asked` dialogs
    // and `told` messages: the first thing the user would have seen.
    QString outcome(std::size_t asked, std::size_t told, bool editorOpened) const {
        // The order decides when several things happened: the name editor counts before a closed
        // window, that before a dialog, and a dialog before a message.
        if (editorOpened) return "name editor";
        if (!window->isVisible()) return "closed";
        // The counts were taken before the action, so they index the first new entry: with one
        // dialog asked by the earlier open, dialogs[1] is the one the key brought up.
        if (questions->dialogs.size() > asked)
            return questions->dialogs[asked].save ? "save dialog" : "open dialog";
        if (questions->messages.size() > told) {
            // Remove's question, whatever it then says of the cut.
            const QString& text = questions->messages[told].text;
            const QString remove = TextOf(messages::ConfirmRemove());
            return text.startsWith(remove) ? remove : text;
        }
        return "nothing";
    }
    // Scripts the answer the expected outcome asks for: a cancelled dialog or
    // No, so that nothing is written whatever runs.
    void scriptFor(const QString& expected) {
        // Takes "open dialog" and "save dialog" alike. Outcomes such as "nothing" or "closed" get
        // no answer, so that a question asked all the same counts as unscripted and fails the test
        // in cleanup.
        if (expected.endsWith("dialog")) questions->chooseFile(std::nullopt);
        if (expected == TextOf(messages::ConfirmRemove())) questions->answer(Answer::No);
    }
    void activate() {
        // Without an active window the application has no focus widget and the shortcuts do not
        // fire, so tests of keys call this before they send any.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Opens the name editor with "Edit mpq filenames", runs edit on it and closes it.
    void editNames(const std::function<void(Mpq&)>& edit) {
        bool ran = false;
        ModalWatchdog watchdog;
        // The click below does not return while the modal editor runs, so the work on it is queued
        // beforehand and carried out by the editor's own event loop. Closing the editor at the end
        // is what lets the click return.
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<Mpq*>(QApplication::activeModalWidget());
            // With no editor open, ran stays false and the check after the click fails.
            if (!editor) return;
            edit(*editor);
            ran = true;
            editor->close();
        });
        QTest::mouseClick(button(1), Qt::LeftButton);
        QVERIFY(ran);
    }
    // In the name editor: finds search and, unless newName is empty, renames
    // the name found to it.
    static void findName(Mpq& editor, const QString& search, const QString& newName = {}) {
        // The search text may be a part of the name: "patch_rt" brings "patch_rt.mpq" into the
        // list.
        editor.addText()->setText(search);
        editor.addCommand();
        if (newName.isEmpty()) return;
        // The name just found is taken from the end of the list. Its row must be current before
        // the new text is set, since the text box edits the selected name.
        editor.list()->setCurrentRow(editor.list()->count() - 1);
        editor.nameText()->setText(newName);
    }
    // The names the name editor lists when it opens.
    QStringList listedNames() {
        // Goes through a newly opened editor, so it shows what the session has kept rather than
        // what an earlier editor displayed.
        QStringList names;
        editNames([&](Mpq& editor) {
            for (int i = 0; i < editor.list()->count(); ++i)
                names << editor.list()->item(i)->text();
        });
        return names;
    }
    // The text of the field at pos (16 wide) in the file.
    std::string fieldIn(const QString& name, FilePos pos) const {
        // Positions count from 1: position 101 reads the 16 bytes at offsets 100 to 115. The text
        // ends at the first zero byte; a field filled to its end has none, and then find gives
        // npos and all 16 bytes are returned.
        const std::string field = read(name).substr(static_cast<std::size_t>(pos - 1), 16);
        return field.substr(0, field.find('\0'));
    }

private slots:
    void init() {
        // Faults and call counts outlive a test, so they are cleared before start() touches a
        // file; otherwise a fault left pending could strike the new window's own start.
        io::FaultInjector::reset();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        start();
    }
    void cleanup() {
        // A question without a scripted answer is counted, not shown, and makes the test fail here
        // even if all its own checks held.
        QCOMPARE(questions->unscripted, 0);
        window.reset();
        io::FaultInjector::reset();
        // The temporary folder's own removal passes through the toolkit's
        // strings, which cannot name the Latin-1 files some tests make.
        std::error_code error;
        // This overload reports an error through its argument and does not throw, so a file that
        // cannot be removed does not end the test run.
        std::filesystem::remove_all(PathToCore(dir->path()), error);
    }

    void beforeTheFirstOpen() {
        QCOMPARE(window->windowTitle(), QString("Corvatel Edit"));
        QCOMPARE(label("SVersion")->text(), QString());
        // The caption is shown from the start, though with no text; the fields, the buttons and
        // the archive's label are hidden.
        QVERIFY(shown(label("SVersion")));
        QCOMPARE(shownBoxes(), QString("00000"));
        for (int n = 1; n <= 4; ++n) QVERIFY(!shown(button(n)));
        QVERIFY(!shown(label("Label8")));
        QVERIFY(!child<QAction>("mnuRun")->isEnabled());
        QCOMPARE(fileMenu(), QString("00"));
        QVERIFY(Shown(window->fileDialog()).FileName.isEmpty());
        // Descriptions and patterns alternate between the bars. The first filter's description
        // names two files, but its pattern takes every .exe.
        QCOMPARE(Shown(window->fileDialog()).Filter,
                 QString("StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*"));
        QCOMPARE(Shown(window->fileDialog()).DefaultExt, QString("*.exe"));
        QVERIFY(questions->messages.empty());
    }

    // The expected numbers are pixels at the described font, 15 twips each: the client area's 4920
    // twips make 328 pixels. Where the division leaves a rest the edges are rounded, so a width of
    // 1212 twips, or 80.8 pixels, becomes 81.
    void layoutInTwips() {
        QCOMPARE(window->centralWidget()->size(), QSize(328, 152));
        QCOMPARE(window->pos(), QPoint(134, 165));
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Equal limits fix the window's size, which goes with the maximize button being absent.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(text(1)->geometry(), QRect(8, 40, 97, 19));
        QCOMPARE(text(4)->geometry(), QRect(136, 40, 97, 19));
        QCOMPARE(button(1)->geometry(), QRect(128, 112, 105, 25));
        QCOMPARE(button(4)->geometry(), QRect(240, 104, 81, 25));
        QCOMPARE(label("SVersion")->geometry(), QRect(8, 8, 225, 17));
        QCOMPARE(label("Label8")->geometry(), QRect(240, 8, 89, 33));
        QCOMPARE(label("Label2")->pos(), QPoint(8, 64));
        QCOMPARE(button(2)->text(), QString("Import"));
        QCOMPARE(button(3)->text(), QString("Extract"));
        QCOMPARE(button(4)->text(), QString("Remove"));
        QCOMPARE(button(1)->text(), QString("Edit mpq filenames"));
        QCOMPARE(label("Label8")->text(), QString("Embedded MPQ Archive"));
        QVERIFY(!window->windowIcon().isNull());
        QVERIFY(window->windowIcon().availableSizes().contains(QSize(16, 16)));
        QVERIFY(window->windowIcon().availableSizes().contains(QSize(32, 32)));
    }

    void coloursAndMenus() {
        const QColor system = QApplication::palette().color(QPalette::Button);
        QCOMPARE(window->centralWidget()->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(label("Label1")->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(text(1)->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(text(1)->palette().color(QPalette::Text), QColor(Qt::white));
        // Children take over their parent's palette, so the buttons must be given the system's
        // colours explicitly or they would turn as black as the window around them.
        QCOMPARE(button(2)->palette().color(QPalette::Button), system);
        QCOMPARE(button(2)->palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Window));

        QStringList items;
        // Separators are listed by name alone and the other items with their text, so the
        // comparison covers the order, the wording and the underlined letters at once.
        for (QAction* a : child<QMenu>("mnuFile")->actions())
            items << (a->isSeparator() ? a->objectName() : a->objectName() + "=" + a->text());
        // The extra parentheses keep the commas of the list from being read as separate arguments
        // of the macro.
        QCOMPARE(items, (QStringList{"mnuFOpen=&Open...", "mnuFSave=&Save",
                                     "mnuFSaveAs=Save &As...", "mnuFSep1",
                                     "mnuFAdd=Add &EXE Data...", "mnuFSep2", "mnuFExit=E&xit"}));
        QStringList bar;
        for (QAction* a : window->menuBar()->actions()) bar << a->text();
        QCOMPARE(bar, (QStringList{"&File", "&Run EXE"}));

        // Alt and a letter reaches one item of each menu, the menu bar's too.
        QList<QList<QAction*>> menus{window->menuBar()->actions()};
        for (QMenu* m : window->findChildren<QMenu*>()) menus << m->actions();
        for (const QList<QAction*>& actions : menus) {
            // A new set for each menu, because one letter may serve in two menus but not twice in
            // the same one.
            QSet<QKeySequence> keys;
            for (QAction* a : actions) {
                if (a->isSeparator()) continue;
                // "Save &As..." gives Alt+A and "E&xit" gives Alt+X; a text without an ampersand
                // gives an empty sequence, which the next check refuses.
                const QKeySequence key = QKeySequence::mnemonic(a->text());
                QVERIFY2(!key.isEmpty(), qPrintable(a->text()));
                QVERIFY2(!keys.contains(key), qPrintable(a->text()));
                keys << key;
            }
        }
    }

    void focusOrderPassesOverHiddenControls() {
        write("game.exe", BuiltinGameExe(0));
        open(path("game.exe"));
        // The focus chain is a ring that also holds hidden controls and the parts of other
        // widgets, so it is filtered as the Tab key would. Five boxes and two buttons make seven
        // stops; collecting ten goes past the end, and the stop at index 7 must be the first box
        // again.
        QList<QWidget*> order;
        for (QWidget* w = text(1); order.size() < 10; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(window.get()) && w->isEnabled() &&
                w->parentWidget() == window->centralWidget())
                order << w;
        // Import is enabled, Extract and Remove are not: no archive.
        QCOMPARE(order.mid(0, 7), (QList<QWidget*>{text(1), text(2), text(3), text(4), text(5),
                                                   button(1), button(2)}));
        QCOMPARE(order.at(7), text(1));
    }

    // Label8's tooltip as the user sees it when pointing at the label: the
    // wait at once, then the summary, made while the window goes on.
    QString archiveTooltip() {
        // This helper stands among the slots but returns a value, so the test runner does not take
        // it for a test. Its failures are returned as phrases that match no expected tooltip and
        // so appear in the comparison that uses them.
        QLabel* l = label("Label8");
        // The first time it is asked for, the summary is not there yet.
        const bool first = session->exe.HasArchive && l->toolTip().isEmpty();
        // Sent directly to the label, in place of the mouse resting there until the toolkit asks
        // for the tooltip.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), l->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(l, &help);
        // Right after the event the waiting text has to be there. If the summary were there
        // already, it would have been made inside the event, with the window standing still
        // meanwhile.
        if (first && l->toolTip() != FromUtf8(forms::ArchiveSummaryPending()))
            return "not made off the window";
        // Waiting runs the event loop, through which the finished summary reaches the label, for
        // 20 seconds at most. For a file without an archive the tooltip is empty, which is not the
        // waiting text, so this ends at once.
        if (!QTest::
                qWaitFor([l] { return l->toolTip() != FromUtf8(forms::ArchiveSummaryPending()); },
                         20000))
            return "never made";
        return l->toolTip();
    }

    void archiveLabelSummarisesTheArchive() {
        QVERIFY2(corvatel::test::HaveSmpq(),
                 "smpq is not installed (scripts/setup.sh installs it)");
        const corvatel::test::Smpq smpq(PathToCore(dir->path()));
        write("a.txt", "alpha\n");
        write("b.bin", corvatel::test::RandomBytes(5000, 1));
        QVERIFY(!smpq.make("maps.mpq", {"a.txt", "b.bin"}).empty());
        const std::string archive = read("maps.mpq");
        // Padded first, so that the real archive appended next begins at an offset where a header
        // is found.
        const std::string game = PaddedToArchive(BuiltinGameExe(1));
        write("game.exe", game + archive);
        // This archive is synthetic, with a header but no tables: enough for the window to show an
        // archive, not enough for the library to read one.
        write("junk.exe", GameWithArchive());
        write("plain.exe", BuiltinGameExe(1));
        const QString summary = QString("2 files, %1 bytes, format 0").arg(archive.size());

        open(path("game.exe"));
        // The open reads the header only: the archive is read when asked for.
        QCOMPARE(label("Label8")->toolTip(), QString());
        QCOMPARE(archiveTooltip(), summary);
        // The second time, the summary is already the label's tooltip and is returned without the
        // waiting text coming first.
        QCOMPARE(archiveTooltip(), summary);
        open(path("junk.exe"));
        const QString unreadable = archiveTooltip();
        QVERIFY2(unreadable.startsWith("The archive could not be read: "), qPrintable(unreadable));
        open(path("plain.exe"));
        QCOMPARE(archiveTooltip(), QString());

        // Removing the archive takes its summary away.
        open(path("game.exe"));
        QCOMPARE(archiveTooltip(), summary);
        questions->answer(Answer::Yes);
        button(4)->click();
        // Remove cuts the file where the archive began, so the padding in front of it stays and
        // the result is exactly what the archive had been appended to.
        QCOMPARE(read("game.exe"), game);
        QCOMPARE(archiveTooltip(), QString());

        // A file opened at start has its summary too.
        write("game.exe", game + archive);
        // A new session and window, so nothing of the summaries made above can be left over.
        start(path("game.exe"));
        QCOMPARE(label("Label8")->toolTip(), QString());
        QCOMPARE(archiveTooltip(), summary);

        // An archive beyond the library's search is copied for it: not at
        // the open, and not on the window's thread.
        {
            std::ofstream out(PathToCore(path("far.exe")), std::ios::binary);
            out << game;
        }
        // Lengthening the file fills it with zeros, so the large gap need not be written by the
        // test.
        std::filesystem::resize_file(PathToCore(path("far.exe")), kFar);
        {
            std::ofstream out(PathToCore(path("far.exe")), std::ios::binary | std::ios::app);
            out << archive;
        }
        // Sets the counts of calls back to zero, so those checked below belong to this open and
        // its summary alone.
        io::FaultInjector::reset();
        open(path("far.exe"));
        QCOMPARE(session->exe.ExeLength, kFar);
        QCOMPARE(io::FaultInjector::calls(io::Op::Write), std::uint64_t{0});
        QCOMPARE(label("Label8")->toolTip(), QString());
        QCOMPARE(archiveTooltip(), summary);
        // One write is the whole copy of the archive, made when the tooltip was asked for; the
        // open before it made none.
        QCOMPARE(io::FaultInjector::calls(io::Op::Write), std::uint64_t{1});
    }

    void anArchiveHeaderTheLibraryCannotTakeLeavesTheWindowUnharmed() {
        QVERIFY2(corvatel::test::HaveSmpq(),
                 "smpq is not installed (scripts/setup.sh installs it)");
        const corvatel::test::Smpq smpq(PathToCore(dir->path()));
        write("a.txt", "alpha\n");
        QVERIFY(!smpq.make("maps.mpq", {"a.txt"}).empty());
        std::string archive = read("maps.mpq");
        // The byte at offset 14 is the low byte of the header's sector-size shift. A sector is 512
        // shifted left by it: 512 << 23 is 2 to the 32nd power, which in 32 bits is 0.
        archive[14] = 23;  // a sector-size shift that leaves a sector size of 0
        const std::string game = PaddedToArchive(BuiltinGameExe(1));
        write("game.exe", game + archive);

        // The file is opened in both ways, named at start and then from the menu. Either way it is
        // identified and its archive can still be removed, since neither depends on the library
        // reading the archive.
        start(path("game.exe"));
        QCOMPARE(label("SVersion")->text(), QString("Starcraft (BW) v1.05"));
        QVERIFY(button(4)->isEnabled());
        open(path("game.exe"));
        QVERIFY(button(4)->isEnabled());
        // A session apart from the window's, so that the summary can be made here directly and its
        // wording checked.
        Session opened;
        QVERIFY(OpenFile(opened, PathToCore(path("game.exe"))));
        mpq::FormsLibrary library;
        const QString summary =
            FromUtf8(forms::ArchiveSummary(library, opened.exe.file, opened.exe.ExeLength));
        QVERIFY2(summary.contains("cannot be read: its sector-size shift is 23"),
                 qPrintable(summary));
    }

    void opensAnIdentifiedGameFile() {
        // The first field holds the single byte E9, which is é in Latin-1; the box must show it as
        // that one character. The other fields keep the builder's defaults.
        write("StarCraft.exe", BuiltinGameExe(1, {"\\p\xE9.mpq"}));
        open(path("StarCraft.exe"));
        const auto& asked = questions->dialogs.back();
        QVERIFY(!asked.save);
        // The dialog's flags are the same whichever file is chosen; the test of drops compares the
        // same number.
        QCOMPARE(asked.state.Flags, 4102);
        QCOMPARE(Shown(window->fileDialog()).FileName, path("StarCraft.exe"));
        QCOMPARE(label("SVersion")->text(), QString("Starcraft (BW) v1.05"));
        QCOMPARE(shownBoxes(), QString("11111"));
        QCOMPARE(text(1)->text(), QString::fromUtf8("\\p\u00e9.mpq"));
        QCOMPARE(text(5)->text(), QString("StarEdit.exe"));
        QCOMPARE(label("Label4")->text(), QString("Install.exe"));
        QCOMPARE(text(4)->maxLength(), 16);
        QVERIFY(shown(button(1)));
        QVERIFY(shown(label("Label8")));
        for (int n = 2; n <= 4; ++n) QVERIFY(shown(button(n)));
        // Without an archive there is something to import but nothing to extract or remove.
        QVERIFY(button(2)->isEnabled());
        QVERIFY(!button(3)->isEnabled());
        QVERIFY(!button(4)->isEnabled());
        QVERIFY(child<QAction>("mnuRun")->isEnabled());
        QCOMPARE(window->focusWidget(), text(1));
        QCOMPARE(fileMenu(), QString("11"));
    }

    void opensAnEditorFileWithAnArchive() {
        // The archive begins at offset 500,224, which is 977 times 512.
        write("StarEdit.exe",
              ExeBuilder(0).put(1, BuiltinEditorExe(0)).archiveAt(500'224, 10).bytes());
        open(path("StarEdit.exe"));
        QCOMPARE(label("SVersion")->text(), QString("StarEdit (BW) v1.04"));
        QCOMPARE(shownBoxes(), QString("11110"));
        QCOMPARE(label("Label4")->text(), QString("CHK file"));
        // The fourth field of an editor file is longer than that of a game file:
        // "staredit\scenario.chk" has 21 characters and would not fit into 16.
        QCOMPARE(text(4)->maxLength(), 24);
        QCOMPARE(text(4)->text(), QString("staredit\\scenario.chk"));
        // A file that already has an archive takes no second one, so Import is off while Extract
        // and Remove are on.
        QVERIFY(!button(2)->isEnabled());
        QVERIFY(button(3)->isEnabled());
        QVERIFY(button(4)->isEnabled());
        QCOMPARE(window->focusWidget(), text(1));
    }

    void opensAnUnrecognisedFile() {
        // A file with five fields is opened first, so that the unrecognised one has boxes and
        // buttons to hide, not just an empty window to leave alone.
        write("game.exe", BuiltinGameExe(0));
        open(path("game.exe"));
        // Nothing but an archive at offset 1024: no version word to find, yet the archive's
        // controls and Run do not need one.
        write("other.exe", ExeBuilder(0).archiveAt(1024, 10).bytes());
        open(path("other.exe"));
        QCOMPARE(label("SVersion")->text(), QString("unknown exe file"));
        QCOMPARE(shownBoxes(), QString("00000"));
        QVERIFY(!shown(button(1)));
        QVERIFY(shown(label("Label8")));
        QVERIFY(!button(2)->isEnabled());
        QVERIFY(button(3)->isEnabled());
        QVERIFY(child<QAction>("mnuRun")->isEnabled());
        QCOMPARE(Shown(window->fileDialog()).FileName, path("other.exe"));
    }

    // In the entry the second field's position is 0: its box is shown but disabled, since there is
    // no place in the file to write it to. The third and fifth boxes are not shown at all, hence
    // "11010".
    void aFieldWithoutPositionTakesNoTyping() {
        std::vector<std::string> entry =
            corvatel::test::Entry("StarEdit v1.00", {"11", "101", "0", "0", "201", "0"});
        write("app/ExeData.tbl", corvatel::test::TableBytes(entry));
        // The table is read at the start, so the program is started again now that it has been
        // written.
        start();
        write("old.exe", ExeBuilder(400).put(11, "StarEdit").field(101, 16, "a.mpq").bytes());
        open(path("old.exe"));
        QCOMPARE(label("SVersion")->text(), QString("StarEdit v1.00"));
        QCOMPARE(shownBoxes(), QString("11010"));
        QVERIFY(text(1)->isEnabled());
        QVERIFY(!text(2)->isEnabled());
        QVERIFY(text(4)->isEnabled());
        QCOMPARE(text(4)->maxLength(), 24);
        QCOMPARE(window->focusWidget(), text(1));
    }

    // A cancelled dialog and a file that cannot be read: the previous file
    // stays shown and current, and nothing is said.
    void aFailedOpenKeepsThePreviousFile() {
        write("game.exe", BuiltinGameExe(0));
        open(path("game.exe"));
        // First of three failures in a row: a cancelled dialog, then a folder in place of a file,
        // then a read error. No open in between succeeds, so the checks at the end cover them all.
        questions->chooseFile(std::nullopt);
        choose("mnuFOpen");
        QDir().mkpath(path("folder.exe"));
        open(path("folder.exe"));
        // The count begins here, so the next open's first read fails. It is set after the folder's
        // open, which could otherwise use the fault up.
        io::FaultInjector::failAt(io::Op::Read, 1, EIO);
        write("other.exe", BuiltinEditorExe(0));
        open(path("other.exe"));
        // The dialogs had already been answered with other names; after the failed opens the
        // stored name must be the open file's again.
        QCOMPARE(Shown(window->fileDialog()).FileName, path("game.exe"));
        QCOMPARE(session->exe.file, PathToCore(path("game.exe")));
        QCOMPARE(label("SVersion")->text(), QString("Starcraft (BW) v1.04"));
        QCOMPARE(shownBoxes(), QString("11111"));
        QVERIFY(questions->messages.empty());
    }

    void editsAndSaves() {
        // Bytes above 7F, among them 80, a control character in Latin-1. This second field is not
        // edited, so the save has to write back the same three bytes, whatever its box can
        // display.
        const std::string high = "\x80\xA9\xFF";
        write("StarCraft.exe", BuiltinGameExe(1, {"\\old.mpq", high}));
        open(path("StarCraft.exe"));
        text(1)->selectAll();
        type(text(1), QString::fromUtf8("\\n\u00e9w.mpq\u20ac"));  // the euro sign is refused
        QCOMPARE(text(1)->text(), QString::fromUtf8("\\n\u00e9w.mpq"));
        // ... and the box says why.
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), FromUtf8(messages::kLatin1OnlyTip));
        QToolTip::hideText();
        // The fifth field is edited as well, to see that one save writes several changed fields.
        text(5)->setFocus();
        text(5)->selectAll();
        // Twenty letters are typed and sixteen stay, which fill the field completely: in the file
        // no zero byte ends it.
        type(text(5), QString(20, 'x'));  // cut at 16
        choose("mnuFSave");
        QVERIFY(questions->messages.empty());
        VERIFY_SAME_BYTES(read("StarCraft.exe"),
                          BuiltinGameExe(1, {"\\n\xE9w.mpq", high, "\\Stardat.mpq", "\\Install.exe",
                                             std::string(16, 'x')}));
    }

    // Yes copies the archive along and No leaves it behind. In both cases the new file becomes the
    // current one, so each step starts from the result of the step before, while old.exe has to
    // keep its bytes to the end.
    void saveAsWithEachAnswer() {
        const std::string bytes = GameWithArchive();
        write("old.exe", bytes);
        open(path("old.exe"));
        // Changed but not saved: the edit goes into the new file and not into the old one.
        text(2)->setText("\\b.mpq");

        questions->chooseFile(path("with.exe"));
        questions->answer(Answer::Yes);
        choose("mnuFSaveAs");
        QCOMPARE(questions->dialogs.back().save, true);
        QCOMPARE(questions->dialogs.back().state.FileName, path("old.exe"));  // proposed
        QCOMPARE(questions->messages.back(), messages::SaveArchiveIntoNewExe());
        VERIFY_SAME_BYTES(read("with.exe"), GameWithArchive({"\\patch_rt.mpq", "\\b.mpq"}));
        QCOMPARE(Shown(window->fileDialog()).FileName, path("with.exe"));
        QVERIFY(button(3)->isEnabled());

        questions->chooseFile(path("without.exe"));
        questions->answer(Answer::No);
        choose("mnuFSaveAs");
        QCOMPARE(questions->messages.size(), std::size_t{2});
        // The archive's offset counts from 0, so used as a length it is exactly the part in front
        // of the archive.
        VERIFY_SAME_BYTES(read("without.exe"),
                          GameWithArchive({"\\patch_rt.mpq", "\\b.mpq"}).substr(0, kGameArchiveAt));
        QCOMPARE(Shown(window->fileDialog()).FileName, path("without.exe"));
        QVERIFY(button(2)->isEnabled());
        QVERIFY(!button(3)->isEnabled());
        QVERIFY(!button(4)->isEnabled());

        // The same name: a save, no question.
        text(3)->setText("\\c.mpq");
        questions->chooseFile(path("without.exe"));
        choose("mnuFSaveAs");
        // Still two messages. The chosen name is the open file's own, so nothing is copied and
        // there is no archive question to ask.
        QCOMPARE(questions->messages.size(), std::size_t{2});
        VERIFY_SAME_BYTES(read("without.exe"),
                          GameWithArchive({"\\patch_rt.mpq", "\\b.mpq", "\\c.mpq"})
                              .substr(0, kGameArchiveAt));
        VERIFY_SAME_BYTES(read("old.exe"), bytes);

        // Cancelled: nothing changes.
        questions->chooseFile(std::nullopt);
        choose("mnuFSaveAs");
        QCOMPARE(Shown(window->fileDialog()).FileName, path("without.exe"));
    }

    void writeErrorsAreReported() {
        write("old.exe", GameWithArchive());
        open(path("old.exe"));
        const QString accessText(
            "Cannot write to file.\r\nThe file is being used by another program.");

        // The second argument says which call from now on fails: here the first open of the save.
        // EACCES is reported as a file in use by another program.
        io::FaultInjector::failAt(io::Op::Open, 1, EACCES);
        choose("mnuFSave");
        QCOMPARE(questions->texts(), std::vector<QString>{accessText});
        QCOMPARE(questions->messages.back().buttons, Buttons::Ok);

        // Save As: the copy fails; the old file is current again.
        write("new.exe", "older");
        // new.exe already exists and holds "older", so a Save As that fails can be seen to have
        // left its target alone.
        questions->chooseFile(path("new.exe"));
        questions->answer(Answer::No);
        io::FaultInjector::failAt(io::Op::Write, 1, ENOSPC);
        choose("mnuFSaveAs");
        // ENOSPC has a text of its own, and the failed copy leaves the old file current, archive
        // buttons included.
        QCOMPARE(questions->messages.back().text, QString("Disk full."));
        QCOMPARE(Shown(window->fileDialog()).FileName, path("old.exe"));
        VERIFY_SAME_BYTES(read("new.exe"), "older");
        QVERIFY(button(3)->isEnabled());

        questions->chooseFile(path("new.exe"));
        questions->answer(Answer::Yes);
        // Each fault is aimed at one step of the command by counting calls, so a change in how
        // often files are opened shifts what this number hits.
        io::FaultInjector::failAt(io::Op::Open, 3,
                                  EACCES);  // the new file (after the old, its lock)
        choose("mnuFSaveAs");
        QCOMPARE(questions->messages.back().text, accessText);
        QCOMPARE(Shown(window->fileDialog()).FileName, path("old.exe"));

        // The copy is made but writing a field into it fails: the new name
        // is untouched and the old file stays current.
        questions->chooseFile(path("new.exe"));
        questions->answer(Answer::Yes);
        // The first write is the copy and the second puts a field into it. Since new.exe must
        // still hold "older" afterwards, the copy may not take that name before its fields are
        // written.
        io::FaultInjector::failAt(io::Op::Write, 2, ENOSPC);  // the copy is one piece
        choose("mnuFSaveAs");
        QCOMPARE(questions->messages.back().text, QString("Disk full."));
        QCOMPARE(Shown(window->fileDialog()).FileName, path("old.exe"));
        QVERIFY(read("new.exe") == "older");
        QVERIFY(button(3)->isEnabled());

        // Neither access nor disk: a message naming the file.
        io::FaultInjector::failAt(io::Op::Write, 2, EIO);
        choose("mnuFSave");
        QVERIFY(questions->messages.back().text.startsWith("\"" + path("old.exe") +
                                                           "\" could not be saved."));
    }

    void runStartsTheFileInItsFolder() {
        QDir().mkpath(path("games dir"));
        // The script records its working folder by writing pwd's output to a relative path, so the
        // file turning up in "games dir" shows both that it ran and where. The spaces in both
        // names must survive the start.
        const QString script = write("games dir/run me", "#!/bin/sh\npwd > where.txt\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        open(script);
        QVERIFY(child<QAction>("mnuRun")->isEnabled());
        child<QAction>("mnuRun")->trigger();
        // The program runs on its own after trigger() returns, so the test waits for its traces.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("games dir/where.txt")), 10000);
        // Compared repeatedly, because the shell creates the file before pwd has written into it.
        // The canonical path is used as the temporary folder's own may run through a symbolic
        // link.
        QTRY_COMPARE_WITH_TIMEOUT(read("games dir/where.txt"),
                                  PathToCore(QDir(path("games dir")).canonicalPath()) + "\n", 5000);
        QVERIFY(questions->messages.empty());

        // A folder and a program whose names are not UTF-8 (Latin-1 bytes)
        // keep their bytes: the program starts there.
        const std::string latin1 = PathToCore(dir->path()) + "/d\xe9j\xe0";
        // Made with the system's own calls: through a QString the toolkit would encode é as two
        // bytes, and the folder would have another name.
        QVERIFY(::mkdir(latin1.c_str(), 0755) == 0);
        const std::string program = latin1 + "/caf\xe9";
        {
            std::ofstream out(program, std::ios::binary);
            out << "#!/bin/sh\npwd > where.txt\n";
        }
        QVERIFY(::chmod(program.c_str(), 0755) == 0);
        // Dropped and not chosen in the dialog, whose answer is a QString and could not carry
        // these bytes.
        dropFile(program);
        QCOMPARE(session->exe.file, program);
        child<QAction>("mnuRun")->trigger();
        // A file that does not exist yet reads as empty text, so the comparison below goes on
        // waiting for it.
        const auto where = [&latin1] {
            std::ifstream in(latin1 + "/where.txt", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        QTRY_COMPARE_WITH_TIMEOUT(where(), latin1 + "\n", 10000);
        QVERIFY(questions->messages.empty());

        // Not a program: a message names the file and the system's reason.
        const QString data = write("data.exe", "not a program");
        // The file is plain text and has no permission to run, so the system refuses to start it.
        open(data);
        child<QAction>("mnuRun")->trigger();
        QCOMPARE(questions->texts().size(), std::size_t{1});
        // The message is two lines, the program's sentence and then the system's reason; the
        // length check on the second makes sure it is more than a lone full stop.
        const QStringList lines = questions->texts()[0].split("\r\n");
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], "\"" + data + "\" could not be started.");
        QVERIFY2(lines[1].size() > 1 && lines[1].endsWith('.'), qPrintable(lines[1]));
    }

    void startupOpensTheFileAndReportsOnce() {
        // One byte does not make a table. The start falls back on the built-in versions, which
        // still identify the file named with it, and says so in one message.
        write("app/ExeData.tbl", corvatel::test::Bytes({5}));
        const QString game = write("Star Craft.exe", BuiltinGameExe(0));
        start(game);
        QCOMPARE(Shown(window->fileDialog()).FileName, game);
        QCOMPARE(label("SVersion")->text(), QString("Starcraft (BW) v1.04"));
        QCOMPARE(window->focusWidget(), text(1));
        QCOMPARE(questions->messages.size(), std::size_t{1});
        QVERIFY(questions->messages[0].text.contains(path("app/ExeData.tbl")));
        QVERIFY(questions->messages[0].text.contains("Only the built-in versions are known."));

        // A file named at start that cannot be read: said once, nothing open.
        QFile::remove(path("app/ExeData.tbl"));
        QDir().mkpath(path("folder.exe"));
        // The broken table has been removed before this, so that no reading of it comes first and
        // uses up the fault meant for the game file.
        io::FaultInjector::failAt(io::Op::Read, 1, EIO);
        start(game);
        QCOMPARE(questions->messages.size(), std::size_t{1});
        QVERIFY(questions->messages[0].text.startsWith("\"" + game + "\" could not be opened."));
        QVERIFY(Shown(window->fileDialog()).FileName.isEmpty());
        QCOMPARE(shownBoxes(), QString("00000"));
        QVERIFY(!child<QAction>("mnuRun")->isEnabled());
    }

    // The window is shown before the file named at start is read; the event
    // loop's first turn opens it, and says what went wrong after the rest.
    void theFileNamedAtStartOpensOnceTheEventLoopRuns() {
        const QString game = write("StarCraft.exe", BuiltinGameExe(0));
        // start() is not used here because it runs the event loop; its steps are repeated so that
        // the state between showing and opening can be looked at.
        window.reset();
        session = std::make_unique<Session>();
        QDir().mkpath(path("app"));
        questions = std::make_unique<ScriptedQuestions>();
        // A window without an icon of its own shows the application's, which earlier tests have
        // set. It is cleared so that the check below finds none.
        QApplication::setWindowIcon(QIcon());
        window = std::make_unique<EXEEdit>(*session, *questions);
        window->showAndOpen(PathToCore(game), Startup(*session, PathToCore(path("app")), ""));
        // No event has been handled since the window was shown: it is visible, but the file is not
        // read and the icon not yet made.
        QVERIFY(window->isVisible());
        QVERIFY(session->exe.file.empty());
        QVERIFY(window->windowIcon().isNull());
        // Waiting runs the event loop, and with it the queued open.
        QTRY_COMPARE(label("SVersion")->text(), QString("Starcraft (BW) v1.04"));
        QCOMPARE(session->exe.file, PathToCore(game));
        QCOMPARE(Shown(window->fileDialog()).FileName, game);
        QCOMPARE(shownBoxes(), QString("11111"));
        QCOMPARE(window->focusWidget(), text(1));
        QVERIFY(questions->messages.empty());
        QCOMPARE(window->windowIcon().availableSizes(), AppIcon().availableSizes());
        QCOMPARE(QApplication::windowIcon().availableSizes(), AppIcon().availableSizes());

        // A start stopped before the open opens nothing and says why, once.
        window.reset();
        session = std::make_unique<Session>();
        questions = std::make_unique<ScriptedQuestions>();
        window = std::make_unique<EXEEdit>(*session, *questions);
        // The last argument is the reason why the start was stopped. The file is named all the
        // same, so a window that ignored the reason would open it.
        window->showAndOpen(PathToCore(game), Startup(*session, PathToCore(path("app")), ""),
                            QString("out of memory"));
        QTRY_COMPARE(questions->messages.size(), std::size_t{1});
        // One more turn of the loop after the first message, so that a second message or a late
        // open would show.
        QCoreApplication::processEvents();
        QCOMPARE(questions->texts(),
                 std::vector<QString>{TextOf(messages::CommandStopped("out of memory"))});
        QVERIFY(session->exe.file.empty());
        QCOMPARE(shownBoxes(), QString("00000"));
    }

    // Entries that would damage the files they name are told once at start,
    // each by its number and label; the other entries identify files.
    void startupTellsTheEntriesItSkips() {
        const std::string none(1, '\0');
        std::vector<std::string> table;
        // Entries count from 0 in the report. In v2 the first field covers 12 to 27 and the word
        // "Starcraft" 10 to 18; in v3 the fields at 100 to 115 and 110 to 125 overlap. In v1
        // nothing meets: the word ends at 18 and the first field runs from 100 to 115.
        for (const auto& e : {
                 corvatel::test::Entry("Starcraft v1", {"10", "100", "120", none, "140", "160"}),
                 corvatel::test::Entry("Starcraft v2", {"10", "12", "120", none, "140", "160"}),
                 corvatel::test::Entry("StarEdit v3", {"500", "100", "110", none, "300", none}),
             })
            table.insert(table.end(), e.begin(), e.end());
        write("app/ExeData.tbl", corvatel::test::TableBytes(table));
        // The word at position 10 fits both Starcraft entries. As v2 is left out, the file is
        // known as v1.
        const QString game = write("g.exe", ExeBuilder(3000).put(10, "Starcraft").bytes());
        start(game);
        QCOMPARE(label("SVersion")->text(), QString("Starcraft v1"));
        QCOMPARE(questions->messages.size(), std::size_t{1});
        const QString said = questions->messages[0].text;
        QVERIFY2(said.startsWith("Entries of the version table \"" + path("app/ExeData.tbl") +
                                 "\" are not used"),
                 qPrintable(said));
        QVERIFY2(said.contains("\r\nEntry 1 \"Starcraft v2\": its first MPQ field (16 bytes at "
                               "position 12) overlaps the word \"Starcraft\" at position 10"),
                 qPrintable(said));
        QVERIFY2(said.contains("\r\nEntry 2 \"StarEdit v3\": its first MPQ field (16 bytes at "
                               "position 100) overlaps its second MPQ field (16 bytes at position "
                               "110)"),
                 qPrintable(said));
        QVERIFY2(said.endsWith("\r\nThe other entries are used."), qPrintable(said));

        // Thousands in a crafted table: the first ten, then how many more.
        table.clear();
        // Entries 0 to 9 are listed, and 1000 less these ten gives the 990 of the last lines.
        for (int k = 0; k < 1000; ++k) {
            const auto e = corvatel::test::Entry("Starcraft v2", {"10", "12"});
            table.insert(table.end(), e.begin(), e.end());
        }
        write("app/ExeData.tbl", corvatel::test::TableBytes(table));
        start();
        QCOMPARE(questions->messages.size(), std::size_t{1});
        const QString many = questions->messages[0].text;
        QVERIFY2(many.contains("\r\nEntry 9 \"Starcraft v2\""), qPrintable(many));
        QVERIFY2(!many.contains("\r\nEntry 10 "), qPrintable(many));
        QVERIFY2(many.endsWith("\r\n... and 990 more.\r\nThe other entries are used."),
                 qPrintable(many));
    }

    // Keys on the focused control of the window; the open file has an archive
    // or not, so that the button is enabled.
    void keysOnTheControls_data() {
        // The archive column makes the button under test usable: Import needs a file without an
        // archive, Extract and Remove one with it. A disabled button would take no key.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("result");
        const QString remove = TextOf(messages::ConfirmRemove());
        QTest::newRow("Enter on Edit mpq filenames")
            << "Command1" << int(Qt::Key_Return) << true << "name editor";
        QTest::newRow("keypad Enter on Edit mpq filenames")
            << "Command1" << int(Qt::Key_Enter) << true << "name editor";
        QTest::newRow("Enter on Import")
            << "Command2" << int(Qt::Key_Return) << false << "open dialog";
        QTest::newRow("Enter on Extract")
            << "Command3" << int(Qt::Key_Return) << true << "save dialog";
        QTest::newRow("Enter on Remove") << "Command4" << int(Qt::Key_Return) << true << remove;
        QTest::newRow("Space on Remove") << "Command4" << int(Qt::Key_Space) << true << remove;
        // Enter in a box must not press a button: the window has none that acts as its default.
        QTest::newRow("Enter in a text box") << "Text1" << int(Qt::Key_Return) << true << "nothing";
    }
    void keysOnTheControls() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(bool, archive);
        QFETCH(QString, result);
        const std::string bytes = archive ? GameWithArchive() : BuiltinGameExe(1);
        write("game.exe", bytes);
        open(path("game.exe"));
        activate();
        QWidget* focused = child<QWidget>(qPrintable(control));
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        scriptFor(result);
        // Counted after the open, so that its dialog is not taken for what the key did.
        const std::size_t asked = questions->dialogs.size(), told = questions->messages.size();
        bool editor = false;
        ModalWatchdog watchdog;
        QTimer closeEditor;  // the name editor is modal: closed as soon as it runs
        closeEditor.setSingleShot(true);
        connect(&closeEditor, &QTimer::timeout, [&] {
            if (auto* m = qobject_cast<Mpq*>(QApplication::activeModalWidget())) {
                editor = true;
                m->close();
            }
        });
        // Started before the key is sent, since the key on the first button does not return until
        // the editor has closed; the timer then fires in the editor's loop. In the other rows it
        // finds no editor and leaves the flag false.
        closeEditor.start(0);
        QTest::keyClick(focused, Qt::Key(key));
        QCOMPARE(outcome(asked, told, editor), result);
        // Dialogs are cancelled and the removal is refused, so whatever the key started, the file
        // must hold the bytes it had.
        VERIFY_SAME_BYTES(read("game.exe"), bytes);
    }

    // Closing the window with a field typed in asks whether to save it;
    // Cancel keeps the window, No closes it and leaves the file as it was.
    void closingWithWorkNotSavedAsks() {
        write("game.exe", BuiltinGameExe(1));
        open(path("game.exe"));
        text(2)->setFocus();
        // The text is selected and typed over like a user's edit. Setting it from the program
        // would not count as work to be saved, as the Exit row of the shortcuts shows.
        text(2)->selectAll();
        type(text(2), "\\k.mpq");
        questions->answer(Answer::Cancel);
        // close() returns false when the window refuses the request, which is what Cancel leads
        // to.
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QCOMPARE(questions->texts(),
                 std::vector<QString>{"Save changes to \"" + path("game.exe") + "\"?"});
        QCOMPARE(questions->messages.back().buttons, Buttons::YesNoCancel);
        questions->answer(Answer::No);
        QVERIFY(window->close());
        // The edit was still unsaved after the Cancel, so the second close asked again.
        QCOMPARE(questions->messages.size(), std::size_t{2});
        VERIFY_SAME_BYTES(read("game.exe"), BuiltinGameExe(1));
    }

    // The standard shortcuts of the File menu, shown beside its items, work
    // without the menu having been opened.
    void shortcuts_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("result");
        QTest::newRow("Open") << "mnuFOpen" << QKeySequence("Ctrl+O") << "open dialog";
        QTest::newRow("Save") << "mnuFSave" << QKeySequence("Ctrl+S") << "saved";
        QTest::newRow("Save As") << "mnuFSaveAs" << QKeySequence("Ctrl+Shift+S") << "save dialog";
        QTest::newRow("Exit") << "mnuFExit" << QKeySequence("Ctrl+Q") << "closed";
    }
    void shortcuts() {
        QFETCH(QString, item);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, result);
        // Read from the action, so the keys shown beside the item and those that trigger it are
        // the same setting.
        QCOMPARE(child<QAction>(qPrintable(item))->shortcut(), keys);
        write("game.exe", BuiltinGameExe(1));
        open(path("game.exe"));
        // Set by the program and not typed: Save writes it, but the window does not treat it as
        // unsaved work, and so the Exit row can expect the window to close without a question.
        text(2)->setText("\\k.mpq");
        activate();
        scriptFor(result);
        const std::size_t asked = questions->dialogs.size(), told = questions->messages.size();
        QTest::keySequence(window.get(), keys);
        // A save shows neither dialog nor message and would look like "nothing" to outcome(), so
        // it is recognised by the bytes in the file first.
        const bool saved = read("game.exe") == BuiltinGameExe(1, {"\\patch_rt.mpq", "\\k.mpq"});
        QCOMPARE(saved ? QString("saved") : outcome(asked, told, false), result);
    }

    // A file dropped anywhere on the window, over a text box too, opens as
    // File > Open would open it; anything else dropped is refused.
    // A file whose name is not UTF-8 (Latin-1 bytes) dropped on the window
    // opens: its path reaches the core as the file system's bytes.
    void aDroppedFileNamedInLatin1Opens() {
        // A lone byte E9 followed by a dot is not valid UTF-8, so this name would be lost in any
        // conversion through UTF-8 text.
        const std::string name = PathToCore(dir->path()) + "/caf\xe9.exe";
        {
            std::ofstream out(name, std::ios::binary);
            const std::string bytes = BuiltinEditorExe(1);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        dropFile(name);
        // Compared as bytes: a replacement character or a re-encoded é in the path would differ
        // here even if the file had opened.
        QCOMPARE(session->exe.file, name);
        QCOMPARE(label("SVersion")->text(), QString("StarEdit (BW) v1.05"));
        QVERIFY(questions->messages.empty());
    }

    void drops_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<bool>("opens");
        QTest::newRow("one file") << QStringList{"drop.exe"} << true;
        QTest::newRow("two files") << QStringList{"drop.exe", "game.exe"} << false;
        QTest::newRow("a folder") << QStringList{"folder"} << false;
        QTest::newRow("a remote file") << QStringList{"https://example.org/drop.exe"} << false;
    }
    void drops() {
        QFETCH(QStringList, dropped);
        QFETCH(bool, opens);
        write("game.exe", BuiltinGameExe(0));
        open(path("game.exe"));
        write("drop.exe", BuiltinEditorExe(1));
        QDir().mkpath(path("folder"));
        QList<QUrl> urls;
        // A name with a colon is taken as a whole address, the others as files in the temporary
        // folder.
        for (const QString& name : dropped)
            urls << (name.contains(':') ? QUrl(name) : QUrl::fromLocalFile(path(name)));
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = text(1)->rect().center();
        // Both events go to the text box, which as a line edit has drop handling of its own; the
        // window has to get hold of them before it.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text(1), &enter);
        QCOMPARE(enter.isAccepted(), opens);
        // Sent even where the drag was refused, in which case it has to change nothing.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text(1), &drop);

        // A refused drop leaves game.exe current, so the checks below serve both kinds of row.
        const QString current = opens ? path("drop.exe") : path("game.exe");
        QCOMPARE(Shown(window->fileDialog()).FileName, current);
        QCOMPARE(session->exe.file, PathToCore(current));
        QCOMPARE(label("SVersion")->text(),
                 QString(opens ? "StarEdit (BW) v1.05" : "Starcraft (BW) v1.04"));
        QCOMPARE(Shown(window->fileDialog()).Filter,
                 QString("StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*"));
        QCOMPARE(window->fileDialog().Flags, 4102);
        // The text box took nothing; no dialog was shown for the drop.
        QCOMPARE(text(1)->text(), FromBytes(session->exe.view.boxes[0].text));
        // The one dialog is that of the open at the beginning; the drop added none.
        QCOMPARE(questions->dialogs.size(), std::size_t{1});
        QVERIFY(questions->messages.empty());
    }

    // The caption's tooltip names the current file; the title stays the program's.
    void theVersionCaptionNamesTheFile() {
        QCOMPARE(label("SVersion")->toolTip(), QString());
        write("game.exe", BuiltinGameExe(0));
        open(path("game.exe"));
        QCOMPARE(label("SVersion")->toolTip(), path("game.exe"));
        // No answer is scripted besides the name: for a file without an archive Save As has
        // nothing to ask.
        questions->chooseFile(path("copy.exe"));
        choose("mnuFSaveAs");
        QCOMPARE(label("SVersion")->toolTip(), path("copy.exe"));
        QCOMPARE(window->windowTitle(), QString("Corvatel Edit"));
    }

    // A text longer than its box is shown from its first character.
    void longFieldsShowTheirStart() {
        write("StarEdit.exe", BuiltinEditorExe(0));
        open(path("StarEdit.exe"));
        QLineEdit* box = text(4);
        QCOMPARE(box->text(), QString("staredit\\scenario.chk"));
        // The condition the test rests on: with a font in which the text fits, the checks below
        // would prove nothing.
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) > box->width(),
                 "the text must be longer than its box");
        // Setting a line edit's text leaves the cursor at its end, which scrolls a long text to
        // its tail. The cursor has to be moved back for the start to be seen.
        QCOMPARE(box->cursorPosition(), 0);
        // Drawn so: the first character sits at the box's left edge.
        QVERIFY(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < box->width() / 4);
    }

    // A box whose field has no position looks disabled, unlike an empty box
    // that takes typing; both show their frame.
    void aDisabledBoxLooksDisabled() {
        std::vector<std::string> entry =
            corvatel::test::Entry("StarEdit v1.00", {"11", "101", "0", "0", "201", "0"});
        write("app/ExeData.tbl", corvatel::test::TableBytes(entry));
        start();
        // The first field is at a known position but empty, so no letters are drawn and the pixel
        // at the middle of its box is plain background.
        write("old.exe", ExeBuilder(400).put(11, "StarEdit").field(101, 16, "").bytes());
        open(path("old.exe"));
        QVERIFY(text(1)->isEnabled() && text(1)->text().isEmpty());
        QVERIFY(!text(2)->isEnabled());
        // It says why.
        QCOMPARE(text(1)->toolTip(), QString());
        QCOMPARE(text(2)->toolTip(), FromUtf8(messages::kUnknownPositionTip));
        // The boxes are children of the widget pictured, so their geometry gives places in the
        // picture directly.
        const QImage shot = window->centralWidget()->grab().toImage();
        auto inside = [&](QLineEdit* box) {
            const QRect r = box->geometry();
            return QColor(shot.pixel(r.center()));
        };
        // One pixel in from the left edge, at half height, where the frame is drawn rather than
        // the background.
        auto edge = [&](QLineEdit* box) {
            const QRect r = box->geometry();
            return QColor(shot.pixel(r.left() + 1, r.center().y()));
        };
        QCOMPARE(inside(text(1)), QColor(Qt::black));
        // Black is the background of a box that takes typing; a disabled one must differ from it
        // even when both are empty.
        QVERIFY(inside(text(2)) != QColor(Qt::black));
        QVERIFY(edge(text(1)) != QColor(Qt::black));
    }

    // Another program changes the open file before a command of this window
    // acts on it: nothing is written, and the user is told to open it again,
    // or that it is no longer there when it was deleted or moved away.
    void aFileChangedByAnotherProgramIsLeftAlone_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("archive");  // the file has one when opened
        QTest::addColumn<QString>("change");
        QTest::newRow("Import after an archive was appended")
            << "Import" << false << "archive appended";
        QTest::newRow("Import after a rewrite") << "Import" << false << "rewritten in place";
        QTest::newRow("Extract after a replacement")
            << "Extract" << true << "replaced by a longer file";
        QTest::newRow("Remove after a replacement")
            << "Remove" << true << "replaced by a longer file";
        QTest::newRow("Remove after more was appended") << "Remove" << true << "archive appended";
        QTest::newRow("Save after a rewrite") << "Save" << false << "rewritten in place";
        // Here neither length nor time gives the change away: what differs is that another file
        // now lies under the name, and that must be noticed too.
        QTest::newRow("Save after a replacement of the same length and time")
            << "Save" << true << "replaced, same length and time";
        QTest::newRow("Save As after an archive was appended")
            << "Save As" << false << "archive appended";
        QTest::newRow("Save after the file was removed") << "Save" << false << "removed";
        QTest::newRow("Save after the file was moved away") << "Save" << true << "moved away";
        QTest::newRow("Save As after the file was removed") << "Save As" << true << "removed";
        QTest::newRow("Extract after the file was removed") << "Extract" << true << "removed";
    }
    void aFileChangedByAnotherProgramIsLeftAlone() {
        QFETCH(QString, command);
        QFETCH(bool, archive);
        QFETCH(QString, change);
        namespace fs = std::filesystem;
        const std::string opened = archive ? GameWithArchive() : BuiltinGameExe(1);
        const QString exe = write("game.exe", opened);
        write("maps.mpq", ExeBuilder(0).archiveAt(0, 3000).bytes());
        open(exe);
        // Gives Save and Save As an edit to write, so that writing it over the other program's
        // change would show in the bytes.
        text(1)->setText("\\mine.mpq");

        const fs::path file = PathToCore(exe);
        // Taken before the change, so that a test can put the same time on another file or one
        // that is surely different.
        const auto time = fs::last_write_time(file);
        std::string changed = opened;
        if (change == "archive appended") {
            changed += ExeBuilder(0).archiveAt(0, 3000).bytes();
            write("game.exe", changed);
        } else if (change == "rewritten in place") {
            // One byte is changed and the length stays, so the time is what tells the two apart.
            changed[0] = 'X';
            write("game.exe", changed);
            // Set one second on by hand: the rewrite may come so soon after the open that the file
            // system gives both the same time.
            fs::last_write_time(file, time + std::chrono::seconds(1));
        } else if (change == "replaced by a longer file") {
            changed = ExeBuilder(opened.size() + 999'552).bytes();
            // The rename puts another file under the open file's name in one step, as programs do
            // that write a new copy first.
            fs::rename(PathToCore(write("new.exe", changed)), file);
        } else if (change == "replaced, same length and time") {
            const fs::path other = PathToCore(write("new.exe", changed));
            // The time is set before the rename, which keeps it: the new file arrives with the old
            // one's length and time.
            fs::last_write_time(other, time);
            fs::rename(other, file);
        } else if (change == "removed") {
            fs::remove(file);
        } else if (change == "moved away") {
            fs::rename(file, PathToCore(path("elsewhere.exe")));
        }
        const bool gone = change == "removed" || change == "moved away";

        // A file that is gone and a file that is different have separate messages; both texts are
        // built by the program and their opening words checked further down.
        const QString said = TextOf(gone ? messages::FileGone(PathToCore(exe))
                                         : messages::FileChanged(PathToCore(exe)));
        if (command == "Import") {
            questions->chooseFile(path("maps.mpq"));
            QTest::mouseClick(button(2), Qt::LeftButton);
        } else if (command == "Extract") {
            questions->chooseFile(path("out.mpq"));
            QTest::mouseClick(button(3), Qt::LeftButton);
        } else if (command == "Remove") {
            // The answer is Yes, so it is the change that stops the cut and not the user.
            questions->answer(Answer::Yes);
            QTest::mouseClick(button(4), Qt::LeftButton);
        } else if (command == "Save") {
            choose("mnuFSave");
        } else {
            // No answer about the archive is scripted, though in one row the file had one: the
            // file's absence must be told before that question is asked.
            questions->chooseFile(path("copy.exe"));
            choose("mnuFSaveAs");
        }
        QVERIFY(!questions->messages.empty());
        QCOMPARE(questions->texts().back(), said);
        QVERIFY(said.startsWith(
            "\"" + exe +
            (gone ? "\" no longer exists" : "\" has been changed by another program")));
        // A save must not bring a removed file back by creating it anew.
        if (gone)
            QVERIFY(!QFile::exists(exe));
        else
            VERIFY_SAME_BYTES(read("game.exe"), changed);
        QVERIFY(!QFile::exists(path("out.mpq")));
        QVERIFY(!QFile::exists(path("copy.exe")));
        QCOMPARE(Shown(window->fileDialog()).FileName, exe);
        // The window goes on showing the file as it was opened: where an archive was appended by
        // the other program, Import is still enabled.
        QCOMPARE(button(2)->isEnabled(), !archive);

        // Opened again, the file is the program's to change once more.
        if (gone) return;
        open(exe);
        // Counted after the second open. With the file's present state taken in, the same save
        // goes through without a word.
        const std::size_t told = questions->messages.size();
        choose("mnuFSave");
        QCOMPARE(questions->messages.size(), told);
    }

    // The program's own writes, failed ones included, are no change by
    // another program: each command takes the file's stamp again.
    void theProgramsOwnWritesAreNoChange() {
        const std::string plain = BuiltinGameExe(1);
        const QString exe = write("game.exe", plain);
        // Three mebibytes, more than the copy takes in one write, so that a fault on the second
        // write strikes part way through it.
        const std::string maps = ExeBuilder(0).archiveAt(0, std::size_t{3} << 20).bytes();
        write("maps.mpq", maps);
        open(exe);

        // Disk full part way through the copy: cut back to exactly the file it
        // was. The file's length is no multiple of 512: not padded.
        questions->chooseFile(path("maps.mpq"));
        // The executable does not end on a boundary of 512 bytes, so the import asks about
        // padding; No leaves the length alone, and the archive is expected directly behind the
        // last byte.
        questions->answer(Answer::No);
        io::FaultInjector::failAt(io::Op::Write, 2, ENOSPC);
        QTest::mouseClick(button(2), Qt::LeftButton);
        io::FaultInjector::reset();
        QCOMPARE(questions->texts().back(), QString("Disk full."));
        VERIFY_SAME_BYTES(read("game.exe"), plain);

        questions->chooseFile(path("maps.mpq"));
        questions->answer(Answer::No);
        // The failed import wrote to the file and cut it back, which changes its time. This one
        // succeeds only if the window took note of the file again after the failure.
        QTest::mouseClick(button(2), Qt::LeftButton);
        VERIFY_SAME_BYTES(read("game.exe"), plain + maps);
        text(1)->setText("\\a.mpq");
        // Save, Remove, Save As and Save follow one another without the file being opened again,
        // so a stale note of its state after any of them would stop the next.
        choose("mnuFSave");
        questions->answer(Answer::Yes);
        QTest::mouseClick(button(4), Qt::LeftButton);
        VERIFY_SAME_BYTES(read("game.exe"), BuiltinGameExe(1, {"\\a.mpq"}));
        questions->chooseFile(path("copy.exe"));
        choose("mnuFSaveAs");
        text(2)->setText("\\b.mpq");
        choose("mnuFSave");
        VERIFY_SAME_BYTES(read("copy.exe"), BuiltinGameExe(1, {"\\a.mpq", "\\b.mpq"}));
        // The message about another program's change contains this word, and none of the commands
        // may have given it.
        for (const QString& t : questions->texts()) QVERIFY2(!t.contains("changed"), qPrintable(t));
    }

    // Names found inside the archive go with it: after Remove, Import and
    // Save As without the archive only the names whose bytes still lie in the
    // executable are kept, listed and written, and no save writes past the
    // end of the file.
    void foundNamesGoWithTheArchive_data() {
        // "find" lists the names and leaves them as they are; "rename" also changes the one inside
        // the archive, which gives a later save something to write at its place.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("file");   // the file the steps end in
        QTest::addColumn<bool>("imported");  // it ends with maps.mpq appended
        QTest::newRow("found, Remove, Import, Save")
            << QStringList{"find", "Remove", "Import", "Save"} << "game.exe" << true;
        QTest::newRow("renamed, Remove, Save")
            << QStringList{"rename", "Remove", "Save"} << "game.exe" << false;
        QTest::newRow("renamed, Save As without the archive, Import")
            << QStringList{"rename", "Save As without", "Import"} << "copy.exe" << true;
    }
    void foundNamesGoWithTheArchive() {
        QFETCH(QStringList, steps);
        QFETCH(QString, file);
        QFETCH(bool, imported);
        // One name lies in the executable and one 1000 bytes into the archive. Builder positions
        // count from 1 while the archive's offset counts from 0, hence the 1001.
        const std::string game = ExeBuilder(0)
                                     .put(1, BuiltinGameExe(1))
                                     .archiveAt(kGameArchiveAt, 5000)
                                     .put(kGameArchiveAt + 1001, B("\\inner.mpq\0"))
                                     .bytes();
        // With 3000 bytes this archive again covers the place 1000 bytes in. A name kept by
        // mistake would then be written into the imported archive, and without an import past the
        // end of the file.
        const std::string maps = ExeBuilder(0).archiveAt(0, 3000).bytes();
        write("game.exe", game);
        write("maps.mpq", maps);
        open(path("game.exe"));
        for (const QString& step : steps) {
            if (step == "find" || step == "rename") {
                // The first name lies in the executable and survives the archive's removal; the
                // second lies inside the archive and has to go with it.
                editNames([&](Mpq& editor) {
                    findName(editor, "patch_rt");
                    findName(editor, "inner.mpq", step == "rename" ? "x.mpq" : "");
                });
            } else if (step == "Remove") {
                questions->answer(Answer::Yes);
                QTest::mouseClick(button(4), Qt::LeftButton);
            } else if (step == "Import") {
                // No answer about padding is needed here: the executable ends where the first
                // archive began, on a boundary already.
                questions->chooseFile(path("maps.mpq"));
                QTest::mouseClick(button(2), Qt::LeftButton);
            } else if (step == "Save") {
                choose("mnuFSave");
            } else {
                // Taking No drops the archive from the copy, and the copy becomes current, so a
                // following Import goes into copy.exe and not game.exe.
                questions->chooseFile(path("copy.exe"));
                questions->answer(Answer::No);
                choose("mnuFSaveAs");
            }
        }
        const std::string head = game.substr(0, kGameArchiveAt);
        VERIFY_SAME_BYTES(read(file), imported ? head + maps : head);
        // The editor lists what the session kept through the steps: the name from the executable
        // and nothing from the archive.
        QCOMPARE(listedNames(), QStringList{"patch_rt.mpq"});
        // Read by a session that knows nothing of the steps, so the result rests on the file
        // alone. The executable's length is the same with and without a new archive behind it.
        Session again;
        QVERIFY(OpenFile(again, PathToCore(path(file))).ok());
        QCOMPARE(again.exe.HasArchive, imported);
        QCOMPARE(again.exe.ExeLength, std::uint64_t{kGameArchiveAt});
    }

    // A found name inside Text1's field and Text1 itself: whichever was
    // edited last is what the file holds, and after each Save the fields show
    // what it holds.
    void theLastEditOfAFieldAndAFoundNameWins_data() {
        // A rename replaces the name after the backslash inside the field, so "mine.mpq" appears
        // as "\mine.mpq". Finding a name without renaming it is no edit and must not override what
        // was typed.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");  // Text1 after each Save
        QTest::newRow("renamed, saved, typed, saved")
            << QStringList{"rename", "Save", "type", "Save"}
            << QStringList{"\\mine.mpq", "\\typed.mpq"};
        QTest::newRow("renamed, typed, saved")
            << QStringList{"rename", "type", "Save"} << QStringList{"\\typed.mpq"};
        QTest::newRow("typed, renamed, saved")
            << QStringList{"type", "rename", "Save"} << QStringList{"\\mine.mpq"};
        QTest::newRow("typed, found, saved")
            << QStringList{"type", "find", "Save"} << QStringList{"\\typed.mpq"};
        QTest::newRow("typed, saved, renamed, saved")
            << QStringList{"type", "Save", "rename", "Save"}
            << QStringList{"\\typed.mpq", "\\mine.mpq"};
    }
    void theLastEditOfAFieldAndAFoundNameWins() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        write("game.exe", BuiltinGameExe(1));
        open(path("game.exe"));
        // The first field's position for the version that the built file carries; it counts from
        // 1, as fieldIn expects.
        const FilePos pos = session->builtin.StarcraftMpq1Pos[1];
        QStringList saved;
        for (const QString& step : steps) {
            // Five characters after the backslash are searched for: "patch" in the file as built,
            // "typed" once that text has been saved. Text typed but not saved is not in the file
            // and could not be found.
            if (step == "rename" || step == "find") {
                // The name in the field as the file holds it now.
                const QString search = FromBytes(fieldIn("game.exe", pos).substr(1, 5));
                editNames([&](Mpq& editor) {
                    findName(editor, search, step == "rename" ? "mine.mpq" : "");
                });
            } else if (step == "type") {
                text(1)->setFocus();
                text(1)->selectAll();
                type(text(1), "\\typed.mpq");
            } else {
                choose("mnuFSave");
                // After a save the box and the file must agree, also when a rename in the editor,
                // and not the box, supplied the text.
                QCOMPARE(text(1)->text(), FromBytes(fieldIn("game.exe", pos)));
                saved << text(1)->text();
            }
        }
        QCOMPARE(saved, shown);
        QVERIFY(questions->messages.empty());
        // The other fields are as they were.
        VERIFY_SAME_BYTES(read("game.exe"),
                          BuiltinGameExe(1, {PathToCore(shown.back())}).substr(0, 1'000'000));
    }

    void exitClosesTheWindow() {
        // Nothing has been opened or typed, so there is no unsaved work to ask about.
        choose("mnuFExit");
        QVERIFY(!window->isVisible());
    }
    void archiveButtonsRunTheirCommands() {
        const std::string original = GameWithArchive();
        write("StarCraft.exe", original);
        open(path("StarCraft.exe"));
        // A copy of the dialog's settings. Extract changes the proposed name for its own use, and
        // the comparison after it shows that everything was put back.
        const FileDialog before = window->fileDialog();
        text(1)->selectAll();
        // The archive commands must not write the fields along the way; the comparisons of whole
        // files below would show this text if they did.
        type(text(1), "typed.mpq");  // not saved; the commands leave it alone

        // Extract proposes StarCraft.mpq; the dialog is put back afterwards.
        questions->chooseFile(path("StarCraft.mpq"));
        QTest::mouseClick(button(3), Qt::LeftButton);
        // The proposal is the executable's own path with its extension exchanged.
        QCOMPARE(questions->dialogs.back().state.FileName, path("StarCraft.mpq"));
        VERIFY_SAME_BYTES(read("StarCraft.mpq"), original.substr(kGameArchiveAt));
        QVERIFY(window->fileDialog() == before);

        questions->answer(Answer::Yes);
        // Remove leaves the executable alone in the file, after which the buttons change places:
        // Import on, Extract and Remove off.
        QTest::mouseClick(button(4), Qt::LeftButton);
        VERIFY_SAME_BYTES(read("StarCraft.exe"), original.substr(0, kGameArchiveAt));
        QVERIFY(button(2)->isEnabled());
        QVERIFY(!button(3)->isEnabled());
        QVERIFY(!button(4)->isEnabled());

        // The archive extracted above is imported again, so the file must come back to its
        // original bytes, which ties the three commands together.
        questions->chooseFile(path("StarCraft.mpq"));
        QTest::mouseClick(button(2), Qt::LeftButton);
        // The synthetic archive has no tables: the archive library's warning
        // follows the success.
        const auto told = questions->texts();
        // The success is the last message but one, as the warning about the archive's contents
        // comes after it.
        QCOMPARE(told.at(told.size() - 2), "\"" + path("StarCraft.mpq") +
                                               "\" was imported into \"" + path("StarCraft.exe") +
                                               "\" successfully.");
        QVERIFY(told.back().startsWith("\"" + path("StarCraft.mpq") + "\": the archive "));
        VERIFY_SAME_BYTES(read("StarCraft.exe"), original);
        QVERIFY(!button(2)->isEnabled());
        QVERIFY(button(3)->isEnabled());
        QVERIFY(button(4)->isEnabled());
        // The typed text outlasted all three commands and is still waiting to be saved.
        QCOMPARE(text(1)->text(), QString("typed.mpq"));
        QCOMPARE(Shown(window->fileDialog()).FileName, path("StarCraft.exe"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
