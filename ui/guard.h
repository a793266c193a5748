// No exception leaves a command of a window: the program says what stopped
// the command and goes on working.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ui/questions.h"

class QWidget;

namespace corvatel::ui {

// Runs work; returns the reason of an exception that would have left it,
// none when it ended normally.
std::optional<QString> Guard(const std::function<void()>& work) noexcept;

// Runs one command; an exception that would leave it is shown as a message
// through questions instead.
void RunGuarded(QWidget* parent, UserQuestions& questions,
                const std::function<void()>& command) noexcept;

// A slot for connect(): handler of window, run guarded.
template <class Window>
std::function<void()> Guarded(Window* window, UserQuestions& questions, void (Window::*handler)()) {
    return [window, &questions, handler] {
        RunGuarded(window, questions, [window, handler] { (window->*handler)(); });
    };
}

}  // namespace corvatel::ui
