#include "ui/questions.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/messages.h"

namespace corvatel::ui {

QStringList FileDialog::qtFilters() const {
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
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

QString FileDialog::suffix() const {
    QString s = DefaultExt;
    if (s.startsWith(QLatin1String("*.")))
        s.remove(0, 2);
    else if (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    return s == QLatin1String("*") ? QString() : s;
}

namespace {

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
    const QStringList filters = state.qtFilters();
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(state.suffix());
    if (!state.FileName.isEmpty()) dialog.selectFile(state.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    state.FileName = dialog.selectedFiles().constFirst();
    return true;
}

}  // namespace

bool DialogQuestions::queryOpenFile(QWidget* parent, FileDialog& dialog) {
    return Run(parent, dialog, QFileDialog::AcceptOpen);
}

bool DialogQuestions::querySaveFile(QWidget* parent, FileDialog& dialog) {
    return Run(parent, dialog, QFileDialog::AcceptSave);
}

Answer DialogQuestions::queryMessage(QWidget* parent, const Message& message) {
    QMessageBox box(parent);
    box.setWindowTitle(messages::kTitle);
    // Plain text: a file name is never read as markup. The texts break lines
    // with CR LF; the toolkit breaks on LF alone.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString(message.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (message.icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    }
    if (message.buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return Answer::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(message.defaultButton == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

}  // namespace corvatel::ui
