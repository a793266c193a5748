/*
 * Builds the window icon from pixel arrays and paints the menu bar's overflow arrows with strokes.
 * DrawnIconsStyle answers the two extension-button requests with a ChevronEngine and passes other
 * icons on to the base style. The engine works in fractions of the square it is given, so one
 * shape serves each size.
 */
#include "ui/icon.h"

#include <algorithm>

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QProxyStyle>

#include "ui/icon_pixels.h"

namespace corvatel::ui {
namespace {

// The arrow's colours, from the 16-colour palette.
const QColor kGray(128, 128, 128);
const QColor kBlack(0, 0, 0);

// The menu bar's overflow arrow, a double chevron pointing right (or down
// for a vertical bar), drawn when the icon is first painted.
class ChevronEngine : public QIconEngine {
public:
    explicit ChevronEngine(bool down) : down_(down) {}
    // The direction is the engine's whole state, so a copy needs nothing else.
    QIconEngine* clone() const override { return new ChevronEngine(down_); }
    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const int s = std::min(rect.width(), rect.height());
        if (s < 4) return;
        p->save();
        const int left = rect.center().x() - s / 2;
        const int top = rect.center().y() - s / 2;
        p->translate(left, top);
        if (down_) {
            // Moving right by s and then turning 90 degrees takes (x, y) to (s - y, x), which
            // stays inside the square: the first tip, (0.45s, 0.5s), lands at (0.5s, 0.45s) and
            // points down.
            p->translate(s, 0);
            p->rotate(90);
        }
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(mode == QIcon::Disabled ? kGray : kBlack, std::max(1.0, s / 10.0)));
        for (double x : {0.25, 0.55}) {
            // For s = 20 the first chevron runs (5, 5), (9, 10), (5, 15) and the second starts at
            // x = 11, with a pen 2 wide.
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

QIcon AppIcon() {
    QIcon icon;
    for (const IconPixels& image : kIconPixels) {
        // The QImage borrows the array without copying it; a row is size * 4 bytes, 64 for a size
        // of 16.
        const QImage pixels(reinterpret_cast<const uchar*>(image.argb), image.size, image.size,
                            static_cast<qsizetype>(image.size) * 4,
                            QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

}  // namespace corvatel::ui
