// A scripted UserQuestions for window tests: answers come from queues filled
// by the test, and every question asked is recorded. An unscripted question
// fails the test instead of blocking.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "ui/questions.h"

namespace corvatel::ui::test {

class ScriptedQuestions : public UserQuestions {
public:
    // The next file dialog chooses this file; std::nullopt cancels it.
    void chooseFile(std::optional<QString> file) { files_.push_back(std::move(file)); }
    // The next Yes/No message is answered so.
    void answer(Answer a) { answers_.push_back(a); }

    struct AskedDialog {
        bool save;
        FileDialog state;  // as the dialog was shown
    };
    std::vector<AskedDialog> dialogs;
    std::vector<Message> messages;
    // Questions asked that the script had no answer for.
    int unscripted = 0;

    bool queryOpenFile(QWidget* parent, FileDialog& dialog) override;
    bool querySaveFile(QWidget* parent, FileDialog& dialog) override;
    Answer queryMessage(QWidget* parent, const Message& message) override;

    // The texts of the messages shown, in order.
    std::vector<QString> texts() const;

private:
    bool file(bool save, FileDialog& dialog);
    std::deque<std::optional<QString>> files_;
    std::deque<Answer> answers_;
};

}  // namespace corvatel::ui::test
