// No exception leaves a command of a window: the program says what stopped
// the command and goes on working (forms/guard.h). The reason as the window
// shows it.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace corvatel::ui {

// Runs work; returns the reason of an exception that would have left it,
// none when it ended normally.
std::optional<QString> Guard(const std::function<void()>& work) noexcept;

}  // namespace corvatel::ui
