// No exception leaves a command of a window: the program says what stopped
// the command and goes on working. Every handler of a form runs so.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "forms/questions.h"

namespace corvatel::forms {

// Runs work; returns the reason of an exception that would have left it,
// none when it ended normally.
std::optional<std::string> Guard(const std::function<void()>& work) noexcept;

// Runs one command; an exception that would leave it is shown as a message
// through questions instead.
void RunGuarded(UserQuestions& questions, const std::function<void()>& command) noexcept;

}  // namespace corvatel::forms
