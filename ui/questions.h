// Every question the program puts to the user goes through UserQuestions: the
// file dialogs and the message boxes. The windows hold a reference to one;
// the program passes the real dialogs, tests a scripted fake that never blocks.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace corvatel::ui {

// The state of a window's common file dialog. FileName is the file the user
// chose last; for the main window it is the current file.
struct FileDialog {
    QString FileName;
    QString Filter;      // "Description|patterns|Description|patterns", patterns split by ';'
    QString DefaultExt;  // "*.exe"
    int Flags = 0;

    // The flags every command sets: hide read-only, ask before overwriting,
    // the chosen file must exist (in an open dialog).
    static constexpr int kStandardFlags = 4102;
    static constexpr int kOverwritePrompt = 0x2;
    static constexpr int kFileMustExist = 0x1000;

    // The filter in the toolkit's form: "Description (pat1 pat2);;...".
    QStringList qtFilters() const;
    // The default extension without its "*.": "exe".
    QString suffix() const;

    bool operator==(const FileDialog&) const = default;
};

enum class Icon { None, Question, Exclamation };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Message {
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer defaultButton = Answer::Ok;

    friend bool operator==(const Message&, const Message&) = default;
};

class UserQuestions {
public:
    virtual ~UserQuestions() = default;
    // An open dialog for dialog's state. On a choice, sets dialog.FileName and
    // returns true; cancelling returns false and changes nothing.
    virtual bool queryOpenFile(QWidget* parent, FileDialog& dialog) = 0;
    // A save dialog, likewise.
    virtual bool querySaveFile(QWidget* parent, FileDialog& dialog) = 0;
    // A message box titled "Corvatel Edit"; returns the button pressed.
    virtual Answer queryMessage(QWidget* parent, const Message& message) = 0;
};

// The platform's own file dialogs and message boxes.
class DialogQuestions : public UserQuestions {
public:
    bool queryOpenFile(QWidget* parent, FileDialog& dialog) override;
    bool querySaveFile(QWidget* parent, FileDialog& dialog) override;
    Answer queryMessage(QWidget* parent, const Message& message) override;
};

}  // namespace corvatel::ui
