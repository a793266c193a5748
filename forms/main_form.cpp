/*
 * Builds the main window's layout and carries out its commands on the session. Public commands run
 * through command(), which guards the work, then refreshes the view and hands over any focus asked
 * for. applyView() copies the session's field view into layout_; typed texts live in layout_ until
 * storeTexts() takes them back before a save. CD.FileName is the current file for the menus, Save
 * and Run, so a path that gives up puts the old name back. Opening and closing first pass
 * mayDiscard().
 */
#include "forms/main_form.h"

#include <stdexcept>
#include <utility>

#include "core/edit/save.h"
#include "core/format/byte_text.h"
#include "core/io/file_io.h"
#include "forms/add_version_form.h"
#include "forms/guard.h"
#include "forms/messages.h"

namespace corvatel::forms {
namespace {

// Runs parallel to kFieldBoxes, kFieldLabels and the two rectangle tables in MainWindowLayout():
// the same index means the same field in each, so an insertion or a new order must be made in all.
constexpr std::array<Field, 5> kBoxFields{Field::FirstMpq, Field::SecondMpq, Field::ThirdMpq,
                                          Field::InstallerName, Field::EditorName};

}  // namespace

WindowLayout MainWindowLayout() {
    WindowLayout w;
    w.name = "EXEEdit";
    w.caption = messages::kTitle;
    // In pixels at 96 dpi the client area is 4920 / 15 = 328 wide and 2280 / 15 = 152 high.
    w.rect = {2010, 2475, 4920, 2280};
    w.border = Border::FixedSingle;
    // Labels, boxes and buttons start hidden; applyView() shows those the open file calls for.
    auto label = [](std::string_view name, std::string caption, Rect rect, bool autoSize) {
        Control c = MakeControl(std::string(name), ControlKind::Label, rect, std::move(caption));
        c.autoSize = autoSize;
        c.visible = false;
        return c;
    };
    auto text = [](std::string_view name, Field field, Rect rect) {
        Control c = MakeControl(std::string(name), ControlKind::TextBox, rect);
        // Each box starts with the width of the field it first shows.
        c.maxLength = FieldWidth(field);
        // A file dropped on a box opens, as anywhere on the window; the box
        // does not take its name as text.
        c.acceptsDrops = false;
        // A text longer than its box shows its start.
        c.showStart = true;
        c.visible = false;
        return c;
    };
    auto button = [](const char* name, const char* caption, Rect rect) {
        Control c = MakeControl(name, ControlKind::Button, rect, caption);
        c.visible = false;
        return c;
    };
    auto fieldCaption = [](Field field) { return std::string(FieldCaption(field)); };

    Control version = label("SVersion", "", {120, 120, 3375, 255}, false);
    version.align = Align::Centre;
    version.visible = true;
    Control archive = label("Label8", "Embedded MPQ Archive", {3600, 120, 1335, 495}, false);
    archive.wordWrap = true;
    // The first three fields stand in the left column, the last two in the right one at x = 2040.
    const std::array<Rect, 5> labelRects{Rect{120, 360, 1425, 195}, Rect{120, 960, 1695, 195},
                                         Rect{120, 1560, 1500, 195}, Rect{2040, 360, 705, 195},
                                         Rect{2040, 960, 540, 195}};
    const std::array<Rect, 5> boxRects{Rect{120, 600, 1455, 285}, Rect{120, 1200, 1455, 285},
                                       Rect{120, 1800, 1455, 285}, Rect{2040, 600, 1455, 285},
                                       Rect{2040, 1200, 1455, 285}};
    // MakeControl() named the label by its caption, which is still empty here. It must be set
    // before the push, which stores a copy.
    version.accessibleName = "No file open";
    w.controls.push_back(version);
    for (std::size_t i = 0; i < kFieldBoxes.size(); ++i) {
        w.controls.push_back(
            label(kFieldLabels[i], fieldCaption(kBoxFields[i]), labelRects[i], true));
        w.controls.push_back(text(kFieldBoxes[i], kBoxFields[i], boxRects[i]));
        // A screen reader names the box by its label.
        w.controls.back().accessibleName = fieldCaption(kBoxFields[i]);
    }
    w.controls.push_back(button("Command1", "Edit mpq filenames", {1920, 1680, 1575, 375}));
    w.controls.push_back(archive);
    w.controls.push_back(button("Command2", "Import", {3600, 600, 1215, 375}));
    w.controls.push_back(button("Command3", "Extract", {3600, 1080, 1215, 375}));
    w.controls.push_back(button("Command4", "Remove", {3600, 1560, 1215, 375}));
    w.tabOrder = {"Text1",    "Text2",    "Text3",    "Text4",   "Text5",
                  "Command1", "Command2", "Command3", "Command4"};

    auto item = [](const char* name, const char* caption, Shortcut shortcut = {}) {
        return MakeMenuItem(name, caption, shortcut);
    };
    auto separator = [](const char* name) { return MakeSeparator(name); };
    MenuItem file = item("mnuFile", "&File");
    // The desktop's usual keys beside the access keys, the same everywhere.
    file.items = {item("mnuFOpen", "&Open...", {true, false, 'O'}),
                  item("mnuFSave", "&Save", {true, false, 'S'}),
                  item("mnuFSaveAs", "Save &As...", {true, true, 'S'}),
                  separator("mnuFSep1"),
                  item("mnuFAdd", "Add &EXE Data..."),
                  separator("mnuFSep2"),
                  item("mnuFExit", "E&xit", {true, false, 'Q'})};
    MenuItem runItem = item("mnuRun", "&Run EXE");
    runItem.enabled = false;
    // The menus are copied here, so later changes go through menuItem() and not through file or
    // runItem.
    w.menus = {file, runItem};
    w.menuItem("mnuFSave").enabled = false;
    w.menuItem("mnuFSaveAs").enabled = false;
    return w;
}

MainForm::MainForm(Session& session, UserQuestions& questions, ArchiveLibrary& library,
                   MainView& view)
    : session_(session), questions_(questions), library_(library), view_(view) {
    CD.Filter = kExeFilter;
    CD.DefaultExt = kExeDefaultExt;
    // Set before applyView(), whose enableFileMenu() reads CD.FileName.
    CD.FileName = session_.exe.file;
    // applyView() changes only the layout and notes the focus in focus_ without calling view_, so
    // it can run before the window is shown.
    applyView(true);
    // Given when the window is first shown.
    layout_.initialFocus = std::exchange(focus_, {});
}

void MainForm::command(const std::function<void()>& work) {
    RunGuarded(questions_, work);
    // The refresh comes also after work that threw, since it may have changed the layout before it
    // stopped. The focus follows it, because a control just shown or enabled must be so in the
    // view first; the exchange makes sure it is given once.
    view_.refresh();
    if (!focus_.empty()) view_.focus(std::exchange(focus_, {}));
}

// The index also serves session_.exe.view.boxes. An unknown name is a fault of the program and
// throws; editText() and changeText() call this outside command(), so the exception reaches their
// caller.
std::size_t MainForm::boxIndex(std::string_view box) const {
    for (std::size_t i = 0; i < kFieldBoxes.size(); ++i)
        if (kFieldBoxes[i] == box) return i;
    throw std::logic_error("no field box " + std::string(box));
}

// Replaces the texts in the boxes with the session's, so what was typed is lost unless
// storeTexts() ran before.
void MainForm::applyView(bool focusFields) {
    const FieldView& v = session_.exe.view;
    layout_.control("SVersion").text = v.versionCaption;
    layout_.control("SVersion").accessibleName =
        v.versionCaption.empty() ? "No file open" : v.versionCaption;
    // Which file is open: the title stays the program's name.
    layout_.control("SVersion").toolTip = PathText(session_.exe.file);
    for (std::size_t i = 0; i < v.boxes.size(); ++i) {
        const FieldBox& box = v.boxes[i];
        Control& text = layout_.control(kFieldBoxes[i]);
        Control& label = layout_.control(kFieldLabels[i]);
        text.maxLength = box.width;
        text.text = box.text;
        // Only Text4's caption differs by kind.
        if (!box.label.empty()) label.text = box.label;
        // A screen reader names the box by its label.
        text.accessibleName = label.text;
        // A hidden box counts as enabled and so gets no tooltip; only a visible one with an
        // unknown position is disabled.
        label.visible = box.visible;
        text.visible = box.visible;
        // A field whose position this version does not know is never saved:
        // its box takes no typing.
        text.enabled = !box.visible || box.positionKnown();
        text.toolTip = text.enabled ? std::string() : messages::kUnknownPositionTip;
    }
    layout_.control("Command1").visible = v.editNamesVisible;
    for (const char* name : {"Label8", "Command2", "Command3", "Command4"})
        layout_.control(name).visible = v.archiveVisible;
    describeArchive();
    showArchiveEnabling();
    // Once enabled by an open, Run EXE stays enabled.
    if (v.runEnabled) layout_.menuItem("mnuRun").enabled = true;
    // Their shortcuts work without the menu being opened first.
    enableFileMenu();
    // Only noted here; command() passes it on after the refresh, and the constructor puts it into
    // the layout. A hidden or disabled Text1 is not asked for.
    if (focusFields && v.boxes[0].visible && layout_.control("Text1").enabled) focus_ = "Text1";
}

// Import is offered only without an archive, Extract and Remove only with one. Whether the buttons
// are seen at all is decided in applyView().
void MainForm::showArchiveEnabling() {
    const bool has = session_.exe.HasArchive;
    layout_.control("Command2").enabled = !has;
    layout_.control("Command3").enabled = has;
    layout_.control("Command4").enabled = has;
}

void MainForm::describeArchive() {
    // The new number makes the result of a job still running stale, and clearing the flag lets
    // summariseArchive() hand out a new job.
    ++summaryGeneration_;
    summaryStarted_ = false;
    layout_.control("Label8").toolTip.clear();
}

std::optional<SummaryJob> MainForm::summariseArchive() {
    const CurrentExe& exe = session_.exe;
    if (!exe.HasArchive || exe.file.empty() || summaryStarted_) return std::nullopt;
    // Set before the refresh, so that a view asking again from within it gets no second job.
    summaryStarted_ = true;
    layout_.control("Label8").toolTip = ArchiveSummaryPending();
    view_.refresh();
    // The job has copies of all it reads.
    return SummaryJob{summaryGeneration_,
                      [library = &library_, path = exe.file, start = exe.ExeLength] {
                          // The library is reached through a pointer and must outlive the job.
                          return ArchiveSummary(*library, path, start);
                      }};
}

bool MainForm::archiveSummarised(std::uint64_t generation, std::string summary) {
    // A job started under number 3 that ends after an import has made it 4 is dropped, so its text
    // cannot describe the wrong archive.
    if (generation != summaryGeneration_) return false;
    layout_.control("Label8").toolTip = std::move(summary);
    view_.refresh();
    return true;
}

void MainForm::enableFileMenu() {
    const bool hasFile = !CD.FileName.empty();
    layout_.menuItem("mnuFSave").enabled = hasFile;
    layout_.menuItem("mnuFSaveAs").enabled = hasFile;
}

// For a caller outside command(), which would otherwise do the refresh.
void MainForm::updateFileMenu() {
    enableFileMenu();
    view_.refresh();
}

// Save() and SaveAs() are given the session and not the layout, so this must run before them or
// the typed texts would not reach the file.
void MainForm::storeTexts() {
    for (std::size_t i = 0; i < kFieldBoxes.size(); ++i)
        session_.exe.view.boxes[i].text = layout_.control(kFieldBoxes[i]).text;
}

void MainForm::showSavedTexts() {
    // Unreadable now: the boxes keep what was typed and saved.
    if (!ReadBackFields(session_)) return;
    for (std::size_t i = 0; i < kFieldBoxes.size(); ++i)
        layout_.control(kFieldBoxes[i]).text = session_.exe.view.boxes[i].text;
}

void MainForm::editText(std::string_view box, std::string text) {
    const std::size_t i = boxIndex(box);
    layout_.control(kFieldBoxes[i]).text = std::move(text);
    // What the user types in a box is the edit made after the found names
    // renamed so far (a text set by the program is none).
    CurrentExe& exe = session_.exe;
    // With edits at 4 the box is marked 5, so a higher mark means a later edit. Any mark above 0
    // makes unsaved() look at the field.
    exe.view.boxes[i].edited = ++exe.edits;
}

// Sets the text without a mark, so by itself it does not lead to the question about unsaved
// changes.
void MainForm::changeText(std::string_view box, std::string text) {
    layout_.control(kFieldBoxes[boxIndex(box)]).text = std::move(text);
}

void MainForm::reportStartup(const StartupReport& report) {
    command([&] {
        if (report.table)
            questions_.queryMessage(
                messages::TableUnreadable(report.table->path, messages::ReasonText(*report.table)));
        if (!report.skipped.empty()) {
            // The file the start read the entries from.
            const Result<std::string> table = session_.tableFile();
            questions_.queryMessage(
                messages::TableEntriesSkipped(table ? *table : session_.tablePath, report.skipped));
        }
        if (report.open)
            questions_.queryMessage(
                messages::CannotOpen(report.open->path, messages::ReasonText(*report.open)));
    });
}

void MainForm::startFileOpened() {
    command([this] {
        // The session already has the file. The name is taken over first because applyView()
        // enables the file menu by it.
        CD.FileName = session_.exe.file;
        applyView(true);
    });
}

void MainForm::open() {
    command([this] { openCommand(); });
}

void MainForm::openDropped(const std::string& file) {
    command([this, &file] {
        // The file is captured by reference, which holds because command() runs the work before it
        // returns.
        if (mayDiscard()) openChosen(file);
    });
}

void MainForm::save() {
    command([this] { saveCommand(); });
}

void MainForm::saveAs() {
    command([this] { saveAsCommand(); });
}

void MainForm::addExeData() {
    command([this] {
        // CD is passed itself, so its settings may come back changed; openCommand() and
        // saveAsCommand() set filter, extension and flags anew before their dialogs.
        AddExeData(session_, CD, questions_,
                   [this](const std::string& exePath) { view_.showAddVersion(exePath); });
    });
}

void MainForm::exit() {
    if (queryClose()) view_.closeWindow(true);
}

bool MainForm::queryClose() {
    // Once agreed, closing is not asked about again, so a view that calls this while exit() closes
    // the window puts no second question.
    if (closeAgreed_) return true;
    // Stays false when the work throws, so the window remains open rather than losing edits.
    bool may = false;
    command([&] { may = mayDiscard(); });
    closeAgreed_ = may;
    return may;
}

bool MainForm::unsaved() const {
    const CurrentExe& exe = session_.exe;
    if (exe.file.empty()) return false;
    // Only the user's edits are work to lose; what they changed is compared
    // with the file, so that a text typed back as it was asks nothing.
    bool edited = false;
    // Hidden boxes and those without a known position do not count.
    for (const FieldBox& b : exe.view.boxes)
        edited = edited || (b.visible && b.positionKnown() && b.edited > 0);
    for (std::size_t slot = 0; slot < exe.FoundNames.size(); ++slot)
        edited = edited || exe.foundEditedAt(slot) > 0;
    if (!edited) return false;
    // The file is read only when there is an edit to judge, so an untouched window answers without
    // disk access.
    const Result<bool> differs = differsFromFile();
    // A file that cannot be read: the edits count.
    return !differs || *differs;
}

// Stops at the first difference. The boxes are compared by their layout texts, since what was
// typed is not yet in the session; found names are compared as the session holds them.
Result<bool> MainForm::differsFromFile() const {
    const CurrentExe& exe = session_.exe;
    auto file = io::File::open(exe.file, io::Mode::Read);
    if (!file) return file.error();
    for (std::size_t i = 0; i < exe.view.boxes.size(); ++i) {
        const FieldBox& b = exe.view.boxes[i];
        if (!b.visible || b.pos <= 0) continue;
        auto text = ReadField(*file, b.pos, b.width);
        if (!text) return text.error();
        if (*text != layout_.control(kFieldBoxes[i]).text) return true;
    }
    for (std::size_t slot = 0; slot < exe.FoundNames.size(); ++slot) {
        // A name without an offset of its own gets 0 and is skipped below.
        const FilePos pos = slot < exe.FoundOffsets.size() ? exe.FoundOffsets[slot] : 0;
        const std::string& name = exe.FoundNames[slot];
        if (pos <= 0 || name.empty()) continue;
        std::string held(name.size(), '\0');
        // Positions count from 1 and file offsets from 0: a name of 9 bytes at position 513 is
        // compared with the bytes at offsets 512 to 520.
        if (Status read = file->readZeroFilled(static_cast<std::uint64_t>(pos - 1), held); !read)
            return read.error();
        if (held != name) return true;
    }
    return false;
}

// Call it inside command(): it asks the user and may save, and neither is guarded here.
bool MainForm::mayDiscard() {
    if (!unsaved()) return true;
    switch (questions_.queryMessage(messages::SaveChanges(session_.exe.file))) {
        // A save that fails or is refused gives false, so the edits stay in the window.
        case Answer::Yes: return saveCommand();
        case Answer::No: return true;
        case Answer::Ok:
        case Answer::Cancel: return false;
    }
    return false;
}

void MainForm::run() {
    command([this] { runCommand(); });
}

void MainForm::editNames() {
    command([this] { view_.showNameEditor(); });
}

void MainForm::importArchive() { archiveCommand(&ArchiveCommands::importCommand); }
void MainForm::extractArchive() { archiveCommand(&ArchiveCommands::extractCommand); }
void MainForm::removeArchive() { archiveCommand(&ArchiveCommands::removeCommand); }

// The member pointer picks the archive command; what follows is the same for all three. The
// tooltip is reset even when the command left the archive as it was, and the summary is then made
// again on demand.
void MainForm::archiveCommand(void (ArchiveCommands::*archiveRun)()) {
    command([this, archiveRun] {
        (archive_.*archiveRun)();
        // Only the buttons: the text boxes keep what the user typed.
        showArchiveEnabling();
        describeArchive();
    });
}

void MainForm::openCommand() {
    // Asked before the dialog, as the answer may save the file still current under CD.FileName.
    if (!mayDiscard()) return;
    const std::string previous = CD.FileName;
    CD.Filter = kExeFilter;
    CD.DefaultExt = kExeDefaultExt;
    CD.Flags = FileDialog::kStandardFlags;
    const bool chosen = questions_.queryOpenFile(CD);
    const std::string file = CD.FileName;
    // The dialog writes its choice into CD, so the old name is put back in either case. A
    // cancelled dialog then changes nothing, and openChosen() finds the name to return to if the
    // open fails.
    CD.FileName = previous;
    if (chosen) openChosen(file);
}

void MainForm::openChosen(const std::string& file) {
    const std::string previous = CD.FileName;
    // Set here as well, because a dropped file arrives without passing through openCommand().
    CD.Filter = kExeFilter;
    CD.DefaultExt = kExeDefaultExt;
    CD.Flags = FileDialog::kStandardFlags;
    CD.FileName = file;
    // A failed open ends silently; the previous file stays shown and current.
    if (!OpenFile(session_, file)) {
        CD.FileName = previous;
        return;
    }
    applyView(true);
}

// An error with a message of its own gets that one; others get the general message, naming the
// current file when the error has no path.
void MainForm::reportWriteError(const Error& error) {
    if (auto m = messages::ForError(error))
        questions_.queryMessage(*m);
    else
        questions_.queryMessage(
            messages::SaveFailed(error.path.empty() ? session_.exe.file : error.path,
                                 messages::ReasonText(error)));
}

// True only when the file was written; mayDiscard() takes this as leave to drop the edits. The
// texts are stored first, so they are in the session even when the save is then refused.
bool MainForm::saveCommand() {
    if (CD.FileName.empty()) return false;
    storeTexts();
    if (!CheckUnchanged(session_.exe, questions_)) return false;
    const Status saved = Save(session_);
    // Done before the result is looked at, so that it follows a failed save too.
    Restamp(session_.exe);
    if (!saved) {
        reportWriteError(saved.error());
        return false;
    }
    showSavedTexts();
    return true;
}

void MainForm::saveAsCommand() {
    if (CD.FileName.empty()) return;
    const std::string source = CD.FileName;
    CD.Filter = kExeFilter;
    CD.DefaultExt = kExeDefaultExt;
    CD.Flags = FileDialog::kStandardFlags;
    // An accepted dialog with an empty name counts as cancelled. Each early return restores the
    // source name, since CD.FileName stands for the open file.
    if (!questions_.querySaveFile(CD) || CD.FileName.empty()) {
        CD.FileName = source;
        return;
    }
    storeTexts();
    // The copy is made from the file as it was opened, up to its ExeLength.
    if (!CheckUnchanged(session_.exe, questions_)) {
        CD.FileName = source;
        return;
    }
    // Handed to SaveAs() as a callback, which decides whether to ask. Any answer but Yes drops the
    // archive.
    auto ask = [this] {
        return questions_.queryMessage(messages::SaveArchiveIntoNewExe()) == Answer::Yes
                   ? ArchiveAnswer::Keep
                   : ArchiveAnswer::Drop;
    };
    const std::string target = CD.FileName;
    SaveAsResult r = SaveAs(session_, target, ask);
    Restamp(session_.exe);  // the new file, or the old one when anything failed
    // Whatever failed, the file now current is the one the window shows.
    if (session_.exe.file != target) CD.FileName = source;
    // A refusal is passed over in silence. When the copy failed its error is the one shown,
    // otherwise that of the save.
    if (!r.refused && !r.ok()) reportWriteError(!r.copy ? r.copy.error() : r.save.error());
    // Without its archive the new file offers Import only.
    if (session_.exe.file == target) applyView(false);
    // Comes after applyView(), which writes the session's texts into the boxes; the texts read
    // back from the file must be the last ones set.
    if (r.ok()) showSavedTexts();
}

void MainForm::runCommand() {
    if (CD.FileName.empty()) return;
    // The program is started from the file on disk, so texts typed but not saved have no effect on
    // it.
    if (const Status started = view_.startProgram(CD.FileName); !started)
        questions_.queryMessage(messages::CannotRun(CD.FileName, started.error().reason));
}

}  // namespace corvatel::forms
