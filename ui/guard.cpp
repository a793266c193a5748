/*
 * Converts the UTF-8 reason from forms::Guard to a QString; no reason stays no value.
 */
#include "ui/guard.h"

#include "forms/guard.h"
#include "ui/text.h"

namespace corvatel::ui {

std::optional<QString> Guard(const std::function<void()>& work) noexcept {
    const std::optional<std::string> reason = forms::Guard(work);
    if (!reason) return std::nullopt;
    return FromUtf8(*reason);
}

}  // namespace corvatel::ui
