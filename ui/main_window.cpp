#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPromise>
#include <QPushButton>
#include <QShowEvent>
#include <QThreadPool>
#include <QToolTip>
#include <QUrl>
#include <memory>

#include "core/io/file_io.h"
#include "forms/messages.h"
#include "ui/add_version_dialog.h"
#include "ui/guard.h"
#include "ui/icon.h"
#include "ui/look.h"
#include "ui/name_editor.h"
#include "ui/program.h"
#include "ui/text.h"

namespace corvatel::ui {
namespace {

// The file a drag carries, as the core takes paths, when it carries exactly
// one local file that is not a folder; empty otherwise.
std::string DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QUrl& url = urls.front();
    if (QFileInfo(url.toLocalFile()).isDir()) return {};
#ifdef Q_OS_WIN
    return PathToCore(url.toLocalFile());
#else
    // The path's own bytes: a name that is not UTF-8 would be lost in the
    // toolkit's string.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
#endif
}

}  // namespace

EXEEdit::EXEEdit(Session& session, UserQuestions& questions, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      questions_(questions),
      form_(session, questions, library_, *this) {
    const forms::WindowLayout& shape = form_.layout();
    setObjectName(QString::fromStdString(shape.name));
    setWindowTitle(FromUtf8(shape.caption));
    // Fixed single border: a minimise button, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(ScaledTwips(shape.rect.width), ScaledTwips(shape.rect.height));
    PaintBlack(client);
    setCentralWidget(client);
    widgets_ = std::make_unique<FormWidgets>(client, shape);
    // The menu bar keeps the system's colours.
    SystemColours(menuBar());
    widgets_->makeMenus(menuBar(), shape);
    widgets_->widget("Label8")->installEventFilter(this);
    connectControls();

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setAcceptDrops(true);
    move(ScaledTwips(shape.rect.x), ScaledTwips(shape.rect.y));
    refresh();
    if (!shape.initialFocus.empty()) focus(shape.initialFocus);
}

void EXEEdit::showAndOpen(std::string argument, StartupReport report,
                          std::optional<QString> stopped) {
    show();
    // Queued: the event loop has sent the window's map request to the
    // display before the file's scan begins, and handles the display's
    // answers after it, so the first paint already shows the file.
    QMetaObject::invokeMethod(
        this,
        [this, argument = std::move(argument), report = std::move(report),
         stopped = std::move(stopped)]() mutable {
            // The program's icon, for all its windows, once this one is
            // mapped: handing the window manager its images (the largest
            // 256 pixels wide) before the map cost a tenth of the start.
            if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(AppIcon());
            if (!stopped && !argument.empty()) {
                stopped = Guard([&] { OpenStartupFile(session_, argument, report); });
                form_.startFileOpened();
            }
            form_.reportStartup(report);
            if (stopped)
                questions_.queryMessage(forms::messages::CommandStopped(stopped->toStdString()));
        },
        Qt::QueuedConnection);
}

void EXEEdit::connectControls() {
    for (std::string_view box : forms::kFieldBoxes) {
        auto* t = widgets_->get<QLineEdit>(box);
        connect(t, &QLineEdit::textChanged, this, [this, box](const QString& text) {
            if (!widgets_->applying()) form_.changeText(box, ToBytes(text));
        });
        // What the user types in a box is an edit of its own.
        connect(t, &QLineEdit::textEdited, this, [this, box](const QString& text) {
            if (!widgets_->applying()) form_.editText(box, ToBytes(text));
        });
    }
    auto button = [this](const char* name, void (forms::MainForm::*handler)()) {
        connect(widgets_->get<QPushButton>(name), &QPushButton::clicked, this,
                [this, handler] { (form_.*handler)(); });
    };
    button("Command1", &forms::MainForm::editNames);
    button("Command2", &forms::MainForm::importArchive);
    button("Command3", &forms::MainForm::extractArchive);
    button("Command4", &forms::MainForm::removeArchive);
    auto item = [this](const char* name, void (forms::MainForm::*handler)()) {
        connect(widgets_->action(name), &QAction::triggered, this,
                [this, handler] { (form_.*handler)(); });
    };
    item("mnuFOpen", &forms::MainForm::open);
    item("mnuFSave", &forms::MainForm::save);
    item("mnuFSaveAs", &forms::MainForm::saveAs);
    item("mnuFAdd", &forms::MainForm::addExeData);
    item("mnuFExit", &forms::MainForm::exit);
    item("mnuRun", &forms::MainForm::run);
    connect(widgets_->action("mnuFile")->menu(), &QMenu::aboutToShow, this,
            [this] { form_.updateFileMenu(); });
}

void EXEEdit::refresh() {
    if (widgets_) widgets_->apply(form_.layout());
}

void EXEEdit::focus(std::string_view control) {
    QWidget* w = widgets_->widget(control);
    if (isVisible())
        w->setFocus();
    else
        pendingFocus_ = QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size()));
}

void EXEEdit::closeWindow(bool) { close(); }

void EXEEdit::showNameEditor() {
    Mpq editor(session_, questions_, this);
    editor.exec();
}

void EXEEdit::showAddVersion(const std::string& exePath) {
    AddVer dialog(session_, questions_, exePath, this);
    dialog.exec();
}

Status EXEEdit::startProgram(const std::string& file) { return StartProgram(file); }

void EXEEdit::summariseArchive() {
    std::optional<forms::SummaryJob> job = form_.summariseArchive();
    if (!job) return;
    // The worker has copies of all it reads; the result comes back through a
    // watcher owned by the window, so a window closed meanwhile gets nothing.
    auto promise = std::make_shared<QPromise<QString>>();
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this,
            [this, watcher, generation = job->generation] {
                watcher->deleteLater();
                if (watcher->future().resultCount() == 0) return;
                const QString summary = watcher->future().result();
                if (!form_.archiveSummarised(generation, ToUtf8(summary))) return;
                // The wait still shown: the summary takes its place.
                QWidget* label = widgets_->widget("Label8");
                if (QToolTip::isVisible() &&
                    QToolTip::text() == FromUtf8(forms::ArchiveSummaryPending()))
                    QToolTip::showText(QCursor::pos(), summary, label);
            });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, make = std::move(job->make)] {
        promise->start();
        promise->addResult(FromUtf8(make()));
        promise->finish();
    });
}

bool EXEEdit::eventFilter(QObject* watched, QEvent* event) {
    // The label then shows its tooltip as any widget does: the wait, or the
    // summary once made.
    if (widgets_ && watched == widgets_->widget("Label8") && event->type() == QEvent::ToolTip)
        summariseArchive();
    return QMainWindow::eventFilter(watched, event);
}

void EXEEdit::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!pendingFocus_.isEmpty()) {
        QWidget* w = widgets_->widget(pendingFocus_.toStdString());
        if (w->isVisibleTo(this)) w->setFocus();
    }
    pendingFocus_.clear();
}

void EXEEdit::closeEvent(QCloseEvent* event) {
    if (form_.queryClose())
        event->accept();
    else
        event->ignore();
}

void EXEEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void EXEEdit::dropEvent(QDropEvent* event) {
    const std::string file = DroppedFile(event->mimeData());
    if (file.empty()) return;
    event->acceptProposedAction();
    form_.openDropped(file);
}

}  // namespace corvatel::ui
