// The program's own icon: the image installed in the icon theme
// (packaging/icons), from the program's resources at 16, 32, 48 and 256
// pixels.
#pragma once

#include <QIcon>

namespace corvatel::ui {

QIcon AppIcon();

}  // namespace corvatel::ui
