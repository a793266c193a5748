#include "ui/icon.h"

namespace corvatel::ui {

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/corvatel-edit-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace corvatel::ui
