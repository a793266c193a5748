#include "ui/questions.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>

#include "ui/file_chooser_dialog.h"
#include "ui/text.h"

namespace corvatel::ui {

QStringList QtFilters(const FileDialog& dialog) {
    QStringList out;
    const QStringList parts = QString::fromUtf8(dialog.Filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");  // every file, dot or not
        }
        // The toolkit reads the patterns from the last parentheses.
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

int TitleWidth(const QString& title) {
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // Bold in many window managers' title bars, larger in some: a fifth more.
    const int text = metrics.horizontalAdvance(title) * 6 / 5;
    return text + 4 * metrics.height() * 2;
}

namespace {

#ifdef Q_OS_WIN
bool Run(QWidget* parent, FileDialog& state, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen && (state.Flags & FileDialog::kFileMustExist)
                           ? QFileDialog::ExistingFile
                           : QFileDialog::AnyFile);
    // The description already lists the patterns; no read-only check box.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (!(state.Flags & FileDialog::kOverwritePrompt)) options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    const QStringList filters = QtFilters(state);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromUtf8(state.suffix()));
    if (!state.FileName.empty()) dialog.selectFile(PathFromCore(state.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    state.FileName = PathToCore(dialog.selectedFiles().constFirst());
    return true;
}
#else
// The program's own dialog: the toolkit's decodes names as UTF-8 and loses
// every file whose name is not; this one keeps the bytes of each name.
bool Run(QWidget* parent, FileDialog& state, bool save, UserQuestions& questions) {
    forms::FileChooser chooser(state, save, questions);
    FileChooserDialog dialog(chooser, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    state.FileName = chooser.chosen();
    return true;
}
#endif

}  // namespace

QWidget* DialogQuestions::parent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return window_;
}

bool DialogQuestions::queryOpenFile(FileDialog& dialog) {
#ifdef Q_OS_WIN
    return Run(parent(), dialog, QFileDialog::AcceptOpen);
#else
    return Run(parent(), dialog, false, *this);
#endif
}

bool DialogQuestions::querySaveFile(FileDialog& dialog) {
#ifdef Q_OS_WIN
    return Run(parent(), dialog, QFileDialog::AcceptSave);
#else
    return Run(parent(), dialog, true, *this);
#endif
}

Answer DialogQuestions::queryMessage(const Message& message) {
    QMessageBox box(parent());
    box.setWindowTitle(FromUtf8(messages::kTitle));
    // Plain text: a file name is never read as markup. The texts break lines
    // with CR LF; the toolkit breaks on LF alone.
    box.setTextFormat(Qt::PlainText);
    box.setText(FromUtf8(message.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // Wide enough for its title, however short the text; the box lays
    // itself out again as its icon and buttons are set, so this comes last.
    const auto widen = [&box] {
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(TitleWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                          QSizePolicy::Expanding),
                          grid->rowCount(), 0, 1, grid->columnCount());
    };
    switch (message.icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    }
    if (message.buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        widen();
        box.exec();
        return Answer::Ok;
    }
    const bool cancel = message.buttons == Buttons::YesNoCancel;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No |
                           (cancel ? QMessageBox::Cancel : QMessageBox::NoButton));
    switch (message.defaultButton) {
        case Answer::No: box.setDefaultButton(QMessageBox::No); break;
        case Answer::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
        case Answer::Ok:
        case Answer::Yes: box.setDefaultButton(QMessageBox::Yes); break;
    }
    // Esc, or the box's close button: Cancel where there is one, else No.
    box.setEscapeButton(cancel ? QMessageBox::Cancel : QMessageBox::No);
    widen();
    switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return cancel ? Answer::Cancel : Answer::No;
    }
}

}  // namespace corvatel::ui
