#include "ui/name_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <climits>

#include "ui/guard.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/text.h"

namespace corvatel::ui {
namespace {

int MaxLength(std::size_t length) { return static_cast<int>(std::min<std::size_t>(length, INT_MAX)); }

}  // namespace

Mpq::Mpq(Session& session, UserQuestions& questions, QWidget* parent)
    : QDialog(parent), session_(session), questions_(questions) {
    setObjectName(QStringLiteral("Mpq"));
    setWindowTitle(QStringLiteral("Mpq Filename Editor"));
    // A fixed tool window: no minimise or maximise button, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Twips(6015), Twips(2850));
    move(Twips(1365), Twips(2355));
    PaintBlack(this);
    CD.DefaultExt = QStringLiteral("*.tbl");
    CD.Filter = QStringLiteral("TBL Files (*.tbl)|*.tbl");

    buildControls();

    auto editor = NameEditor::Open(session_);
    if (editor) {
        editor_.emplace(std::move(*editor));
        fillList();
    } else {
        readError_ = editor.error();
    }
}

void Mpq::buildControls() {
    auto label = [this](const char* name, const QString& caption, QRect rect) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(rect);
        PaintBlack(l);
        return l;
    };
    auto text = [this](const char* name, QRect rect) { return MakeTextBox(this, name, rect); };
    auto button = [this](const char* name, const QString& caption, QRect rect) {
        return MakeButton(this, name, caption, rect);
    };

    Label2 = label("Label2", QStringLiteral("Filename"), TwipsRect(120, 0, 1455, 255));
    AddText = text("AddText", TwipsRect(0, 240, 3015, 285));
    Command1 = button("Command1", QStringLiteral("Add"), TwipsRect(3120, 240, 735, 255));
    Label1 = label("Label1", QStringLiteral("Mpq Filenames"), TwipsRect(120, 600, 1455, 255));
    MpqList = new QListWidget(this);
    MpqList->setObjectName(QStringLiteral("MpqList"));
    MpqList->setGeometry(TwipsRect(0, 840, 3015, 2010));
    MpqList->setSortingEnabled(false);
    MpqList->setSelectionMode(QAbstractItemView::SingleSelection);
    PaintTextBox(MpqList);
    NameText = text("NameText", TwipsRect(3120, 840, 2895, 285));
    Command2 = button("Command2", QStringLiteral("Load List"), TwipsRect(3120, 1200, 1215, 375));
    Command3 = button("Command3", QStringLiteral("Save List"), TwipsRect(3120, 1680, 1215, 375));

    // Add is the default button: Enter in the search box runs it. A focused
    // button takes Enter itself; in the list and the rename box Enter does
    // nothing (see keyPressEvent).
    Command1->setDefault(true);

    setTabOrder(AddText, Command1);
    setTabOrder(Command1, MpqList);
    setTabOrder(MpqList, NameText);
    setTabOrder(NameText, Command2);
    setTabOrder(Command2, Command3);

    connect(Command1, &QPushButton::clicked, this, Guarded(this, questions_, &Mpq::addCommand));
    connect(Command2, &QPushButton::clicked, this, Guarded(this, questions_, &Mpq::loadListCommand));
    connect(Command3, &QPushButton::clicked, this, Guarded(this, questions_, &Mpq::saveListCommand));
    // The rename box follows the selection, not the current row: Tab onto the
    // list makes a row current without selecting it.
    connect(MpqList, &QListWidget::itemSelectionChanged, this, [this] { selectItem(selectedRow()); });
    connect(NameText, &QLineEdit::textChanged, this, &Mpq::nameTyped);
}

int Mpq::exec() {
    if (!editor_) {
        // Without the file's text nothing can be searched; the names found so
        // far stay as they are and are still written at Save.
        const Error& e = *readError_;
        questions_.queryMessage(parentWidget(),
                                messages::CannotRead(PathFromCore(e.path.empty() ? session_.exe.file : e.path),
                                                     messages::ReasonText(e)));
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void Mpq::done(int result) {
    if (editor_ && !closed_) {
        closed_ = true;
        // A version table that cannot be read again: the one the window was
        // opened with stays, so the main window knows what it knew before.
        (void)editor_->Close();
    }
    QDialog::done(result);
}

void Mpq::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) AddText->setFocus();
}

void Mpq::keyPressEvent(QKeyEvent* event) {
    // Only the search box hands Enter to the default button; the buttons
    // never pass it on.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() != AddText) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Mpq::fillList() {
    MpqList->clear();
    for (const std::string& item : editor_->items()) MpqList->addItem(FromBytes(item));
}

void Mpq::addCommand() {
    if (!editor_) return;
    const auto item = editor_->Add(ToBytes(AddText->text()));
    if (!item) {
        questions_.queryMessage(this, messages::FilenameNotFound());
        return;
    }
    MpqList->addItem(FromBytes(editor_->items()[*item]));
}

void Mpq::selectItem(int row) {
    if (!editor_ || row < 0) return;
    const auto item = static_cast<std::size_t>(row);
    selecting_ = true;
    NameText->setMaxLength(MaxLength(editor_->StoredLength(item)));
    NameText->setText(FromBytes(editor_->items()[item]));
    selecting_ = false;
}

int Mpq::selectedRow() const {
    const QList<QListWidgetItem*> selected = MpqList->selectedItems();
    return selected.isEmpty() ? -1 : MpqList->row(selected.front());
}

void Mpq::nameTyped(const QString& text) {
    if (!editor_ || selecting_) return;
    const int row = selectedRow();
    if (row < 0) return;  // nothing selected: the change goes nowhere
    if (editor_->SetItemText(static_cast<std::size_t>(row), ToBytes(text)))
        MpqList->item(row)->setText(text);
}

void Mpq::loadListCommand() {
    if (!editor_) return;
    CD.Flags = FileDialog::kStandardFlags;
    if (!questions_.queryOpenFile(this, CD)) return;
    // An unreadable list ends the command silently with nothing changed.
    if (!editor_->LoadList(PathToCore(CD.FileName))) return;
    fillList();
}

void Mpq::saveListCommand() {
    if (!editor_) return;
    CD.Flags = FileDialog::kStandardFlags;
    if (!questions_.querySaveFile(this, CD)) return;
    // A list that cannot be written ends the command silently.
    (void)editor_->SaveList(PathToCore(CD.FileName));
}

}  // namespace corvatel::ui
