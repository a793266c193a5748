/*
 * Open and save dialogs share one queue of choices, used in order; messages have their own. With
 * its queue empty, a dialog counts as cancelled and a message gets its default button.
 */
#include "forms/tests/scripted_questions.h"

namespace corvatel::forms::test {

bool ScriptedQuestions::file(bool save, FileDialog& dialog) {
    // Recorded before FileName is set below, so the copy holds what the form passed in.
    dialogs.push_back({save, dialog});
    if (files_.empty()) {
        ++unscripted;
        return false;
    }
    std::optional<std::string> choice = files_.front();
    files_.pop_front();
    if (!choice) return false;
    dialog.FileName = *choice;
    return true;
}

bool ScriptedQuestions::queryOpenFile(FileDialog& dialog) { return file(false, dialog); }

bool ScriptedQuestions::querySaveFile(FileDialog& dialog) { return file(true, dialog); }

Answer ScriptedQuestions::queryMessage(const Message& message) {
    messages.push_back(message);
    // An Ok message uses up no scripted answer.
    if (message.buttons == Buttons::Ok) return Answer::Ok;
    if (answers_.empty()) {
        ++unscripted;
        return message.defaultButton;
    }
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::vector<std::string> ScriptedQuestions::messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

}  // namespace corvatel::forms::test
