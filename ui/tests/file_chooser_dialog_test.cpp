// The window's file dialogs over a real folder whose names are not UTF-8:
// a file "caf\xe9.exe" and a folder "d\xe9j\xe0" in Latin-1 bytes.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "ui/main_window.h"
#include "ui/questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
using corvatel::ui::test::Child;
using corvatel::ui::test::ModalWatchdog;

namespace {

// Labels and patterns alternate between the bars: the label "StarCraft.exe; StarEdit.exe" goes
// with *.exe, and "All Files (*.*)" with *.*. The semicolon is part of a label and splits nothing.
const std::string kFilter = "StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*";

// The texts of the rows a view shows.
QStringList Rows(const QAbstractItemView& view) {
    // A view without a model gives an empty list, so callers can search the result without a check
    // of their own.
    QStringList rows;
    const QAbstractItemModel* model = view.model();
    if (!model) return rows;
    // Rows are counted under the view's root index, since a file system model holds the whole tree
    // and the view shows one folder of it.
    for (int r = 0; r < model->rowCount(view.rootIndex()); ++r)
        rows << model->index(r, 0, view.rootIndex()).data().toString();
    return rows;
}

// Runs work on the dialog once it is open.
void OnDialog(std::function<void(QDialog&)> work) {
    // The query that opens a dialog blocks until it closes, so this must be called before the
    // query: the zero timer waits in the queue and fires inside the dialog's own event loop.
    // Locals captured by reference stay alive because the test is still inside that query.
    QTimer::singleShot(0, [work = std::move(work)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // The work is then skipped, and what it should have filled in stays empty for the
            // caller's checks to catch.
            qWarning("no dialog open");
            return;
        }
        work(*dialog);
    });
}

}  // namespace

// Each test schedules its user's actions with OnDialog, makes the blocking query and checks the
// results afterwards. The checks stand outside the lambdas because a failing QVERIFY merely
// returns from the function it is in. A lambda that cannot find its row rejects the dialog, so
// that the query returns and the test fails instead of hanging.
class FileChooserDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Kept as a byte string because the names joined to it are not valid UTF-8 and would not
    // survive a plain conversion to QString and back.
    std::string folder;  // the temporary folder's bytes

    std::string at(const std::string& name) const { return folder + "/" + name; }
    FileDialog state(const std::string& file) const {
        return FileDialog{file, kFilter, "*.exe", FileDialog::kStandardFlags};
    }

private slots:
    // Qt Test runs this before each test function and each data row, so every run starts from the
    // same three files and one folder.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        folder = PathToCore(dir->path());
        // The folder must exist before the loop writes a file into it. In these literals a hex
        // escape takes in every hex digit that follows: "\xe9j" ends at the j, but a letter from a
        // to f there would be swallowed.
        std::filesystem::create_directory(at("d\xe9j\xe0"));
        for (const char* name : {"caf\xe9.exe", "d\xe9j\xe0/\xe9t\xe9.exe", "plain.exe"})
            QVERIFY(corvatel::test::WriteFile(at(name), "MZ"));
    }

    // The toolkit's own removal would leave the names it cannot read.
    void cleanup() {
        // With an error code the removal reports failure without throwing out of the slot.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // The open dialog lists the Latin-1 file and folder, shown with their
    // letters, and the file chosen from the list comes back as its bytes.
    void theOpenDialogListsAndKeepsLatin1Names() {
        ModalWatchdog watchdog;
        DialogQuestions questions;
        // The state starts on another file, so the Latin-1 name checked at the end has to come
        // from the choice in the list.
        FileDialog dialog = state(at("plain.exe"));
        QStringList rows;
        OnDialog([&rows](QDialog& d) {
            // The view of the folder's files: the one that lists plain.exe,
            // which it may fill while the dialog is open.
            QAbstractItemView* view = nullptr;
            // Polls for up to three seconds; qWait keeps events running, without which the dialog
            // could not fill its list.
            QElapsedTimer waited;
            waited.start();
            while (!view && waited.elapsed() < 3000) {
                for (QAbstractItemView* v : d.findChildren<QAbstractItemView*>())
                    if (Rows(*v).contains("plain.exe")) view = v;
                if (!view) QTest::qWait(50);
            }
            // Another name may come a moment later.
            if (view) QTest::qWait(200);
            // Read again after the wait, so that late names count. Position r in this list is also
            // the model's row r under the root.
            if (view) rows = Rows(*view);
            for (int r = 0; view && r < rows.size(); ++r)
                if (rows[r] == QString::fromUtf8("caf\u00e9.exe")) {
                    view->setCurrentIndex(view->model()->index(r, 0, view->rootIndex()));
                    QTest::keyClick(view, Qt::Key_Return);
                    return;
                }
            d.reject();
        });
        const bool chosen = questions.queryOpenFile(dialog);
        // The rows are checked before the result, so a failure prints the names that were shown.
        QVERIFY2(rows.contains(QString::fromUtf8("caf\u00e9.exe")), qPrintable(rows.join('|')));
        QVERIFY2(rows.contains(QString::fromUtf8("d\u00e9j\u00e0")), qPrintable(rows.join('|')));
        // A lone 0xE9 byte decoded as UTF-8 would show up as this character.
        QVERIFY(!rows.join('|').contains(QChar::ReplacementCharacter));
        QVERIFY(chosen);
        QCOMPARE(dialog.FileName, at("caf\xe9.exe"));
        QVERIFY(!watchdog.fired());
    }

    // Enter on the folder's row enters it (the accept button takes nothing),
    // a double-click on the file inside chooses it: its exact bytes.
    void aFolderIsEnteredAndAFileInItChosen() {
        ModalWatchdog watchdog;
        DialogQuestions questions;
        FileDialog dialog = state(at("caf\xe9.exe"));
        QStringList first, inner;
        QString lookIn, title, accept;
        OnDialog([&](QDialog& d) {
            title = d.windowTitle();
            accept = Child<QPushButton>(d, "accept")->text();
            auto* files = Child<QListWidget>(d, "files");
            first = Rows(*files);
            const int deja = static_cast<int>(first.indexOf(QString::fromUtf8("d\u00e9j\u00e0")));
            // indexOf gives -1 when the folder is not listed.
            if (deja < 0) return d.reject();
            files->setFocus();
            files->setCurrentRow(deja);
            QTest::keyClick(files, Qt::Key_Return);
            if (!d.isVisible()) return;  // Enter chose a file
            lookIn = Child<QComboBox>(d, "lookIn")->currentText();
            inner = Rows(*files);
            // The folder holds a single file, so a second row, such as one for the parent folder,
            // fails the test.
            if (inner.size() != 1) return d.reject();
            // The rectangle is in viewport coordinates, which is why the clicks go to the viewport
            // and not to the list.
            const QRect rect = files->visualItemRect(files->item(0));
            QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, rect.center());
        });
        QVERIFY(questions.queryOpenFile(dialog));
        QCOMPARE(title, QString("Open"));
        QCOMPARE(accept, QString("&Open"));
        // The order counts too: the folder comes first, then the files by name.
        QCOMPARE(first, (QStringList{QString::fromUtf8("d\u00e9j\u00e0"),
                                     QString::fromUtf8("caf\u00e9.exe"), "plain.exe"}));
        QCOMPARE(lookIn, PathFromCore(at("d\xe9j\xe0")));
        // The comparison above uses PathFromCore on its expected side, so it would not notice
        // wrong letters; this one spells them out.
        QVERIFY(lookIn.endsWith(QString::fromUtf8("/d\u00e9j\u00e0")));
        QCOMPARE(inner, QStringList{QString::fromUtf8("\u00e9t\u00e9.exe")});
        QCOMPARE(dialog.FileName, at("d\xe9j\xe0/\xe9t\xe9.exe"));
        QVERIFY(!watchdog.fired());
    }

    // A name typed in a save dialog is UTF-8 and takes the default
    // extension; the file need not exist.
    void aSavedNameTypedTakesTheExtension() {
        ModalWatchdog watchdog;
        DialogQuestions questions;
        FileDialog dialog = state(at("caf\xe9.exe"));
        QString title, accept, box;
        OnDialog([&](QDialog& d) {
            title = d.windowTitle();
            accept = Child<QPushButton>(d, "accept")->text();
            auto* name = Child<QLineEdit>(d, "fileName");
            box = name->text();
            name->setFocus();
            // Selects the name already in the box, so that typing replaces it.
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, "copi");
            // A letter beyond ASCII, as a keyboard gives it.
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xe9)));
            // sendEvent delivers at once, so the letter is in the box before Enter is pressed.
            QApplication::sendEvent(name, &e);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QVERIFY(questions.querySaveFile(dialog));
        QCOMPARE(title, QString("Save As"));
        QCOMPARE(accept, QString("&Save"));
        QCOMPARE(box, QString::fromUtf8("caf\u00e9.exe"));
        // The typed U+00E9 becomes the two bytes C3 A9, and "copi\xc3\xa9" gains ".exe", although
        // the name offered at first held the single byte E9.
        QCOMPARE(dialog.FileName, at("copi\xc3\xa9.exe"));
        QVERIFY(!watchdog.fired());
    }

    // Cancel, Esc or the Up button and Cancel: nothing of the state changes.
    void cancellingChangesNothing_data() {
        // "save" picks the query and "escape" the way out; the two rows pair them so that each
        // value of both is tried once.
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("escape");
        QTest::newRow("open, Cancel") << false << false;
        QTest::newRow("save, Esc") << true << true;
    }
    void cancellingChangesNothing() {
        QFETCH(bool, save);
        QFETCH(bool, escape);
        ModalWatchdog watchdog;
        DialogQuestions questions;
        const FileDialog before = state(at("d\xe9j\xe0/\xe9t\xe9.exe"));
        FileDialog dialog = before;
        QString lookIn;
        OnDialog([&](QDialog& d) {
            // Going up first moves the dialog away from the file's folder, so a dialog that stored
            // its position while browsing would fail the comparison with "before".
            QTest::mouseClick(Child<QWidget>(d, "up"), Qt::LeftButton);
            lookIn = Child<QComboBox>(d, "lookIn")->currentText();
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                QTest::mouseClick(Child<QPushButton>(d, "cancel"), Qt::LeftButton);
        });
        QVERIFY(!(save ? questions.querySaveFile(dialog) : questions.queryOpenFile(dialog)));
        QCOMPARE(lookIn, PathFromCore(folder));
        QCOMPARE(dialog, before);
        QVERIFY(!watchdog.fired());
    }

    // The main window's Open and Save As through the real dialogs: the
    // Latin-1 file opens, and its copy goes into the Latin-1 folder.
    void theWindowOpensAndSavesLatin1NamesThroughItsDialogs() {
        ModalWatchdog watchdog;
        const std::string bytes = corvatel::test::BuiltinEditorExe(1);
        // Replaces the two-byte stub from init with a whole editor image, whose version the
        // window's label is checked for below.
        QVERIFY(corvatel::test::WriteFile(at("caf\xe9.exe"), bytes));
        std::filesystem::create_directory(at("app"));
        Session session;
        (void)Startup(session, at("app"), "");
        DialogQuestions questions;
        EXEEdit window(session, questions);
        questions.setWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The menu is not really opened, so its aboutToShow signal is sent by hand before the
        // action. trigger() returns once the dialog has closed, so OnDialog has to be called
        // before choose.
        const auto choose = [&window](const char* item) {
            emit Child<QMenu>(window, "mnuFile")->aboutToShow();
            Child<QAction>(window, item)->trigger();
        };
        window.fileDialog().FileName = at("plain.exe");
        OnDialog([](QDialog& d) {
            auto* files = Child<QListWidget>(d, "files");
            const auto found =
                files->findItems(QString::fromUtf8("caf\u00e9.exe"), Qt::MatchExactly);
            if (found.isEmpty()) return d.reject();
            files->setCurrentItem(found.front());
            QTest::mouseClick(Child<QPushButton>(d, "accept"), Qt::LeftButton);
        });
        choose("mnuFOpen");
        QCOMPARE(session.exe.file, at("caf\xe9.exe"));
        QCOMPARE(Child<QLabel>(window, "SVersion")->text(), QString("StarEdit (BW) v1.05"));
        // Only the folder goes through PathFromCore; the file's letters are written out so that a
        // wrong decoding shows.
        QCOMPARE(Child<QLabel>(window, "SVersion")->toolTip(),
                 PathFromCore(folder) + QString::fromUtf8("/caf\u00e9.exe"));

        OnDialog([](QDialog& d) {
            auto* files = Child<QListWidget>(d, "files");
            const auto found =
                files->findItems(QString::fromUtf8("d\u00e9j\u00e0"), Qt::MatchExactly);
            if (found.isEmpty()) return d.reject();
            files->setFocus();
            files->setCurrentItem(found.front());
            // Enter goes into the folder, so the bare name typed next is saved there.
            QTest::keyClick(files, Qt::Key_Return);
            auto* name = Child<QLineEdit>(d, "fileName");
            name->setFocus();
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, "copy");
            QTest::keyClick(name, Qt::Key_Return);
        });
        choose("mnuFSaveAs");
        QCOMPARE(session.exe.file, at("d\xe9j\xe0/copy.exe"));
        // Nothing was edited between opening and saving, so the copy must match the original byte
        // for byte.
        VERIFY_SAME_BYTES(corvatel::test::ReadFile(at("d\xe9j\xe0/copy.exe")), bytes);
        QVERIFY(!watchdog.fired());
    }
};

QTEST_MAIN(FileChooserDialogTest)
#include "file_chooser_dialog_test.moc"
