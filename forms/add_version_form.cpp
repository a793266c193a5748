/*
 * Takes an executable from the open dialog to a new entry in the version table. AddExeData lets
 * the user choose the file and calls show only when its version proves unknown; show is to run the
 * dialog on an AddVersionForm. The view passes each choice to selectKind and typeVersion, which
 * keep it in the form's own layout, and addCommand reads it back from there.
 */
#include "forms/add_version_form.h"

#include "core/edit/add_version.h"
#include "forms/guard.h"
#include "forms/messages.h"

namespace corvatel::forms {

WindowLayout AddVersionLayout() {
    WindowLayout w;
    w.name = "AddVer";
    w.caption = "Add Exe Data";
    w.rect = {3120, 2925, 2775, 1215};
    w.border = Border::FixedTool;
    w.modal = true;
    auto button = [](const char* name, const char* caption, Rect rect) {
        return MakeControl(name, ControlKind::Button, rect, caption);
    };
    auto label = [](const char* name, const char* caption, Rect rect) {
        return MakeControl(name, ControlKind::Label, rect, caption);
    };
    Control cCancel = button("cCancel", "&Cancel", {120, 120, 1212, 372});
    cCancel.cancelButton = true;
    Control cAdd = button("cAdd", "&Add", {1440, 120, 1212, 372});
    cAdd.defaultButton = true;
    Control exeType = MakeControl("ExeType", ControlKind::DropDownList, {120, 840, 1692, 288});
    // An item's index is the index of its kind in kVersionKinds, and addCommand relies on it.
    // Sorting the items alone would add entries of the wrong kind.
    for (VersionKind kind : kVersionKinds) exeType.items.emplace_back(KindName(kind));
    Control sVer = MakeControl("SVer", ControlKind::TextBox, {1920, 840, 732, 288});
    sVer.maxLength = static_cast<int>(kMaxVersionText);
    // MakeControl derives the accessible name from the text, and these two controls are given
    // none.
    exeType.accessibleName = "Exe Type";
    sVer.accessibleName = "Version";
    w.controls = {cCancel,
                  cAdd,
                  label("Label1", "Exe Type", {120, 600, 1212, 252}),
                  label("Label2", "Version", {1920, 600, 852, 252}),
                  exeType,
                  sVer};
    w.tabOrder = {"cAdd", "cCancel", "ExeType", "SVer"};
    w.initialFocus = "cAdd";
    return w;
}

AddVersionForm::AddVersionForm(Session& session, UserQuestions& questions, FormView& view,
                               std::string exePath)
    : session_(session), questions_(questions), view_(view), exePath_(std::move(exePath)) {}

void AddVersionForm::selectKind(int item) {
    const int count = static_cast<int>(kVersionKinds.size());
    // An index outside the list counts as no choice, so addCommand need only test for a negative
    // one before it indexes kVersionKinds.
    layout_.control("ExeType").selected = item >= 0 && item < count ? item : -1;
}

void AddVersionForm::typeVersion(std::string text) {
    // The limit is kept here too, in bytes, whatever the view's own text box lets through.
    if (text.size() > kMaxVersionText) text.resize(kMaxVersionText);
    layout_.control("SVer").text = std::move(text);
}

void AddVersionForm::add() {
    RunGuarded(questions_, [this] { addCommand(); });
}

void AddVersionForm::cancel() { view_.closeWindow(false); }

void AddVersionForm::addCommand() {
    const int item = layout_.control("ExeType").selected;
    if (item < 0) {
        questions_.queryMessage(messages::SelectExeType());
        return;
    }
    // The list holds the kinds in their own order.
    const VersionKind kind = kVersionKinds[static_cast<std::size_t>(item)];
    auto added = AddVersion(session_, exePath_, kind, layout_.control("SVer").text);
    if (!added) {
        // A file that cannot be examined ends the command silently; a table
        // that cannot be written is said, since the version was not learnt.
        if (added.error().side == Side::Write)
            questions_.queryMessage(messages::TableNotWritten(added.error()));
    } else if (added->kept) {
        questions_.queryMessage(messages::TableKept(session_.tablePath, *added->kept));
    }
    // Errors arrive here as well: only a missing kind leaves the window open.
    view_.closeWindow(true);
}

void AddExeData(Session& session, FileDialog& cd, UserQuestions& questions,
                const ShowAddVersion& show) {
    // The dialog puts the chosen path where the current file's name is kept, so that name is saved
    // first.
    const std::string keep = cd.FileName;
    cd.Flags = FileDialog::kStandardFlags;
    RunGuarded(questions, [&] {
        // This leaves only the lambda; the name is still put back below.
        if (!questions.queryOpenFile(cd)) return;
        const std::string chosen = cd.FileName;
        // Identifying the chosen file leaves the current file's state alone.
        auto known = VersionKnown(session, chosen);
        // The first test asks whether the file could be examined, the second what was found. An
        // error passes both branches.
        if (known && *known)
            questions.queryMessage(messages::VersionKnown());
        else if (known)
            show(chosen);
    });
    cd.FileName = keep;
}

}  // namespace corvatel::forms
