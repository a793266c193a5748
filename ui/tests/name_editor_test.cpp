#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>

#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/name_editor.h"
#include "ui/questions.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
using corvatel::test::B;
using corvatel::test::BuiltinGameExe;
using corvatel::test::Entry;
using corvatel::test::ExeBuilder;
using corvatel::test::TableBytes;
using corvatel::ui::test::Child;
using corvatel::ui::test::ModalWatchdog;
using corvatel::ui::test::ReadFile;
using corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::Shown;
using corvatel::ui::test::WriteFile;

namespace {

// Positions are one-based, as the expected offsets show: the field at 101 starts with a backslash,
// so a search for stardat.mpq gives 102. The text dat.mpq starts four bytes later, at 106, inside
// the same name, which gives the tests two overlapping entries of different lengths from one
// field. Moving a field means changing the expected offsets below.
const std::string kExe = ExeBuilder(400)
                             .field(101, 16, "\\Stardat.mpq")
                             .field(201, 16, "\\Broodat.mpq")
                             .field(301, 16, "rez\\gluexit.bin")
                             .bytes();

// Goes through FromBytes, the application's own conversion from bytes to text, so that names read
// from the session compare as the window would show them.
QString Q(const std::string& s) { return FromBytes(s); }

// Returns what the rows display, top to bottom. This is not the raw name: control bytes appear
// escaped here, so tests of the exact bytes look at session.exe.FoundNames instead.
std::vector<QString> Items(const QListWidget* list) {
    std::vector<QString> out;
    out.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text());
    return out;
}

}  // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which it calls around each
// test and each data row, and keys_data, which supplies the rows for keys. The temporary directory
// lives as long as this object, so files written by one test are still there for the next; a new
// test should use its own file names or rewrite what it needs.
class NameEditorTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Handed to the windows, which change it in place. The tests read results from here after
    // close(), and a second window on the same session starts from what the first one left.
    Session session;
    // Answers the windows' questions and records them. A test sets the file to choose before the
    // command that asks for it, then looks at dialogs and messages.
    ScriptedQuestions questions;
    std::string versionTable;

    // Gives the form of path that the session and the table reader take; the windows' file dialogs
    // are given the QString from dir.filePath directly.
    std::string path(const char* name) const {
        return PathToCore(dir.filePath(QLatin1String(name)));
    }
    void write(const char* name, const std::string& bytes) const {
        WriteFile(dir.filePath(QLatin1String(name)), bytes);
    }
    std::string read(const char* name) const { return ReadFile(dir.filePath(QLatin1String(name))); }

private slots:
    // Both files are rewritten each time because the directory is shared: anEmptyNameLeavesNoRoom,
    // for one, overwrites game.exe. ExeData.tbl has to exist before Startup is pointed at the
    // directory. Startup gets no exe path here, so the file to search is set afterwards; setting
    // it earlier would be undone by the fresh Session.
    void init() {
        versionTable = TableBytes(Entry("Starcraft v1.16", {"50", "1000", "0", B("\0"), "0", "0"}));
        write("ExeData.tbl", versionTable);
        write("game.exe", kExe);
        session = Session{};
        Startup(session, PathToCore(dir.path()), "");
        session.exe.file = path("game.exe");
        questions = ScriptedQuestions{};
    }
    // Catches a question that no test step had prepared for, even in a test that does not look at
    // questions itself. Since init replaces the object, the count belongs to the test that has
    // just run.
    void cleanup() { QCOMPARE(questions.unscripted, 0); }

    void windowLooksAsDesigned() {
        Mpq w(session, questions);
        QCOMPARE(w.windowTitle(), QString("Mpq Filename Editor"));
        QCOMPARE(w.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w.size(), QSize(Twips(6015), Twips(2850)));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.pos(), QPoint(Twips(1365), Twips(2355)));
        QCOMPARE(w.palette().color(QPalette::Window), QColor(Qt::black));

        // One expected control, looked up by its object name. The caption is compared for labels
        // and push buttons alone, so the empty captions of the boxes and the list are
        // placeholders. A true value in black means white text on a black background.
        struct Control {
            const char* name;
            QRect rect;
            QString caption;
            bool black;
        };
        const Control controls[] = {
            {"Label2", TwipsRect(120, 0, 1455, 255), "Filename", true},
            {"AddText", TwipsRect(0, 240, 3015, 285), "", true},
            {"Command1", TwipsRect(3120, 240, 735, 255), "Add", false},
            {"Label1", TwipsRect(120, 600, 1455, 255), "Mpq Filenames", true},
            {"MpqList", TwipsRect(0, 840, 3015, 2010), "", true},
            {"NameText", TwipsRect(3120, 840, 2895, 285), "", true},
            {"Command2", TwipsRect(3120, 1200, 1215, 375), "Load List", false},
            {"Command3", TwipsRect(3120, 1680, 1215, 375), "Save List", false},
        };
        for (const Control& c : controls) {
            auto* widget = w.findChild<QWidget*>(QLatin1String(c.name));
            // Passing the name as the message tells which control is absent, since the loop shares
            // one line for all of them.
            QVERIFY2(widget, c.name);
            QCOMPARE(widget->geometry(), c.rect);
            if (auto* l = qobject_cast<QLabel*>(widget)) QCOMPARE(l->text(), c.caption);
            if (auto* b = qobject_cast<QPushButton*>(widget)) QCOMPARE(b->text(), c.caption);
            // The colours of the control as it takes typing (the rename box
            // is disabled until a row is selected).
            const QPalette p = widget->palette();
            // Each kind of widget paints with its own palette roles, so the roles are picked by
            // type: ButtonText and Button for push buttons, WindowText and Window for labels, Text
            // and Base for the boxes and the list.
            const QColor text =
                p.color(QPalette::Active, qobject_cast<QPushButton*>(widget) ? QPalette::ButtonText
                                          : qobject_cast<QLabel*>(widget)    ? QPalette::WindowText
                                                                             : QPalette::Text);
            const QColor back =
                p.color(QPalette::Active, qobject_cast<QLabel*>(widget)        ? QPalette::Window
                                          : qobject_cast<QPushButton*>(widget) ? QPalette::Button
                                                                               : QPalette::Base);
            // Compares two truth values, so it works both ways: a control marked black must have
            // both colours, and a push button must not have the pair.
            QCOMPARE(back == QColor(Qt::black) && text == QColor(Qt::white), c.black);
        }
        QVERIFY(!w.list()->isSortingEnabled());
        QCOMPARE(Shown(w.fileDialog()).DefaultExt, QString("*.tbl"));
        QCOMPARE(Shown(w.fileDialog()).Filter, QString("TBL Files (*.tbl)|*.tbl"));

        // Only Latin-1 gets into the text boxes.
        for (QLineEdit* box : {w.addText(), w.nameText()}) {
            // The two letters é and ÿ are U+00E9 and U+00FF, the second being the last code of
            // Latin-1, while the euro sign is U+20AC and lies outside it. One such character is
            // enough to make the whole text invalid. The text and position are variables because
            // validate() takes both by non-const reference.
            QString text = QString::fromUtf8("\xC3\xA9\xE2\x82\xAC");  // é and the euro sign
            int at = 0;
            QVERIFY(box->validator());
            QCOMPARE(box->validator()->validate(text, at), QValidator::Invalid);
            text = QString::fromUtf8("\xC3\xA9\xC3\xBF");
            QCOMPARE(box->validator()->validate(text, at), QValidator::Acceptable);
        }

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.addText()));
        std::vector<QWidget*> order;
        QWidget* next = w.addText();
        // Walks the focus chain from the search box and collects six stops. The chain also holds
        // inner widgets, such as the list's viewport, which the parent check skips. It looks at
        // the focus policy and not at whether a widget is enabled, so the rename box is counted
        // although no row is selected yet.
        for (int i = 0; i < 6; ++i, next = next->nextInFocusChain()) {
            // Tab passes over labels and the list's own parts.
            while (next->parentWidget() != &w || !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            order.push_back(next);
        }
        const std::vector<QWidget*> expected{w.addText(),  w.addButton(),  w.list(),
                                             w.nameText(), w.loadButton(), w.saveButton()};
        QVERIFY(order == expected);
        w.close();
        QVERIFY(!w.isVisible());
    }

    // The list shows a frame like the text boxes', empty as well: the frame
    // is not black, the inside is (dark grey for a disabled box).
    void theListAndTheBoxesShowTheirFrames() {
        Mpq w(session, questions);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage shot = w.grab().toImage();
        for (QWidget* c : {static_cast<QWidget*>(w.list()), static_cast<QWidget*>(w.addText()),
                           static_cast<QWidget*>(w.nameText())}) {
            const QRect r = c->geometry();
            bool framed = false;
            // Samples the two leftmost pixel columns at mid-height, where one pixel that is not
            // black is enough to count as a frame. geometry() is relative to the window, as is the
            // grabbed picture, so the coordinates can be used directly.
            for (int x = r.left(); x < r.left() + 2; ++x)
                framed = framed || QColor(shot.pixel(x, r.center().y())) != QColor(Qt::black);
            QVERIFY2(framed, qPrintable(c->objectName()));
            // A disabled box (the rename box, no row selected) is dark grey.
            QCOMPARE(QColor(shot.pixel(r.center())),
                     c->isEnabled() ? QColor(Qt::black) : QColor(64, 64, 64));
        }
        w.close();
    }

    // Keys from the search box, holding "broodat.mpq", with two names found
    // and nothing selected. Words are key names; anything else is typed. The
    // result: the items, the rename box, whether the window is open, the
    // dialog asked for, and the found names once closed (~ for a zero byte).
    void keys_data() {
        // The keys are split at single spaces and sent in turn, so a closing key such as Escape
        // has to come last. A result that ends in "dialog" also makes keys() prepare a cancelled
        // file choice.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        const QString found = "Stardat.mpq,dat.mpq";
        QTest::newRow("Enter in the search box")
            << "Return" << found + ",Broodat.mpq | name: | open";
        QTest::newRow("keypad Enter in the search box")
            << "Enter" << found + ",Broodat.mpq | name: | open";
        QTest::newRow("Enter on Add") << "Tab Return" << found + ",Broodat.mpq | name: | open";
        QTest::newRow("Space on Add") << "Tab Space" << found + ",Broodat.mpq | name: | open";
        // Add is the default button for the search box only.
        QTest::newRow("Enter in the list")
            << "Tab Tab Return" << found + " | name:Stardat.mpq | open";
        QTest::newRow("Enter in the rename box")
            << "Tab Tab Space Tab Return" << found + " | name:Stardat.mpq | open";
        // A row made current by the keys is selected: the rename box renames it.
        QTest::newRow("Tab onto the list selects its current row")
            << "Tab Tab Tab End Backspace"
            << "Stardat.mp,dat.mpq | name:Stardat.mp | open";
        QTest::newRow("Space in the list selects its row")
            << "Tab Tab Space Tab End Backspace"
            << "Stardat.mp,dat.mpq | name:Stardat.mp | open";
        QTest::newRow("Down in the list selects the next row")
            << "Tab Tab Down Tab End Backspace"
            << "Stardat.mpq,dat.mp | name:dat.mp | open";
        // The fourth Tab lands here because passing through the list has enabled the rename box,
        // which takes a stop of its own. For the same reason the result shows Stardat.mpq in that
        // box.
        QTest::newRow("Enter on Load List")
            << "Tab Tab Tab Tab Return" << found + " | name:Stardat.mpq | open | open dialog";
        QTest::newRow("Enter on Save List")
            << "Tab Tab Tab Tab Tab Return" << found + " | name:Stardat.mpq | open | save dialog";
        QTest::newRow("Esc in the search box")
            << "Escape" << found + " | name: | closed | Stardat.mpq,dat.mpq";
        QTest::newRow("Esc on Add")
            << "Tab Escape" << found + " | name: | closed | Stardat.mpq,dat.mpq";
        // The rename removes one of 11 characters, so the stored name is Stardat.mp and one zero
        // byte, shown as ~. The visible row has no such mark, which is why the row and the stored
        // name differ in the expected text.
        QTest::newRow("Esc in the list after a rename")
            << "Tab Tab Space Tab End Backspace Backtab Escape"
            << "Stardat.mp,dat.mpq | name:Stardat.mp | closed | Stardat.mp~,dat.mpq";
        QTest::newRow("Esc in the rename box")
            << "Tab Tab Tab Escape" << found + " | name:Stardat.mpq | closed | Stardat.mpq,dat.mpq";
    }
    void keys() {
        QFETCH(QString, keys);
        QFETCH(QString, result);
        Mpq w(session, questions);
        for (const char* search : {"stardat.mpq", "dat.mpq"}) {
            w.addText()->setText(QLatin1String(search));
            w.addCommand();
        }
        w.addText()->setText("broodat.mpq");
        // No file chosen stands for a cancelled dialog, so the list stays as it was and the dialog
        // is still recorded. It has to be set before the keys are sent, because the command asks
        // during the key press.
        if (result.endsWith("dialog")) questions.chooseFile(std::nullopt);
        session.table.clear();  // borrowed by list commands; closing reads it again
        w.show();
        // QApplication::focusWidget() is null while no window of the application is active, so
        // waiting for the window to be exposed would not be enough here.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.addText()));
        const std::map<QString, Qt::Key> named{{"Tab", Qt::Key_Tab},
                                               {"Backtab", Qt::Key_Backtab},
                                               {"Space", Qt::Key_Space},
                                               {"Return", Qt::Key_Return},
                                               {"Enter", Qt::Key_Enter},
                                               {"Escape", Qt::Key_Escape},
                                               {"Down", Qt::Key_Down},
                                               {"End", Qt::Key_End},
                                               {"Backspace", Qt::Key_Backspace}};
        for (const QString& k : keys.split(' ')) {
            // Looked up again for each key, because the previous one may have moved the focus. The
            // check below turns a row that goes on typing after the window has closed into a plain
            // failure instead of a null widget.
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(focused && w.isVisible(), "a key after the window closed");
            if (auto it = named.find(k); it != named.end())
                QTest::keyClick(focused, it->second);
            else
                QTest::keyClicks(focused, k);
        }
        const std::vector<QString> items = Items(w.list());
        QString state = QStringList(items.begin(), items.end()).join(',') +
                        " | name:" + w.nameText()->text() +
                        (w.isVisible() ? " | open" : " | closed");
        for (const auto& d : questions.dialogs)
            state += d.save ? " | save dialog" : " | open dialog";
        if (!w.isVisible()) {
            QStringList names;
            // The name is taken by value so that replacing the zero bytes for display leaves the
            // session's own names alone.
            for (std::string name : session.exe.FoundNames) {
                std::replace(name.begin(), name.end(), '\0', '~');
                names << Q(name);
            }
            state += " | " + names.join(',');
            // Emptied before the window was shown, the table can match the file only if closing
            // has read it back.
            StringTable table;
            QVERIFY(ReadStringTable(path("ExeData.tbl"), table).ok());
            QVERIFY(session.table == table);
        }
        QCOMPARE(state, result);
    }

    // A name with a line break is listed on one line.
    void controlBytesAreListedEscaped() {
        Mpq w(session, questions);
        w.addText()->setText("broodat");
        w.addCommand();
        // Without a selected row the rename box would have nothing to rename, so the row is
        // selected before the text is set. The row then shows the line break as \x0A, while the
        // box keeps the real character.
        w.list()->setCurrentRow(0);
        w.nameText()->setText(QString::fromLatin1("a\nb"));
        QCOMPARE(w.list()->item(0)->text(), QString("a\\x0Ab"));
        QCOMPARE(w.nameText()->text(), QString("a\nb"));
    }

    void addListsNamesInSlotOrderAndReportsAbsentOnes() {
        Mpq w(session, questions);
        w.show();
        QCOMPARE(w.list()->count(), 0);
        // Four searches give three rows and one message. DAT.MPQ finds dat.mpq, so case is ignored
        // and the row takes the spelling in the file, not the one typed. The match is the first
        // one, at 106 within Stardat.mpq, not the later one within Broodat.mpq.
        for (const char* search : {"stardat.mpq", "no such name", "DAT.MPQ", ""}) {
            w.addText()->setText(QLatin1String(search));
            QTest::mouseClick(w.addButton(), Qt::LeftButton);
        }
        QCOMPARE(questions.texts(), std::vector<QString>{"Filename not found."});
        QCOMPARE(questions.messages[0].buttons, Buttons::Ok);
        // The empty search: the file's bytes from its start to the first zero,
        // the control bytes (0x90) shown as on a terminal.
        QString start;
        // The empty search matches at position 1 and the name runs to the first zero byte. That is
        // 100 filler bytes, then the 12 characters of \Stardat.mpq at 101 to 112, hence the length
        // of 112.
        for (const char c : kExe.substr(0, 112))
            start += c == '\x90' ? QString("\\x90") : QString(QLatin1Char(c));
        QCOMPARE(Items(w.list()), (std::vector<QString>{"Stardat.mpq", "dat.mpq", start}));
        // Offsets follow the order of the searches, not the position in the file, and line up with
        // the rows. They are already in the session while the window is open.
        QCOMPARE(session.exe.FoundOffsets, (std::vector<FilePos>{102, 106, 1}));
        w.close();

        // Found names survive closing; reopening lists them again.
        Mpq again(session, questions);
        QCOMPARE(Items(again.list()), (std::vector<QString>{"Stardat.mpq", "dat.mpq", start}));
    }

    void theRenameBoxFollowsTheSelectionAndRenamesIt() {
        Mpq w(session, questions);
        w.show();
        for (const char* search : {"stardat.mpq", "dat.mpq"}) {
            w.addText()->setText(QLatin1String(search));
            w.addCommand();
        }
        // Nothing selected: typing goes nowhere, and the box says so.
        QVERIFY(!w.nameText()->isEnabled());
        w.nameText()->setFocus();
        QTest::keyClicks(w.nameText(), "lost");
        QCOMPARE(Items(w.list()), (std::vector<QString>{"Stardat.mpq", "dat.mpq"}));

        w.list()->setCurrentRow(0);
        // The room is the length of the found name, 11 for Stardat.mpq. Changing the text to
        // something shorter does not reduce it, as the typing below shows.
        QCOMPARE(w.nameText()->maxLength(), 11);
        QCOMPARE(w.nameText()->text(), QString("Stardat.mpq"));
        w.nameText()->clear();
        QTest::keyClicks(w.nameText(), "Mydat.mpq");
        QCOMPARE(w.list()->item(0)->text(), QString("Mydat.mpq"));
        QTest::keyClicks(w.nameText(), "xyz");  // 12 characters: the last one does not fit
        QCOMPARE(w.list()->item(0)->text(), QString("Mydat.mpqxy"));

        // The other entry, shorter: its own text and room, the first one kept.
        w.list()->setCurrentRow(1);
        QCOMPARE(w.nameText()->maxLength(), 7);
        QCOMPARE(w.nameText()->text(), QString("dat.mpq"));
        // The two entries overlap in the file, yet each keeps its own text: renaming the first has
        // not changed dat.mpq, although those bytes lie within the first name.
        QCOMPARE(Items(w.list()), (std::vector<QString>{"Mydat.mpqxy", "dat.mpq"}));
        QTest::keyClick(w.nameText(), Qt::Key_Backspace);
        QCOMPARE(w.list()->item(1)->text(), QString("dat.mp"));

        w.list()->setCurrentRow(0);
        // Returns to the first row with a name of 9 characters, so that closing has to add two
        // zero bytes to fill 11. The second entry, dat.mp, needs one to fill 7.
        w.nameText()->setText("Mydat.mpq");
        w.close();
        QCOMPARE(session.exe.FoundNames,
                 (std::vector<std::string>{B("Mydat.mpq\0\0"), B("dat.mp\0")}));
        QCOMPARE(session.exe.FoundOffsets, (std::vector<FilePos>{102, 106}));
    }

    void anEmptyNameLeavesNoRoom() {
        // The zero byte at position 1 ends the name before it has begun, so its length and its
        // room are both 0. The entry is still listed and stored, as one empty name.
        write("game.exe", B("\0abc"));
        Mpq w(session, questions);
        w.show();
        w.addCommand();  // the empty search at position 1: an empty name
        w.list()->setCurrentRow(0);
        QCOMPARE(w.nameText()->maxLength(), 0);
        QTest::keyClicks(w.nameText(), "abc");
        QCOMPARE(w.nameText()->text(), QString());
        w.close();
        QCOMPARE(session.exe.FoundNames, std::vector<std::string>{""});
    }

    void saveListWritesPaddedNamesAndEndsSilentlyOnErrors() {
        Mpq w(session, questions);
        w.show();
        questions.chooseFile(dir.filePath("empty.tbl"));
        w.saveListCommand();  // an empty list writes nothing
        QVERIFY(!QFile::exists(dir.filePath("empty.tbl")));
        // Drops what the attempt with the empty list may have recorded, so that the size check
        // below counts the cancelled save alone.
        questions.dialogs.clear();
        w.addText()->setText("stardat.mpq");
        w.addCommand();
        w.addText()->setText("gluexit");
        w.addCommand();
        w.list()->setCurrentRow(0);
        w.nameText()->setText("Mydat.mpq");

        questions.chooseFile(std::nullopt);
        w.saveListCommand();
        QCOMPARE(questions.dialogs.size(), std::size_t{1});
        QVERIFY(questions.dialogs[0].save);
        QCOMPARE(questions.dialogs[0].state.Flags, 4102);
        QCOMPARE(questions.dialogs[0].state.Filter, QString("TBL Files (*.tbl)|*.tbl"));

        questions.chooseFile(dir.filePath("names.tbl"));
        w.saveListCommand();
        QCOMPARE(read("names.tbl"), TableBytes({B("Mydat.mpq\0\0"), "gluexit.bin"}));

        // The folder does not exist, so the file cannot be written; the save gives up and no
        // message is shown.
        questions.chooseFile(dir.filePath("no/such/folder/names.tbl"));
        w.saveListCommand();
        QVERIFY(questions.messages.empty());
        // Saving borrowed the version table; closing puts it back.
        w.close();
        StringTable table;
        QVERIFY(ReadStringTable(path("ExeData.tbl"), table).ok());
        QVERIFY(session.table == table);
    }

    void loadListReplacesTheListAndClearsTheSelection() {
        // Each entry is searched for like typed text. The first is not in the exe and is left out
        // without a message, the second includes the zero byte after the name, and REZ matches at
        // 301 regardless of case.
        write("list.tbl", TableBytes({"absent.mpq", B("broodat.mpq\0"), "REZ"}));
        write("bad.tbl", B("\x05"));
        Mpq w(session, questions);
        w.show();
        w.addText()->setText("stardat.mpq");
        w.addCommand();
        w.list()->setCurrentRow(0);
        w.nameText()->setText("Other");

        // Neither a cancelled dialog nor a table that cannot be read touches the list: the renamed
        // row, Other, is still there after both.
        questions.chooseFile(std::nullopt);
        w.loadListCommand();
        questions.chooseFile(dir.filePath("bad.tbl"));
        w.loadListCommand();
        QCOMPARE(Items(w.list()), std::vector<QString>{"Other"});
        QVERIFY(questions.messages.empty());
        QVERIFY(!questions.dialogs[0].save);
        QCOMPARE(questions.dialogs[0].state.Flags, 4102);

        questions.chooseFile(dir.filePath("list.tbl"));
        w.loadListCommand();
        QCOMPARE(Items(w.list()), (std::vector<QString>{"Broodat.mpq", "rez\\gluexit.bin"}));
        QCOMPARE(session.exe.FoundOffsets, (std::vector<FilePos>{202, 301}));
        QCOMPARE(w.list()->currentRow(), -1);
        // The rename box keeps its old text after loading, but no row is current, so typing into
        // it must not change the new list.
        QCOMPARE(w.nameText()->text(), QString("Other"));
        QTest::keyClicks(w.nameText(), "x");
        QCOMPARE(Items(w.list()), (std::vector<QString>{"Broodat.mpq", "rez\\gluexit.bin"}));

        w.list()->setCurrentRow(0);
        // The same name found from the search box would have room for 11. Here the search was 12
        // bytes long, and the room and the stored name both include that last zero byte.
        QCOMPARE(w.nameText()->maxLength(), 12);  // the zero byte searched for counts
        w.close();
        QCOMPARE(session.exe.FoundNames,
                 (std::vector<std::string>{B("Broodat.mpq\0"), "rez\\gluexit.bin"}));
        StringTable table;
        QVERIFY(ReadStringTable(path("ExeData.tbl"), table).ok());
        QVERIFY(session.table == table);
    }

    void anUnreadableFileOpensNoWindowAndKeepsTheNames() {
        // Puts in a name as if found earlier, so the test can show that closing a window that
        // could not read its file leaves names and offsets alone.
        StoreFound(session.exe, "Stardat.mpq", 102);
        session.exe.file = path("gone.exe");
        Mpq w(session, questions);
        QVERIFY(!w.ready());
        ModalWatchdog watchdog;  // exec returns at once, or the test fails
        // exec() is called although the window is not ready, to show that it returns Rejected
        // without opening. One message in all is expected from construction and exec() together.
        QCOMPARE(w.exec(), int(QDialog::Rejected));
        QVERIFY(!w.isVisible());
        QCOMPARE(questions.messages.size(), std::size_t{1});
        QVERIFY(questions.messages[0].text.startsWith(
            QString("\"%1\" could not be read.\r\n").arg(dir.filePath("gone.exe"))));
        w.close();
        QCOMPARE(session.exe.FoundNames, std::vector<std::string>{"Stardat.mpq"});
        QCOMPARE(session.exe.FoundOffsets, std::vector<FilePos>{102});
    }

    void editMpqFilenamesOpensTheEditorModallyAndSaveWritesTheNames() {
        write("StarCraft.exe", BuiltinGameExe(1));
        // Uses a session of its own, started with an exe path, because this test goes through the
        // main window and saves into the exe itself.
        Session game;
        Startup(game, PathToCore(dir.path()), path("StarCraft.exe"));
        EXEEdit window(game, questions);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* edit = window.findChild<QPushButton*>("Command1");
        QVERIFY(edit && edit->isVisible());

        bool modal = false;
        QWidget* parent = nullptr;
        // An editor that stays open fails the test instead of hanging it.
        ModalWatchdog watchdog;
        // The click further down does not return until the editor closes, so the work inside the
        // editor must be queued first. The timer fires in the editor's own event loop. Results are
        // kept in local variables and checked after the click, since a failed QVERIFY in the
        // lambda would leave just the lambda; with no editor found, modal stays false and the test
        // fails there.
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<Mpq*>(QApplication::activeModalWidget());
            if (!editor) return;
            modal = editor->isModal() && editor->isVisible();
            parent = editor->parentWidget();
            editor->addText()->setText("stardat.mpq");
            editor->addCommand();
            editor->list()->setCurrentRow(0);
            editor->nameText()->setText("Mydat.mpq");
            editor->close();
        });
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(modal);
        QCOMPARE(parent, static_cast<QWidget*>(&window));
        QCOMPARE(game.exe.FoundNames, std::vector<std::string>{B("Mydat.mpq\0\0")});

        // Until this point the new name is held in the session; the menu action is what writes it
        // to the exe.
        Child<QAction>(window, "mnuFSave")->trigger();
        // The position is one-based, hence the minus one for substr. The field keeps its leading
        // backslash because the search matched just after it. That gives 1 + 9 characters and 6
        // zero bytes, 16 in all, so nothing of the longer old name remains.
        const FilePos pos = game.builtin.StarcraftMpq3Pos[1];
        QCOMPARE(read("StarCraft.exe").substr(static_cast<std::size_t>(pos - 1), 16),
                 B("\\Mydat.mpq\0\0\0\0\0\0"));
        QVERIFY(questions.messages.empty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include has to stay below
// the class, because a Q_OBJECT class defined in a .cpp file gets its generated code that way.
QTEST_MAIN(NameEditorTest)
#include "name_editor_test.moc"
