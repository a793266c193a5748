/*
 * Keeps no choice of its own: folder, rows, filter and name live in the forms::FileChooser, and
 * the widgets show them. A user's action goes to the chooser first; where the folder or the rows
 * may have changed, refresh() then fills the widgets again from it. Typing a name or moving along
 * the list skips that refill. The dialog closes as accepted only after the chooser's activateRow()
 * or accept() returned true; on false it stays open and is redrawn.
 */
#include "ui/file_chooser_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "ui/text.h"

namespace corvatel::ui {
namespace {

// The letter after & in text becomes a keyboard shortcut that moves the focus to buddy, so buddy
// has to be made before its label.
QLabel* LabelFor(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Holds chooser by reference: it must outlive the dialog. The filters go in before the signal of
// types_ is connected, so filling that box does not call chooseFilter().
FileChooserDialog::FileChooserDialog(forms::FileChooser& chooser, QWidget* parent)
    : QDialog(parent),
      chooser_(chooser),
      lookIn_(new QComboBox(this)),
      up_(new QToolButton(this)),
      files_(new QListWidget(this)),
      name_(new QLineEdit(this)),
      types_(new QComboBox(this)),
      accept_(new QPushButton(chooser.save() ? tr("&Save") : tr("&Open"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(chooser.save() ? tr("Save As") : tr("Open"));
    lookIn_->setObjectName("lookIn");
    lookIn_->setAccessibleName(tr("Look in"));
    // The width comes from a fixed 30 characters, not from the longest path, so a deep folder does
    // not widen the dialog.
    lookIn_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lookIn_->setMinimumContentsLength(30);
    up_->setObjectName("up");
    up_->setText(tr("&Up"));
    up_->setToolTip(tr("Up one folder"));
    up_->setAccessibleName(tr("Up one folder"));
    up_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    up_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    files_->setObjectName("files");
    files_->setAccessibleName(tr("Folders and files"));
    files_->installEventFilter(this);
    name_->setObjectName("fileName");
    name_->setAccessibleName(tr("File name"));
    types_->setObjectName("fileType");
    types_->setAccessibleName(tr("Files of type"));
    accept_->setObjectName("accept");
    accept_->setDefault(true);
    cancel_->setObjectName("cancel");
    // As an auto-default button, Cancel would take Enter from accept_ whenever it had the focus.
    cancel_->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelFor(tr("Look &in:"), lookIn_, this), 0, 0);
    grid->addWidget(lookIn_, 0, 1);
    grid->addWidget(up_, 0, 2);
    grid->addWidget(files_, 1, 0, 1, 3);
    grid->addWidget(LabelFor(tr("File &name:"), name_, this), 2, 0);
    grid->addWidget(name_, 2, 1);
    grid->addWidget(accept_, 2, 2);
    grid->addWidget(LabelFor(tr("Files of &type:"), types_, this), 3, 0);
    grid->addWidget(types_, 3, 1);
    grid->addWidget(cancel_, 3, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    setTabOrder(name_, types_);

    for (const forms::FileChooser::Filter& f : chooser_.filters())
        types_->addItem(FromUtf8(f.description));
    types_->setEnabled(types_->count() > 1);

    // activated reports the user's choice only, so refresh(), which refills this box, does not set
    // it off again.
    connect(lookIn_, &QComboBox::activated, this, [this](int index) {
        // The folder's own bytes, copied out before refresh() clears the items; the shown text may
        // not lead back to them.
        const QByteArray folder = lookIn_->itemData(index).toByteArray();
        (void)chooser_.enter(folder.toStdString());
        refresh();
    });
    connect(up_, &QToolButton::clicked, this, [this] {
        (void)chooser_.up();
        refresh();
    });
    connect(files_, &QListWidget::currentRowChanged, this, [this](int row) {
        // -1 means no current row; the cast below would turn it into a huge index.
        if (row < 0) return;
        chooser_.selectRow(static_cast<std::size_t>(row));
        name_->setText(PathFromCore(chooser_.name()));
    });
    connect(files_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { activate(files_->row(item)); });
    // textEdited follows typing, not setText(): a name put in from the chooser is not sent back
    // re-encoded, which could change its bytes.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { chooser_.typeName(ToUtf8(text)); });
    connect(types_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        chooser_.chooseFilter(static_cast<std::size_t>(index));
        refresh();
    });
    connect(accept_, &QPushButton::clicked, this, &FileChooserDialog::acceptName);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    refresh();
    name_->setText(PathFromCore(chooser_.name()));
    name_->selectAll();
    name_->setFocus();
    resize(560, 400);
}

bool FileChooserDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == files_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && files_->currentRow() >= 0) {
            activate(files_->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FileChooserDialog::refresh() {
    lookIn_->clear();
    const std::vector<std::string> chain = chooser_.lookIn();
    for (const std::string& folder : chain)
        lookIn_->addItem(style()->standardIcon(QStyle::SP_DirIcon), PathFromCore(folder),
                         QByteArray(folder.data(), static_cast<qsizetype>(folder.size())));
    // The chain ends with the folder being shown: of three entries, index 2 is picked. A chain of
    // one has nothing above it, so Up is disabled.
    lookIn_->setCurrentIndex(lookIn_->count() - 1);
    up_->setEnabled(chain.size() > 1);

    // Refilling could report a new current row, and the handler would then select it in the
    // chooser halfway through.
    const QSignalBlocker quiet(files_);
    files_->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const forms::FileChooser::Row& row : chooser_.rows())
        files_->addItem(
            new QListWidgetItem(row.folder ? folderIcon : fileIcon, PathFromCore(row.name)));
    const QString shown = PathFromCore(chooser_.name());
    // setText() moves the cursor to the end and drops the selection, so an unchanged name is left
    // alone.
    if (name_->text() != shown) name_->setText(shown);
}

// Shared by a double click and by Enter on the list. When the dialog stays open the focus returns
// to the list, so the keyboard can go on from there.
void FileChooserDialog::activate(int row) {
    if (row < 0) return;
    if (chooser_.activateRow(static_cast<std::size_t>(row))) {
        accept();
        return;
    }
    refresh();
    files_->setFocus();
}

// The accept button comes here rather than to QDialog::accept(), so that the chooser can refuse
// the name; the user is then put back in the name box.
void FileChooserDialog::acceptName() {
    if (chooser_.accept()) {
        accept();
        return;
    }
    refresh();
    name_->setFocus();
}

}  // namespace corvatel::ui
