// The program's own icon: the image installed in the icon theme
// (packaging/icons) at 16, 32, 48 and 256 pixels, built into the program as
// pixels so that no image file is read for it.
#pragma once

#include <QIcon>
#include <QStyle>

namespace corvatel::ui {

QIcon AppIcon();

// The platform's style with the few icons it would load from image files
// before the first paint drawn in code instead: the menu bar asks for its
// overflow arrow when it is made, and reading that file first loads every
// image-format plugin to learn the file's format. The arrow is drawn only if
// the bar ever runs out of room.
QStyle* AppStyle();

}  // namespace corvatel::ui
