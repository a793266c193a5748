#include "ui/guard.h"

#include <exception>
#include <new>

#include "ui/messages.h"

namespace corvatel::ui {

std::optional<QString> Guard(const std::function<void()>& work) noexcept {
    try {
        work();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Not enough memory.");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error.");
    }
}

void RunGuarded(QWidget* parent, UserQuestions& questions,
                const std::function<void()>& command) noexcept {
    const std::optional<QString> failure = Guard(command);
    if (!failure) return;
    // Telling the user must not throw either: a message that cannot be shown
    // is given up.
    (void)Guard([&] { questions.queryMessage(parent, messages::CommandStopped(*failure)); });
}

}  // namespace corvatel::ui
