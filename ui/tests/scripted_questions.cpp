/*
 * Puts a Qt face on the scripted questions of the forms: each override first records what it was
 * asked, turned into Qt strings, then lets the base class give the scripted answer. Records stay
 * in the order asked, with open and save dialogs in one list, told apart by the save flag.
 */
#include "ui/tests/scripted_questions.h"

#include "ui/text.h"

namespace corvatel::ui::test {

ShownDialog Shown(const FileDialog& dialog) {
    return {PathFromCore(dialog.FileName), FromUtf8(dialog.Filter), FromUtf8(dialog.DefaultExt),
            dialog.Flags};
}

ShownMessage Shown(const Message& message) {
    return {FromUtf8(message.text), message.buttons, message.icon, message.defaultButton};
}

QString TextOf(const Message& message) { return FromUtf8(message.text); }

void ScriptedQuestions::chooseFile(std::optional<QString> file) {
    if (file)
        forms::test::ScriptedQuestions::chooseFile(PathToCore(*file));
    else
        forms::test::ScriptedQuestions::chooseFile(std::nullopt);
}

bool ScriptedQuestions::queryOpenFile(FileDialog& dialog) {
    // Recorded before the base call, which gets the dialog by reference and may change it.
    dialogs.push_back({false, Shown(dialog)});
    return forms::test::ScriptedQuestions::queryOpenFile(dialog);
}

bool ScriptedQuestions::querySaveFile(FileDialog& dialog) {
    dialogs.push_back({true, Shown(dialog)});
    return forms::test::ScriptedQuestions::querySaveFile(dialog);
}

Answer ScriptedQuestions::queryMessage(const Message& message) {
    messages.push_back(Shown(message));
    return forms::test::ScriptedQuestions::queryMessage(message);
}

std::vector<QString> ScriptedQuestions::texts() const {
    std::vector<QString> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

}  // namespace corvatel::ui::test
