// The program's own icon, drawn at 16 x 16 and 32 x 32 in the 16 colours of
// the classic palette: an executable's page on navy with a yellow pencil.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace corvatel::ui {

QPixmap AppIconPixmap(int size);  // 16 or 32
QIcon AppIcon();

}  // namespace corvatel::ui
