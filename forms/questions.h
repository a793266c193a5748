// Every question the program puts to the user goes through UserQuestions: the
// file dialogs and the message boxes. The forms hold a reference to one; each
// view passes its platform's dialogs, tests a scripted fake that never blocks.
// Paths are the core's bytes; message texts are UTF-8.
#pragma once

#include <string>

namespace corvatel::forms {

// The state of a window's common file dialog. FileName is the file the user
// chose last; for the main window it is the current file.
struct FileDialog {
    std::string FileName;
    std::string Filter;      // "Description|patterns|Description|patterns", patterns split by ';'
    std::string DefaultExt;  // "*.exe"
    int Flags = 0;

    // The flags every command sets: hide read-only, ask before overwriting,
    // the chosen file must exist (in an open dialog).
    static constexpr int kStandardFlags = 4102;
    static constexpr int kOverwritePrompt = 0x2;
    static constexpr int kHideReadOnly = 0x4;
    static constexpr int kFileMustExist = 0x1000;

    // The default extension without its "*.": "exe"; empty for "*.*".
    std::string suffix() const;

    bool operator==(const FileDialog&) const = default;
};

enum class Icon { None, Question, Exclamation };
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

struct Message {
    std::string text;  // UTF-8; lines end in CR LF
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
    virtual bool queryOpenFile(FileDialog& dialog) = 0;
    // A save dialog, likewise.
    virtual bool querySaveFile(FileDialog& dialog) = 0;
    // A message box titled "Corvatel Edit" (kTitle); returns the button pressed.
    virtual Answer queryMessage(const Message& message) = 0;
};

}  // namespace corvatel::forms
