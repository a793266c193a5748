#include "ui/tests/scripted_questions.h"

namespace corvatel::ui::test {

bool ScriptedQuestions::file(bool save, FileDialog& dialog) {
    dialogs.push_back({save, dialog});
    if (files_.empty()) {
        ++unscripted;
        return false;
    }
    std::optional<QString> choice = files_.front();
    files_.pop_front();
    if (!choice) return false;
    dialog.FileName = *choice;
    return true;
}

bool ScriptedQuestions::queryOpenFile(QWidget*, FileDialog& dialog) { return file(false, dialog); }

bool ScriptedQuestions::querySaveFile(QWidget*, FileDialog& dialog) { return file(true, dialog); }

Answer ScriptedQuestions::queryMessage(QWidget*, const Message& message) {
    messages.push_back(message);
    if (message.buttons == Buttons::Ok) return Answer::Ok;
    if (answers_.empty()) {
        ++unscripted;
        return message.defaultButton;
    }
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::vector<QString> ScriptedQuestions::texts() const {
    std::vector<QString> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

}  // namespace corvatel::ui::test
