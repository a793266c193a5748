/*
 * Cuts a leading "*." or "." off the default extension, so ".exe" gives "exe" too.
 */
#include "forms/questions.h"

namespace corvatel::forms {

std::string FileDialog::suffix() const {
    std::string s = DefaultExt;
    if (s.starts_with("*."))
        s.erase(0, 2);
    else if (s.starts_with('.'))
        s.erase(0, 1);
    return s == "*" ? std::string() : s;
}

}  // namespace corvatel::forms
