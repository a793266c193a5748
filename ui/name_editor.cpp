#include "ui/name_editor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include "ui/look.h"
#include "ui/text.h"

namespace corvatel::ui {

Mpq::Mpq(Session& session, UserQuestions& questions, QWidget* parent)
    : QDialog(parent), form_(session, questions, *this) {
    const forms::WindowLayout& layout = form_.layout();
    setObjectName(QString::fromStdString(layout.name));
    setWindowTitle(FromUtf8(layout.caption));
    // A fixed tool window: no minimise or maximise button, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ScaledTwips(layout.rect.width), ScaledTwips(layout.rect.height));
    move(ScaledTwips(layout.rect.x), ScaledTwips(layout.rect.y));
    PaintBlack(this);
    widgets_ = std::make_unique<FormWidgets>(this, layout);

    // Add is the default button: Enter in the search box runs it. A focused
    // button takes Enter itself; in the list and the rename box Enter does
    // nothing (see keyPressEvent).
    connect(addButton(), &QPushButton::clicked, this, [this] { form_.add(); });
    connect(loadButton(), &QPushButton::clicked, this, [this] { form_.loadList(); });
    connect(saveButton(), &QPushButton::clicked, this, [this] { form_.saveList(); });
    connect(addText(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!widgets_->applying()) form_.typeSearch(ToBytes(text));
    });
    // The rename box follows the selection, not the current row: Tab onto the
    // list makes a row current without selecting it.
    connect(list(), &QListWidget::itemSelectionChanged, this, [this] {
        if (!widgets_->applying()) form_.select(selectedRow());
    });
    // A row made current by the keys (Tab onto the list, the arrows) is
    // selected as a click selects it: the rename box then renames it.
    connect(list(), &QListWidget::currentRowChanged, this, [this](int row) {
        if (widgets_->applying() || row < 0 || selectedRow() == row) return;
        list()->selectionModel()->select(list()->model()->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect);
    });
    connect(nameText(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!widgets_->applying()) form_.typeName(ToBytes(text));
    });
    refresh();
}

QLineEdit* Mpq::addText() const { return widgets_->get<QLineEdit>("AddText"); }
QPushButton* Mpq::addButton() const { return widgets_->get<QPushButton>("Command1"); }
QListWidget* Mpq::list() const { return widgets_->get<QListWidget>("MpqList"); }
QLineEdit* Mpq::nameText() const { return widgets_->get<QLineEdit>("NameText"); }
QPushButton* Mpq::loadButton() const { return widgets_->get<QPushButton>("Command2"); }
QPushButton* Mpq::saveButton() const { return widgets_->get<QPushButton>("Command3"); }

int Mpq::exec() {
    if (!form_.open()) return QDialog::Rejected;
    return QDialog::exec();
}

void Mpq::done(int result) {
    form_.close();
    QDialog::done(result);
}

void Mpq::refresh() { widgets_->apply(form_.layout()); }

void Mpq::focus(std::string_view control) { widgets_->widget(control)->setFocus(); }

void Mpq::closeWindow(bool accepted) { done(accepted ? Accepted : Rejected); }

void Mpq::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) focus(form_.layout().initialFocus);
}

void Mpq::keyPressEvent(QKeyEvent* event) {
    // Only the search box hands Enter to the default button; the buttons
    // never pass it on.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() != addText()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int Mpq::selectedRow() const {
    const QList<QListWidgetItem*> selected = list()->selectedItems();
    return selected.isEmpty() ? -1 : list()->row(selected.front());
}

}  // namespace corvatel::ui
