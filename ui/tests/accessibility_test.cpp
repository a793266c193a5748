// What a screen reader is told of the windows' controls: every control of
// the three windows has a name, a text box the caption of its label.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "forms/add_version_form.h"
#include "forms/file_chooser.h"
#include "forms/main_form.h"
#include "forms/name_editor_form.h"
#include "ui/add_version_dialog.h"
#include "ui/file_chooser_dialog.h"
#include "ui/main_window.h"
#include "ui/name_editor.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
using corvatel::test::BuiltinEditorExe;
using corvatel::ui::test::ControlsOf;
using corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::ShownControl;
using corvatel::ui::test::StartOn;
using corvatel::ui::test::WriteFile;

namespace {

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QString();
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    // The parts of a control that a screen reader reads as controls of their
    // own (a drop-down's list) are named too; path says where a nameless one is.
    static void checkPartsNamed(QAccessibleInterface* control, const QString& path) {
        for (int i = 0; i < control->childCount(); ++i) {
            QAccessibleInterface* part = control->child(i);
            if (!part) continue;
            const QString here = QString("%1 > part %2").arg(path).arg(i);
            switch (part->role()) {
                case QAccessible::EditableText:
                case QAccessible::List:
                case QAccessible::ComboBox:
                case QAccessible::PushButton:
                    QVERIFY2(!part->text(QAccessible::Name).isEmpty(),
                             qPrintable(here + " has no name"));
                    break;
                default: break;
            }
            checkPartsNamed(part, here);
        }
    }

    // Every control of layout, found in window by its name, has a name, as
    // have its parts.
    static void checkEveryControl(QWidget& window, const forms::WindowLayout& layout) {
        for (const ShownControl& c : ControlsOf(window, layout)) {
            QVERIFY2(!AccessibleName(c.widget).isEmpty(), c.control->name.c_str());
            checkPartsNamed(QAccessible::queryAccessibleInterface(c.widget),
                            QString::fromStdString(c.control->name));
        }
    }

private slots:
    void everyControlOfTheThreeWindowsIsNamed() {
        QTemporaryDir dir;
        Session session;
        const QString exe = StartOn(session, dir.path(), "StarEdit.exe", BuiltinEditorExe(0));
        ScriptedQuestions questions;

        EXEEdit window(session, questions);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkEveryControl(window, forms::MainWindowLayout());
        // The boxes are named by their labels, Text4 by the editor's caption.
        for (int n = 1; n <= 4; ++n) {
            const QString box = QString("Text%1").arg(n), label = QString("Label%1").arg(n);
            QCOMPARE(AccessibleName(window.findChild<QWidget*>(box)),
                     window.findChild<QLabel*>(label)->text());
        }
        QCOMPARE(AccessibleName(window.findChild<QWidget*>("Text4")), QString("CHK file"));
        QCOMPARE(AccessibleName(window.findChild<QWidget*>("SVersion")),
                 QString("StarEdit (BW) v1.04"));

        Mpq names(session, questions, &window);
        checkEveryControl(names, forms::NameEditorLayout());
        QCOMPARE(AccessibleName(names.list()), QString("Mpq Filenames"));
        QCOMPARE(AccessibleName(names.nameText()), QString("New name"));
        AddVer addVer(session, questions, PathToCore(exe), &window);
        checkEveryControl(addVer, forms::AddVersionLayout());
        QCOMPARE(AccessibleName(addVer.findChild<QWidget*>("ExeType")), QString("Exe Type"));
    }

    // The file dialog: every control a user can reach has a name, and Alt
    // with a letter reaches one control each.
    void everyControlOfTheFileDialogIsNamedWithItsOwnAccessKey() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("StarEdit.exe"), BuiltinEditorExe(0));
        ScriptedQuestions questions;
        for (const bool save : {false, true}) {
            forms::FileChooser
                chooser(forms::FileDialog{PathToCore(dir.filePath("StarEdit.exe")),
                                          "StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*",
                                          "*.exe", forms::FileDialog::kStandardFlags},
                        save, questions);
            FileChooserDialog dialog(chooser);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            int reachable = 0;
            for (QWidget* w : dialog.findChildren<QWidget*>()) {
                if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus)) continue;
                if (qobject_cast<QLineEdit*>(w) && w->parentWidget() &&
                    qobject_cast<QComboBox*>(w->parentWidget()))
                    continue;  // a combo box's own editor
                ++reachable;
                QVERIFY2(!AccessibleName(w).isEmpty(), qPrintable(w->objectName()));
            }
            QVERIFY(reachable >= 6);
            QSet<QKeySequence> keys;
            QStringList captions;
            for (QLabel* l : dialog.findChildren<QLabel*>()) captions << l->text();
            for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
                captions << b->text();
            for (const QString& caption : captions) {
                const QKeySequence key = QKeySequence::mnemonic(caption);
                if (key.isEmpty()) continue;
                QVERIFY2(!keys.contains(key), qPrintable(caption));
                keys << key;
            }
            // Look in, Up, File name, Files of type and Open or Save.
            QCOMPARE(keys.size(), 5);
        }
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
