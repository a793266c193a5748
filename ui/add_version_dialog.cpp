/*
 * Shows the add-version form as a fixed-size Qt tool window. Edits and clicks go to the form
 * object, which holds the state and answers through the view overrides that redraw, move the focus
 * or close the window. The widgets are built from the form's layout and filled from it again on
 * each refresh.
 */
#include "ui/add_version_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "ui/look.h"
#include "ui/text.h"

namespace corvatel::ui {

AddVer::AddVer(Session& session, UserQuestions& questions, std::string exePath, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(session, questions, *this, std::move(exePath)) {
    const forms::WindowLayout& layout = form_.layout();
    setWindowTitle(FromUtf8(layout.caption));
    setObjectName(QString::fromStdString(layout.name));
    PaintBlack(this);
    move(ScaledTwips(layout.rect.x), ScaledTwips(layout.rect.y));
    setFixedSize(ScaledTwips(layout.rect.width), ScaledTwips(layout.rect.height));
    // The view overrides use widgets_, so it has to exist before a signal can reach the form.
    widgets_ = std::make_unique<FormWidgets>(this, layout);

    auto* exeType = widgets_->get<QComboBox>("ExeType");
    connect(exeType, &QComboBox::currentIndexChanged, this, [this](int item) {
        // Filling the widgets from the layout also fires this signal; without the check, the form
        // would take its own update for a user's choice.
        if (!widgets_->applying()) form_.selectKind(item);
    });
    connect(widgets_->get<QLineEdit>("SVer"), &QLineEdit::textChanged, this,
            [this](const QString& text) {
                if (!widgets_->applying()) form_.typeVersion(ToBytes(text));
            });
    connect(widgets_->get<QPushButton>("cCancel"), &QPushButton::clicked, this,
            [this] { form_.cancel(); });
    connect(widgets_->get<QPushButton>("cAdd"), &QPushButton::clicked, this,
            [this] { form_.add(); });
    refresh();
}

void AddVer::refresh() { widgets_->apply(form_.layout()); }

void AddVer::focus(std::string_view control) { widgets_->widget(control)->setFocus(); }

void AddVer::closeWindow(bool accepted) {
    if (accepted)
        accept();
    else
        reject();
}

// The initial focus is set again each time the dialog is shown, after the base class has handled
// the event.
void AddVer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    focus(form_.layout().initialFocus);
}

void AddExeData(QWidget* parent, Session& session, FileDialog& cd, UserQuestions& questions,
                const ShowAddVer& show) {
    forms::AddExeData(session, cd, questions, [&](const std::string& exePath) {
        // The dialog lives only until this callback returns, so show has to finish with it before
        // returning.
        AddVer dialog(session, questions, exePath, parent);
        show(dialog);
    });
}

}  // namespace corvatel::ui
