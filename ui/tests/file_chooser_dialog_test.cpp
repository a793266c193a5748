// The window's file dialogs over a real folder whose names are not UTF-8:
// a file "caf\xe9.exe" and a folder "d\xe9j\xe0" in Latin-1 bytes.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "ui/questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel::ui;
using corvatel::ui::test::Child;
using corvatel::ui::test::ModalWatchdog;

namespace {

const std::string kFilter = "StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*";

// The texts of the rows a view shows.
QStringList Rows(const QAbstractItemView& view) {
    QStringList rows;
    const QAbstractItemModel* model = view.model();
    if (!model) return rows;
    for (int r = 0; r < model->rowCount(view.rootIndex()); ++r)
        rows << model->index(r, 0, view.rootIndex()).data().toString();
    return rows;
}

// Runs work on the dialog once it is open.
void OnDialog(std::function<void(QDialog&)> work) {
    QTimer::singleShot(0, [work = std::move(work)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no dialog open");
            return;
        }
        work(*dialog);
    });
}

}  // namespace

class FileChooserDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::string folder;  // the temporary folder's bytes

    std::string at(const std::string& name) const { return folder + "/" + name; }
    FileDialog state(const std::string& file) const {
        return FileDialog{file, kFilter, "*.exe", FileDialog::kStandardFlags};
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        folder = PathToCore(dir->path());
        std::filesystem::create_directory(at("d\xe9j\xe0"));
        for (const char* name : {"caf\xe9.exe", "d\xe9j\xe0/\xe9t\xe9.exe", "plain.exe"})
            QVERIFY(corvatel::test::WriteFile(at(name), "MZ"));
    }

    // The toolkit's own removal would leave the names it cannot read.
    void cleanup() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // The open dialog lists the Latin-1 file and folder, shown with their
    // letters, and the file chosen from the list comes back as its bytes.
    void theOpenDialogListsAndKeepsLatin1Names() {
        ModalWatchdog watchdog;
        DialogQuestions questions;
        FileDialog dialog = state(at("plain.exe"));
        QStringList rows;
        OnDialog([&rows](QDialog& d) {
            // The view of the folder's files: the one that lists plain.exe,
            // which it may fill while the dialog is open.
            QAbstractItemView* view = nullptr;
            QElapsedTimer waited;
            waited.start();
            while (!view && waited.elapsed() < 3000) {
                for (QAbstractItemView* v : d.findChildren<QAbstractItemView*>())
                    if (Rows(*v).contains("plain.exe")) view = v;
                if (!view) QTest::qWait(50);
            }
            // Another name may come a moment later.
            if (view) QTest::qWait(200);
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
        QVERIFY2(rows.contains(QString::fromUtf8("caf\u00e9.exe")), qPrintable(rows.join('|')));
        QVERIFY2(rows.contains(QString::fromUtf8("d\u00e9j\u00e0")), qPrintable(rows.join('|')));
        QVERIFY(!rows.join('|').contains(QChar::ReplacementCharacter));
        QVERIFY(chosen);
        QCOMPARE(dialog.FileName, at("caf\xe9.exe"));
        QVERIFY(!watchdog.fired());
    }
};

QTEST_MAIN(FileChooserDialogTest)
#include "file_chooser_dialog_test.moc"
