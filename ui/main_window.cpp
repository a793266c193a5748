#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPromise>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QThreadPool>
#include <QToolTip>
#include <QUrl>
#include <memory>

#include "core/edit/save.h"
#include "core/io/file_io.h"
#include "ui/add_version_dialog.h"
#include "ui/archive_summary.h"
#include "ui/guard.h"
#include "ui/icon.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/name_editor.h"
#include "ui/text.h"

namespace corvatel::ui {
namespace {

const QString kExeFilter = QStringLiteral("StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*");
const QString kExeDefaultExt = QStringLiteral("*.exe");

// A label that takes the size of its text, keeping its place.
void AutoSize(QLabel* label) { label->resize(label->sizeHint()); }

// The file a drag carries when it carries exactly one local file that is not
// a folder; empty otherwise.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QString file = urls.front().toLocalFile();
    return QFileInfo(file).isDir() ? QString() : file;
}

}  // namespace

EXEEdit::EXEEdit(Session& session, UserQuestions& questions, QWidget* parent)
    : QMainWindow(parent), session_(session), questions_(questions) {
    setObjectName(QStringLiteral("EXEEdit"));
    setWindowTitle(messages::kTitle);
    // The program's icon, unless the application has it for all its windows.
    if (QApplication::windowIcon().isNull()) setWindowIcon(AppIcon());
    // Fixed single border: a minimise button, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    CD.Filter = kExeFilter;
    CD.DefaultExt = kExeDefaultExt;
    CD.FileName = PathFromCore(session_.exe.file);

    buildControls();
    buildMenus();
    connectButtons();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setAcceptDrops(true);
    move(Twips(2010), Twips(2475));
    applyView(true);
}

void EXEEdit::connectButtons() {
    // What the user types in a box is the edit made after the found names
    // renamed so far (a text set by the program is none).
    for (std::size_t i = 0; i < texts_.size(); ++i)
        connect(texts_[i], &QLineEdit::textEdited, this, [this, i] {
            CurrentExe& exe = session_.exe;
            exe.view.boxes[i].edited = ++exe.edits;
        });
    // Edit mpq filenames: the name editor, modal.
    connect(commands_[0], &QPushButton::clicked, this, guarded([this] {
                Mpq editor(session_, questions_, this);
                editor.exec();
            }));
    connect(commands_[1], &QPushButton::clicked, this,
            guarded([this] { archiveCommand(&ArchiveCommands::importCommand); }));
    connect(commands_[2], &QPushButton::clicked, this,
            guarded([this] { archiveCommand(&ArchiveCommands::extractCommand); }));
    connect(commands_[3], &QPushButton::clicked, this,
            guarded([this] { archiveCommand(&ArchiveCommands::removeCommand); }));
}

std::function<void()> EXEEdit::guarded(std::function<void()> command) {
    return [this, command = std::move(command)] { RunGuarded(this, questions_, command); };
}

void EXEEdit::archiveCommand(void (ArchiveCommands::*command)()) {
    (archive_.*command)();
    // Only the buttons: the text boxes keep what the user typed.
    showArchiveEnabling();
    describeArchive();
}

void EXEEdit::showArchiveEnabling() {
    const bool has = session_.exe.HasArchive;
    commands_[1]->setEnabled(!has);
    commands_[2]->setEnabled(has);
    commands_[3]->setEnabled(has);
}

void EXEEdit::describeArchive() {
    ++summaryGeneration_;
    summaryStarted_ = false;
    Label8->setToolTip(QString());
}

void EXEEdit::summariseArchive() {
    const CurrentExe& exe = session_.exe;
    if (!exe.HasArchive || exe.file.empty() || summaryStarted_) return;
    summaryStarted_ = true;
    Label8->setToolTip(ArchiveSummaryPending());
    // The worker has copies of all it reads; the result comes back through a
    // watcher owned by the window, so a window closed meanwhile gets nothing.
    auto promise = std::make_shared<QPromise<QString>>();
    auto* watcher = new QFutureWatcher<QString>(this);
    const std::uint64_t generation = summaryGeneration_;
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != summaryGeneration_ || watcher->future().resultCount() == 0) return;
        const QString summary = watcher->future().result();
        Label8->setToolTip(summary);
        // The wait still shown: the summary takes its place.
        if (QToolTip::isVisible() && QToolTip::text() == ArchiveSummaryPending())
            QToolTip::showText(QCursor::pos(), summary, Label8);
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, path = exe.file, start = exe.ExeLength] {
        promise->start();
        promise->addResult(ArchiveSummary(path, start));
        promise->finish();
    });
}

bool EXEEdit::eventFilter(QObject* watched, QEvent* event) {
    // The label then shows its tooltip as any widget does: the wait, or the
    // summary once made.
    if (watched == Label8 && event->type() == QEvent::ToolTip) summariseArchive();
    return QMainWindow::eventFilter(watched, event);
}

void EXEEdit::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips(4920), Twips(2280));
    PaintBlack(client);
    setCentralWidget(client);

    auto label = [client](const char* name, const QString& caption, QRect rect, bool autoSize) {
        auto* l = new QLabel(caption, client);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(rect);
        PaintBlack(l);
        // The window behind is black already; a label that paints no
        // background never hides the end of a neighbour's text.
        l->setAutoFillBackground(false);
        if (autoSize) AutoSize(l);
        return l;
    };
    // Each box starts with the width of the field it first shows.
    auto text = [client](const char* name, Field field, QRect rect) {
        QLineEdit* t = MakeTextBox(client, name, rect);
        t->setMaxLength(FieldWidth(field));
        // A file dropped on a box opens, as anywhere on the window; the box
        // does not take its name as text.
        t->setAcceptDrops(false);
        return t;
    };
    auto button = [client](const char* name, const QString& caption, QRect rect) {
        return MakeButton(client, name, caption, rect);
    };

    SVersion = label("SVersion", QString(), TwipsRect(120, 120, 3375, 255), false);
    SVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto caption = [](Field field) { return FromBytes(FieldCaption(field)); };
    labels_ = {label("Label1", caption(Field::FirstMpq), TwipsRect(120, 360, 1425, 195), true),
               label("Label2", caption(Field::SecondMpq), TwipsRect(120, 960, 1695, 195), true),
               label("Label3", caption(Field::ThirdMpq), TwipsRect(120, 1560, 1500, 195), true),
               label("Label4", caption(Field::InstallerName), TwipsRect(2040, 360, 705, 195), true),
               label("Label5", caption(Field::EditorName), TwipsRect(2040, 960, 540, 195), true)};
    texts_ = {text("Text1", Field::FirstMpq, TwipsRect(120, 600, 1455, 285)),
              text("Text2", Field::SecondMpq, TwipsRect(120, 1200, 1455, 285)),
              text("Text3", Field::ThirdMpq, TwipsRect(120, 1800, 1455, 285)),
              text("Text4", Field::InstallerName, TwipsRect(2040, 600, 1455, 285)),
              text("Text5", Field::EditorName, TwipsRect(2040, 1200, 1455, 285))};
    commands_ = {button("Command1", QStringLiteral("Edit mpq filenames"),
                        TwipsRect(1920, 1680, 1575, 375)),
                 button("Command2", QStringLiteral("Import"), TwipsRect(3600, 600, 1215, 375)),
                 button("Command3", QStringLiteral("Extract"), TwipsRect(3600, 1080, 1215, 375)),
                 button("Command4", QStringLiteral("Remove"), TwipsRect(3600, 1560, 1215, 375))};
    Label8 = label("Label8", QStringLiteral("Embedded MPQ Archive"),
                   TwipsRect(3600, 120, 1335, 495), false);
    Label8->setWordWrap(true);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label8->installEventFilter(this);

    // Text1 to Text5, then the buttons; hidden and disabled ones are passed over.
    QWidget* previous = texts_[0];
    for (QWidget* w : {static_cast<QWidget*>(texts_[1]), static_cast<QWidget*>(texts_[2]),
                       static_cast<QWidget*>(texts_[3]), static_cast<QWidget*>(texts_[4]),
                       static_cast<QWidget*>(commands_[0]), static_cast<QWidget*>(commands_[1]),
                       static_cast<QWidget*>(commands_[2]), static_cast<QWidget*>(commands_[3])}) {
        setTabOrder(previous, w);
        previous = w;
    }
}

void EXEEdit::buildMenus() {
    // The menu bar keeps the system's colours.
    SystemColours(menuBar());
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->menuAction()->setObjectName(QStringLiteral("mnuFile"));
    auto item = [this](const char* name, const QString& caption) {
        QAction* a = mnuFile->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnuFOpen = item("mnuFOpen", QStringLiteral("&Open..."));
    mnuFSave = item("mnuFSave", QStringLiteral("&Save"));
    mnuFSaveAs = item("mnuFSaveAs", QStringLiteral("Save &As..."));
    // The desktop's usual keys beside the access keys, the same everywhere
    // (the platform's own may have none for Save As and Exit).
    mnuFOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFSep1"));
    mnuFAdd = item("mnuFAdd", QStringLiteral("&Add EXE Data..."));
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFSep2"));
    mnuFExit = item("mnuFExit", QStringLiteral("E&xit"));
    mnuFExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuRun = menuBar()->addAction(QStringLiteral("&Run EXE"));
    mnuRun->setObjectName(QStringLiteral("mnuRun"));
    mnuRun->setEnabled(false);
    mnuFSave->setEnabled(false);
    mnuFSaveAs->setEnabled(false);

    connect(mnuFile, &QMenu::aboutToShow, this, &EXEEdit::updateFileMenu);
    connect(mnuFOpen, &QAction::triggered, this, Guarded(this, questions_, &EXEEdit::openCommand));
    connect(mnuFSave, &QAction::triggered, this, Guarded(this, questions_, &EXEEdit::saveCommand));
    connect(mnuFSaveAs, &QAction::triggered, this,
            Guarded(this, questions_, &EXEEdit::saveAsCommand));
    connect(mnuFExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuRun, &QAction::triggered, this, Guarded(this, questions_, &EXEEdit::runCommand));
    connect(mnuFAdd, &QAction::triggered, this,
            guarded([this] { AddExeData(this, session_, CD, questions_); }));
}

void EXEEdit::applyView(bool focusFields) {
    const FieldView& v = session_.exe.view;
    SVersion->setText(FromBytes(v.versionCaption));
    // Which file is open: the title stays the program's name.
    SVersion->setToolTip(PathFromCore(session_.exe.file));
    for (std::size_t i = 0; i < v.boxes.size(); ++i) {
        const FieldBox& box = v.boxes[i];
        // The length first: a text longer than the old length would be cut.
        texts_[i]->setMaxLength(box.width);
        texts_[i]->setText(FromBytes(box.text));
        texts_[i]->setCursorPosition(0);  // a text longer than its box shows its start
        // Only Text4's caption differs by kind.
        if (!box.label.empty() && labels_[i]->text() != FromBytes(box.label)) {
            labels_[i]->setText(FromBytes(box.label));
            AutoSize(labels_[i]);
        }
        labels_[i]->setVisible(box.visible);
        texts_[i]->setVisible(box.visible);
        // A field whose position this version does not know is never saved:
        // its box takes no typing.
        texts_[i]->setEnabled(!box.visible || box.pos > 0);
    }
    commands_[0]->setVisible(v.editNamesVisible);
    Label8->setVisible(v.archiveVisible);
    describeArchive();
    for (QPushButton* b : {commands_[1], commands_[2], commands_[3]})
        b->setVisible(v.archiveVisible);
    showArchiveEnabling();
    // Once enabled by an open, Run EXE stays enabled.
    if (v.runEnabled) mnuRun->setEnabled(true);
    // Their shortcuts work without the menu being opened first.
    updateFileMenu();

    if (focusFields && v.boxes[0].visible && texts_[0]->isEnabled()) {
        if (isVisible())
            texts_[0]->setFocus();
        else
            focusPending_ = true;  // given when the window is first shown
    }
}

void EXEEdit::storeTexts() {
    for (std::size_t i = 0; i < texts_.size(); ++i)
        session_.exe.view.boxes[i].text = ToBytes(texts_[i]->text());
}

void EXEEdit::showSavedTexts() {
    // Unreadable now: the boxes keep what was typed and saved.
    if (!ReadBackFields(session_)) return;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const QString text = FromBytes(session_.exe.view.boxes[i].text);
        if (texts_[i]->text() == text) continue;
        texts_[i]->setText(text);
        texts_[i]->setCursorPosition(0);
    }
}

void EXEEdit::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (focusPending_ && texts_[0]->isVisibleTo(this)) texts_[0]->setFocus();
    focusPending_ = false;
}

void EXEEdit::reportStartup(const StartupReport& report) {
    if (report.table)
        questions_.queryMessage(this,
                                messages::TableUnreadable(PathFromCore(report.table->path),
                                                          messages::ReasonText(*report.table)));
    if (!report.skipped.empty()) {
        // The file the start read the entries from.
        const Result<std::string> table = session_.tableFile();
        questions_.queryMessage(this, messages::TableEntriesSkipped(PathFromCore(
                                                                        table ? *table
                                                                              : session_.tablePath),
                                                                    report.skipped));
    }
    if (report.open)
        questions_.queryMessage(this, messages::CannotOpen(PathFromCore(report.open->path),
                                                           messages::ReasonText(*report.open)));
}

void EXEEdit::updateFileMenu() {
    const bool hasFile = !CD.FileName.isEmpty();
    mnuFSave->setEnabled(hasFile);
    mnuFSaveAs->setEnabled(hasFile);
}

void EXEEdit::openCommand() {
    const QString previous = CD.FileName;
    CD.Filter = kExeFilter;
    CD.DefaultExt = kExeDefaultExt;
    CD.Flags = FileDialog::kStandardFlags;
    const bool chosen = questions_.queryOpenFile(this, CD);
    const QString file = CD.FileName;
    CD.FileName = previous;
    if (chosen) openChosen(file);
}

void EXEEdit::openChosen(const QString& file) {
    const QString previous = CD.FileName;
    CD.Filter = kExeFilter;
    CD.DefaultExt = kExeDefaultExt;
    CD.Flags = FileDialog::kStandardFlags;
    CD.FileName = file;
    // A failed open ends silently; the previous file stays shown and current.
    if (!OpenFile(session_, PathToCore(file))) {
        CD.FileName = previous;
        return;
    }
    applyView(true);
}

void EXEEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void EXEEdit::dropEvent(QDropEvent* event) {
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty()) return;
    event->acceptProposedAction();
    RunGuarded(this, questions_, [this, &file] { openChosen(file); });
}

void EXEEdit::reportWriteError(const Error& error) {
    if (auto m = messages::ForError(error))
        questions_.queryMessage(this, *m);
    else
        questions_.queryMessage(this, messages::SaveFailed(PathFromCore(error.path.empty()
                                                                            ? session_.exe.file
                                                                            : error.path),
                                                           messages::ReasonText(error)));
}

void EXEEdit::saveCommand() {
    if (CD.FileName.isEmpty()) return;
    storeTexts();
    if (!CheckUnchanged(session_.exe, questions_, this)) return;
    const Status saved = Save(session_);
    Restamp(session_.exe);
    if (!saved) {
        reportWriteError(saved.error());
        return;
    }
    showSavedTexts();
}

void EXEEdit::saveAsCommand() {
    if (CD.FileName.isEmpty()) return;
    const QString source = CD.FileName;
    CD.Filter = kExeFilter;
    CD.DefaultExt = kExeDefaultExt;
    CD.Flags = FileDialog::kStandardFlags;
    if (!questions_.querySaveFile(this, CD) || CD.FileName.isEmpty()) {
        CD.FileName = source;
        return;
    }
    storeTexts();
    // The copy is made from the file as it was opened, up to its ExeLength.
    if (!CheckUnchanged(session_.exe, questions_, this)) {
        CD.FileName = source;
        return;
    }
    auto ask = [this] {
        return questions_.queryMessage(this, messages::SaveArchiveIntoNewExe()) == Answer::Yes
                   ? ArchiveAnswer::Keep
                   : ArchiveAnswer::Drop;
    };
    const QString target = CD.FileName;
    SaveAsResult r = SaveAs(session_, PathToCore(target), ask);
    Restamp(session_.exe);  // the new file, or the old one when anything failed
    // Whatever failed, the file now current is the one the window shows.
    if (PathFromCore(session_.exe.file) != target) CD.FileName = source;
    if (!r.refused && !r.ok()) reportWriteError(!r.copy ? r.copy.error() : r.save.error());
    // Without its archive the new file offers Import only.
    if (PathFromCore(session_.exe.file) == target) applyView(false);
    if (r.ok()) showSavedTexts();
}

void EXEEdit::runCommand() {
    if (CD.FileName.isEmpty()) return;
    if (!StartProgram(CD.FileName)) questions_.queryMessage(this, messages::CannotRun(CD.FileName));
}

bool StartProgram(const QString& file) {
    // Absolute, so that the working directory does not change what is started.
    const QFileInfo info(file);
    const QString program = info.absoluteFilePath();
    // The folder up to its last separator ('\' too on Windows); unchanged
    // when the path has none.
    const qsizetype slash = QDir::fromNativeSeparators(file).lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? info.absolutePath() : QString();
    QStringList arguments;
    QString starter = program;
#ifndef Q_OS_WIN
    // A Windows program runs through wine when it is there.
    char head[2] = {};
    if (auto f = io::File::open(PathToCore(program), io::Mode::Read);
        f && f->readZeroFilled(0, head).ok() && head[0] == 'M' && head[1] == 'Z') {
        const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (!wine.isEmpty()) {
            starter = wine;
            arguments << program;
        }
    }
#endif
    return QProcess::startDetached(starter, arguments, folder);
}

}  // namespace corvatel::ui
