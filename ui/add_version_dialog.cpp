#include "ui/add_version_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/edit/add_version.h"
#include "ui/guard.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/text.h"

namespace corvatel::ui {

AddVer::AddVer(Session& session, UserQuestions& questions, QString exePath, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      cCancel(
          MakeButton(this, "cCancel", QStringLiteral("&Cancel"), TwipsRect(120, 120, 1212, 372))),
      cAdd(MakeButton(this, "cAdd", QStringLiteral("&Add"), TwipsRect(1440, 120, 1212, 372))),
      Label1(new QLabel(QStringLiteral("Exe Type"), this)),
      Label2(new QLabel(QStringLiteral("Version"), this)),
      ExeType(new QComboBox(this)),
      SVer(MakeTextBox(this, "SVer", TwipsRect(1920, 840, 732, 288))),
      session_(session),
      questions_(questions),
      exePath_(std::move(exePath)) {
    setWindowTitle(QStringLiteral("Add Exe Data"));
    setObjectName(QStringLiteral("AddVer"));
    PaintBlack(this);
    const QRect client = TwipsRect(3120, 2925, 2775, 1215);
    move(client.topLeft());
    setFixedSize(client.size());

    cAdd->setDefault(true);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(120, 600, 1212, 252));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(TwipsRect(1920, 600, 852, 252));

    ExeType->setObjectName(QStringLiteral("ExeType"));
    ExeType->setGeometry(TwipsRect(120, 840, 1692, 288));
    for (VersionKind kind : kVersionKinds) ExeType->addItem(FromBytes(KindName(kind)));
    ExeType->setCurrentIndex(-1);
    PaintDropDown(ExeType);

    SVer->setMaxLength(static_cast<int>(kMaxVersionText));

    setTabOrder(cAdd, cCancel);
    setTabOrder(cCancel, ExeType);
    setTabOrder(ExeType, SVer);

    connect(cCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cAdd, &QPushButton::clicked, this, Guarded(this, questions_, &AddVer::add));
}

void AddVer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    cAdd->setFocus();
}

void AddVer::add() {
    const int item = ExeType->currentIndex();
    if (item < 0) {
        questions_.queryMessage(this, messages::SelectExeType());
        return;
    }
    // The list holds the kinds in their own order.
    const VersionKind kind = kVersionKinds[static_cast<std::size_t>(item)];
    const std::string exe = PathToCore(exePath_);
    auto added = AddVersion(session_, exe, kind, ToBytes(SVer->text()));
    if (!added) {
        // A file that cannot be examined ends the command silently; a table
        // that cannot be written is said, since the version was not learnt.
        if (added.error().side == Side::Write)
            questions_.queryMessage(this, messages::TableNotWritten(added.error()));
    } else if (added->kept) {
        questions_.queryMessage(this, messages::TableKept(PathFromCore(session_.tablePath),
                                                          PathFromCore(*added->kept)));
    }
    accept();
}

void AddExeData(QWidget* parent, Session& session, FileDialog& cd, UserQuestions& questions,
                const ShowAddVer& show) {
    const QString keep = cd.FileName;
    cd.Flags = FileDialog::kStandardFlags;
    if (questions.queryOpenFile(parent, cd)) {
        const QString chosen = cd.FileName;
        // Identifying the chosen file leaves the current file's state alone.
        auto known = VersionKnown(session, PathToCore(chosen));
        if (known && *known) {
            questions.queryMessage(parent, messages::VersionKnown());
        } else if (known) {
            AddVer dialog(session, questions, chosen, parent);
            show(dialog);
        }
    }
    cd.FileName = keep;
}

}  // namespace corvatel::ui
