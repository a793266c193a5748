#include "ui/icon.h"

#include <QImage>
#include <QPainter>

namespace corvatel::ui {
namespace {

// Colours of the 16-colour palette.
const QColor kNavy(0, 0, 128);
const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kMaroon(128, 0, 0);

}  // namespace

QPixmap AppIconPixmap(int size) {
    // Drawn on a 32-unit grid; the 16-pixel icon halves it.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(size / 32.0, size / 32.0);

    // Navy tile with a black edge.
    p.setPen(kBlack);
    p.setBrush(kNavy);
    p.drawRect(0, 0, 31, 31);

    // The page of the executable, its corner folded.
    const QPoint page[] = {{5, 3}, {19, 3}, {25, 9}, {25, 28}, {5, 28}};
    p.setBrush(kWhite);
    p.drawPolygon(page, 5);
    const QPoint fold[] = {{19, 3}, {19, 9}, {25, 9}};
    p.setBrush(kSilver);
    p.drawPolygon(fold, 3);

    // Lines of bytes on the page, and one field picked out in red.
    p.setPen(Qt::NoPen);
    p.setBrush(kGray);
    for (int y = 12; y <= 24; y += 4) p.drawRect(8, y, 13, 2);
    p.setBrush(kRed);
    p.drawRect(8, 16, 7, 2);

    // The pencil across the corner: yellow body, maroon tip.
    p.setPen(kBlack);
    const QPoint body[] = {{31, 13}, {27, 9}, {15, 21}, {19, 25}};
    p.setBrush(kYellow);
    p.drawPolygon(body, 4);
    const QPoint tip[] = {{15, 21}, {19, 25}, {13, 27}};
    p.setBrush(kMaroon);
    p.drawPolygon(tip, 3);
    p.end();
    return QPixmap::fromImage(image);
}

QIcon AppIcon() {
    QIcon icon;
    icon.addPixmap(AppIconPixmap(16));
    icon.addPixmap(AppIconPixmap(32));
    return icon;
}

}  // namespace corvatel::ui
