#include "ui/icon.h"

#include <algorithm>

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>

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

// The menu bar's overflow arrow, a double chevron pointing right (or down
// for a vertical bar), drawn when the icon is first painted.
class ChevronEngine : public QIconEngine {
public:
    explicit ChevronEngine(bool down) : down_(down) {}
    QIconEngine* clone() const override { return new ChevronEngine(down_); }
    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const int s = std::min(rect.width(), rect.height());
        if (s < 4) return;
        p->save();
        p->translate(rect.center().x() - s / 2, rect.center().y() - s / 2);
        if (down_) {
            p->translate(s, 0);
            p->rotate(90);
        }
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(mode == QIcon::Disabled ? kGray : kBlack, std::max(1.0, s / 10.0)));
        for (double x : {0.25, 0.55}) {
            const QPointF arm[] = {{s * x, s * 0.25}, {s * (x + 0.2), s * 0.5}, {s * x, s * 0.75}};
            p->drawPolyline(arm, 3);
        }
        p->restore();
    }

private:
    bool down_;
};

class DrawnIconsStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton) return QIcon(new ChevronEngine(false));
        if (icon == SP_ToolBarVerticalExtensionButton) return QIcon(new ChevronEngine(true));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

}  // namespace

QStyle* AppStyle() { return new DrawnIconsStyle; }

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
