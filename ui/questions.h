// The file dialogs and message boxes behind the forms' UserQuestions. On
// POSIX the file dialogs are the program's own (ui/file_chooser_dialog.h),
// which keep the bytes of every name; on Windows the toolkit's. The forms'
// question types are used here by their names.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "forms/messages.h"
#include "forms/questions.h"

namespace corvatel::ui {

using forms::Answer;
using forms::Buttons;
using forms::FileDialog;
using forms::Icon;
using forms::Message;
using forms::UserQuestions;
namespace messages = forms::messages;

// The width a window needs for title in its title bar: the text in the
// title bar's font, the window's icon and the three buttons beside it.
int TitleWidth(const QString& title);

// The filter of dialog in the toolkit's form: "Description (pat1 pat2);;...".
QStringList QtFilters(const FileDialog& dialog);

// The dialogs and boxes open over the window the user works in: the modal
// one open, else the active window, else the window given.
class DialogQuestions : public UserQuestions {
public:
    explicit DialogQuestions(QWidget* window = nullptr) : window_(window) {}
    void setWindow(QWidget* window) { window_ = window; }

    bool queryOpenFile(FileDialog& dialog) override;
    bool querySaveFile(FileDialog& dialog) override;
    Answer queryMessage(const Message& message) override;

private:
    QWidget* parent() const;
    QPointer<QWidget> window_;
};

}  // namespace corvatel::ui
