// A scripted UserQuestions for the forms' tests and the views' tests: answers
// come from queues filled by the test, and every question asked is recorded.
// An unscripted question is counted instead of blocking. Free of any test
// framework.
#pragma once

#include <deque>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "forms/questions.h"

namespace corvatel::forms::test {

class ScriptedQuestions : public UserQuestions {
public:
    // The next file dialog chooses this file (a core path); std::nullopt
    // cancels it.
    void chooseFile(std::optional<std::string> file) { files_.push_back(std::move(file)); }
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

    bool queryOpenFile(FileDialog& dialog) override;
    bool querySaveFile(FileDialog& dialog) override;
    Answer queryMessage(const Message& message) override;

    // The texts of the messages shown, in order.
    std::vector<std::string> messageTexts() const;

private:
    bool file(bool save, FileDialog& dialog);
    std::deque<std::optional<std::string>> files_;
    std::deque<Answer> answers_;
};

// Questions whose open-file dialog throws the next throwsLeft times it is
// asked, as a command that runs out of memory part way would; then Questions
// (these or a view's own) answer it.
template <class Questions>
class ThrowingQuestions : public Questions {
public:
    int throwsLeft = 0;
    bool queryOpenFile(FileDialog& dialog) override {
        if (throwsLeft > 0) {
            --throwsLeft;
            throw std::bad_alloc();
        }
        return Questions::queryOpenFile(dialog);
    }
};

}  // namespace corvatel::forms::test
