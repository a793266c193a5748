#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QAction>

#include <algorithm>
#include <fstream>

#include "core/tests/fixtures.h"
#include "ui/add_version_dialog.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/tests/scripted_questions.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
namespace fx = corvatel::testing;
using Scripted = corvatel::ui::testing::ScriptedQuestions;
using fx::B;

namespace {

void WriteFile(const QString& path, const std::string& bytes) {
    std::ofstream out(PathToCore(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const QString& path) {
    std::ifstream in(PathToCore(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class AddVersionDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    Session session;
    Scripted* questions = nullptr;
    FileDialog cd;
    QString current, fresh, table;

    QString at(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void init() {
        QDir(dir.path()).mkpath(QStringLiteral("app"));
        table = at("app/ExeData.tbl");
        QFile::remove(table);
        session = Session{};
        current = at("StarCraft.exe");
        WriteFile(current, fx::BuiltinGameExe(0));
        fresh = at("new.exe");
        fx::ExeBuilder exe(1000);
        exe.put(10, "Starcraft").put(100, B("\\patch_rt.mpq\0\0\0"));
        WriteFile(fresh, exe.bytes());
        Startup(session, PathToCore(at("app")), PathToCore(current));
        delete questions;
        questions = new Scripted;
        cd = FileDialog{};
        cd.FileName = current;
        cd.Filter = QStringLiteral("StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*");
    }
    void cleanupTestCase() { delete questions; }

    void dialogStartsFreshWithItsLayout() {
        AddVer d(session, *questions, fresh);
        QCOMPARE(d.windowTitle(), QStringLiteral("Add Exe Data"));
        QVERIFY(d.windowFlags().testFlag(Qt::Tool));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(d.size(), QSize(185, 81));
        QCOMPARE(d.pos(), QPoint(208, 195));
        // 1212 x 372 twips are 80.8 x 24.8 pixels: rounded, not cut.
        QCOMPARE(d.cCancel->geometry(), QRect(8, 8, 81, 25));
        QCOMPARE(d.cAdd->geometry(), QRect(96, 8, 81, 25));
        QCOMPARE(d.ExeType->geometry(), QRect(8, 56, 113, 19));
        QCOMPARE(d.SVer->geometry(), QRect(128, 56, 49, 19));
        QCOMPARE(d.cAdd->text(), QStringLiteral("&Add"));
        QCOMPARE(d.cCancel->text(), QStringLiteral("&Cancel"));
        QCOMPARE(d.Label1->text(), QStringLiteral("Exe Type"));
        QCOMPARE(d.Label2->text(), QStringLiteral("Version"));
        QCOMPARE(d.ExeType->count(), 4);
        QCOMPARE(d.ExeType->itemText(2), QStringLiteral("Starcraft (BW)"));
        QCOMPARE(d.ExeType->currentIndex(), -1);
        QVERIFY(!d.ExeType->isEditable());
        QCOMPARE(d.SVer->maxLength(), 4);
        QVERIFY(d.SVer->text().isEmpty());
        QVERIFY(d.cAdd->isDefault());
        QCOMPARE(d.palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(d.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void focusStartsOnAddAndFollowsTheOrder() {
        AddVer d(session, *questions, fresh);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.cAdd);
        const QWidget* order[] = {d.cCancel, d.ExeType, d.SVer, d.cAdd};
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
        AddVer d(session, *questions, fresh);
        d.ExeType->setCurrentIndex(0);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        const QString happened = d.isVisible()                         ? "still open"
                                 : d.result() == QDialog::Accepted && QFile::exists(table) ? "added"
                                 : d.result() == QDialog::Rejected && !QFile::exists(table)
                                     ? "cancelled"
                                     : "closed with a wrong result";
        QCOMPARE(happened, result);
        QVERIFY(questions->messages.empty());
    }

    // The list of kinds is black with white text when it is open too.
    void theOpenKindListIsBlack() {
        AddVer d(session, *questions, fresh);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.ExeType->showPopup();
        QAbstractItemView* view = d.ExeType->view();
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(view->palette().color(QPalette::Text), QColor(Qt::white));
        // Drawn so: the right end of the last row, where no text reaches, and
        // white pixels of its text.
        const QImage rows = view->viewport()->grab().toImage();
        const QRect last = view->visualRect(d.ExeType->model()->index(3, 0));
        const int right = std::min(last.right(), rows.width() - 1);
        QCOMPARE(QColor(rows.pixel(right - 2, last.center().y())), QColor(Qt::black));
        bool white = false;
        for (int x = last.left(); x < right && !white; ++x)
            for (int y = last.top(); y <= last.bottom() && !white; ++y)
                white = qGray(rows.pixel(x, y)) > 200;
        QVERIFY(white);
        d.ExeType->hidePopup();
    }

    void addWithoutAKindKeepsTheDialogOpen() {
        AddVer d(session, *questions, fresh);
        d.show();
        d.cAdd->click();
        QCOMPARE(questions->texts(), std::vector<QString>{QStringLiteral("Please select an Exe type.")});
        QVERIFY(d.isVisible());
        QVERIFY(!QFile::exists(table));
        d.reject();
    }

    void addingWritesTheEntryAndKeepsTheCurrentFile() {
        const CurrentExe before = session.exe;
        questions->chooseFile(fresh);
        bool shown = false;
        AddExeData(nullptr, session, cd, *questions, [&](AddVer& d) {
            shown = true;
            QCOMPARE(cd.FileName, fresh);
            d.show();
            d.ExeType->setCurrentIndex(2);
            QTest::keyClicks(d.SVer, QStringLiteral("1.07x"));
            QCOMPARE(d.SVer->text(), QStringLiteral("1.07"));
            QTest::keyClick(&d, Qt::Key_Return);  // Enter answers "&Add"
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        QVERIFY(shown);
        QCOMPARE(cd.FileName, current);
        QCOMPARE(questions->dialogs.size(), std::size_t{1});
        QCOMPARE(questions->dialogs[0].state.Flags, 4102);
        QCOMPARE(questions->dialogs[0].state.FileName, current);  // proposed
        QVERIFY(questions->messages.empty());
        QCOMPARE(ReadFile(table), fx::TableBytes({"Starcraft (BW) v1.07", "10", "100", "0",
                                                       "0", "0", "0"}));
        QCOMPARE(session.exe.file, before.file);
        QCOMPARE(session.exe.VersionIndex, before.VersionIndex);
        QCOMPARE(session.exe.view.versionCaption, before.view.versionCaption);
    }

    void aKnownFileIsSaidAndNoDialogOpens() {
        questions->chooseFile(current);
        AddExeData(nullptr, session, cd, *questions,
                   [](AddVer&) { QFAIL("the dialog must not open for a known file"); });
        QCOMPARE(questions->texts(),
                 std::vector<QString>{QStringLiteral("This version is already in the version list.")});
        QCOMPARE(cd.FileName, current);
        QVERIFY(!QFile::exists(table));
    }

    void cancellingEitherDialogChangesNothing() {
        questions->chooseFile(std::nullopt);
        AddExeData(nullptr, session, cd, *questions, [](AddVer&) { QFAIL("no dialog after cancel"); });
        QCOMPARE(cd.FileName, current);

        questions->chooseFile(fresh);
        AddExeData(nullptr, session, cd, *questions, [&](AddVer& d) {
            d.show();
            d.ExeType->setCurrentIndex(0);
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Rejected));
        });
        QCOMPARE(cd.FileName, current);
        QVERIFY(!QFile::exists(table));
        QVERIFY(questions->messages.empty());
    }

    void aTableThatCannotBeWrittenIsSaidAndLeftAsItWas() {
        session.tablePath = PathToCore(at("no/such/folder/ExeData.tbl"));
        questions->chooseFile(fresh);
        AddExeData(nullptr, session, cd, *questions, [](AddVer& d) {
            d.ExeType->setCurrentIndex(1);
            d.cAdd->click();
        });
        QCOMPARE(questions->messages.size(), std::size_t{1});
        QVERIFY(questions->messages[0].text.startsWith(
            QStringLiteral("The version table \"") + at("no/such/folder/ExeData.tbl") +
            QStringLiteral("\" could not be written.\r\n")));
        QCOMPARE(session.table.count(), 0);
    }

    // Through the window's menu: the dialog runs modally, the window keeps
    // showing and saving the file it had.
    void theMenuCommandAddsWhileTheWindowKeepsItsFile() {
        EXEEdit window(session, *questions);
        window.applyView();
        window.fileDialog().Filter = cd.Filter;
        window.fileDialog().FileName = current;
        questions->chooseFile(fresh);
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<AddVer*>(QApplication::activeModalWidget());
            QVERIFY(d);
            driven = true;
            d->ExeType->setCurrentIndex(3);
            d->SVer->setText(QStringLiteral("2.0"));
            d->cAdd->click();
        });
        window.addExeDataAction()->trigger();
        QVERIFY(driven);
        QCOMPARE(window.fileDialog().FileName, current);
        QCOMPARE(session.table.count(), 7);
        QCOMPARE(QString::fromStdString(std::string(EntryLabel(session.table, 0))), QStringLiteral("StarEdit (BW) v2.0"));
        QCOMPARE(window.versionLabel()->text(), QStringLiteral("Starcraft (BW) v1.04"));
        QCOMPARE(session.exe.file, PathToCore(current));
    }
};

QTEST_MAIN(AddVersionDialogTest)
#include "add_version_dialog_test.moc"
