#include "forms/guard.h"

#include <exception>
#include <new>

#include "forms/messages.h"

namespace corvatel::forms {

std::optional<std::string> Guard(const std::function<void()>& work) noexcept {
    try {
        work();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::string("Not enough memory.");
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("An unexpected error.");
    }
}

void RunGuarded(UserQuestions& questions, const std::function<void()>& command) noexcept {
    const std::optional<std::string> failure = Guard(command);
    if (!failure) return;
    // Telling the user must not throw either: a message that cannot be shown
    // is given up.
    (void)Guard([&] { questions.queryMessage(messages::CommandStopped(*failure)); });
}

}  // namespace corvatel::forms
