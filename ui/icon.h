// The program's own icon, drawn at 16 x 16 and 32 x 32 in the 16 colours of
// the classic palette: an executable's page on navy with a yellow pencil.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStyle>

namespace corvatel::ui {

QPixmap AppIconPixmap(int size);  // 16 or 32
QIcon AppIcon();

// The platform's style with the few icons it would load from image files
// before the first paint drawn in code instead: the menu bar asks for its
// overflow arrow when it is made, and reading that file first loads every
// image-format plugin to learn the file's format. The arrow is drawn only if
// the bar ever runs out of room.
QStyle* AppStyle();

}  // namespace corvatel::ui
