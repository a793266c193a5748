// A scripted UserQuestions for window tests (forms/tests/scripted_questions.h)
// that takes the files it chooses as the window's paths and records what it
// was asked as the window shows it: texts and paths as Qt strings.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "forms/tests/scripted_questions.h"
#include "ui/questions.h"

namespace corvatel::ui::test {

// A file dialog's state as the window shows it.
struct ShownDialog {
    QString FileName;
    QString Filter;
    QString DefaultExt;
    int Flags = 0;
    bool operator==(const ShownDialog&) const = default;
};
ShownDialog Shown(const FileDialog& dialog);

// A message as the window shows it.
struct ShownMessage {
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer defaultButton = Answer::Ok;
    bool operator==(const ShownMessage&) const = default;
};
ShownMessage Shown(const Message& message);
// A message's text as the window shows it.
QString TextOf(const Message& message);
inline bool operator==(const ShownMessage& shown, const Message& message) {
    return shown == Shown(message);
}

class ScriptedQuestions : public forms::test::ScriptedQuestions {
public:
    // The next file dialog chooses this file; std::nullopt cancels it.
    void chooseFile(std::optional<QString> file);

    struct AskedDialog {
        bool save;
        ShownDialog state;  // as the dialog was shown
    };
    // What was asked, as the window shows it.
    std::vector<AskedDialog> dialogs;
    std::vector<ShownMessage> messages;

    bool queryOpenFile(FileDialog& dialog) override;
    bool querySaveFile(FileDialog& dialog) override;
    Answer queryMessage(const Message& message) override;

    // The texts of the messages shown, in order.
    std::vector<QString> texts() const;
};

}  // namespace corvatel::ui::test
