// The look shared by the windows: layout in twips and the black-and-white
// colours of windows, labels, text boxes and lists.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QToolTip>
#include <QValidator>
#include <QWidget>
#include <cmath>

#include "forms/messages.h"

namespace corvatel::ui {

// Layouts are given in twips: 15 twips a pixel at 96 dpi, to the nearest
// pixel (the layouts hold no negative values). Qt scales the pixels on
// high-dpi screens.
constexpr int Twips(int twips) { return (twips + 7) / 15; }

// The layouts were drawn for a small sans-serif face of this size.
inline constexpr double kDescribedPoints = 7.5;
// How much larger the user's font is than the described one (1 when it is not
// larger): every twip of the windows scales by it.
inline double g_twipScale = 1.0;

// Twips at the user's font: as Twips at the described font, times the ratio.
inline int ScaledTwips(int twips) {
    if (g_twipScale == 1.0) return Twips(twips);
    return static_cast<int>(std::lround(twips * g_twipScale / 15.0));
}
// A control's place: its edges rounded, not its size, so that a control whose
// edge meets another's, or the window's, still meets it at every scale
// (rounded one by one, a place and a size may reach a pixel past the window).
inline QRect TwipsRect(int x, int y, int width, int height) {
    const int left = ScaledTwips(x), top = ScaledTwips(y);
    return QRect(left, top, ScaledTwips(x + width) - left, ScaledTwips(y + height) - top);
}

// The user's font is kept; when it is larger than the described one, the
// windows' geometry grows by the ratio of the two, so that nothing is cut.
inline void FitDefaultFont() {
    const double points = QApplication::font().pointSizeF();
    g_twipScale = points > kDescribedPoints ? points / kDescribedPoints : 1.0;
}

// White text on black for a window and every label, text box and list in it;
// buttons keep the system's colours.
inline void PaintBlack(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// A button, or the menu bar, in the system's colours inside a black window.
inline void SystemColours(QWidget* widget) {
    const QPalette system = QApplication::palette();
    QPalette p = widget->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::WindowText, QPalette::Text})
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, role, system.color(group, role));
    widget->setPalette(p);
}

// A text box or a list, white on black. Its frame is drawn from the window
// colour: the system's keeps it visible around the black box, empty or not.
// Disabled, it is dark grey with grey text, so that it does not look like an
// empty box that takes typing.
inline void PaintTextBox(QWidget* box) {
    PaintBlack(box);
    QPalette framed = box->palette();
    framed.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    framed.setColor(QPalette::Disabled, QPalette::Base, QColor(64, 64, 64));
    framed.setColor(QPalette::Disabled, QPalette::Text, QColor(160, 160, 160));
    box->setPalette(framed);
    box->setAutoFillBackground(false);
}

// A drop-down list white on black, closed and open: the open list is a
// window of its own, which takes no colours from the box.
inline void PaintDropDown(QComboBox* box) {
    QPalette p = box->palette();
    p.setColor(QPalette::Button, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    box->setPalette(p);
    QAbstractItemView* list = box->view();
    QPalette l = list->palette();
    l.setColor(QPalette::Base, Qt::black);
    l.setColor(QPalette::Window, Qt::black);
    l.setColor(QPalette::Text, Qt::white);
    l.setColor(QPalette::WindowText, Qt::white);
    list->setPalette(l);
    if (QWidget* popup = list->window(); popup != box->window()) popup->setPalette(l);
}

// Lets only characters 0 to 255 into a text box: each is one byte of the
// file. A character refused beeps and says why beside the box.
class Latin1Validator : public QValidator {
public:
    explicit Latin1Validator(QWidget* box) : QValidator(box), box_(box) {}
    State validate(QString& input, int&) const override {
        for (QChar ch : input)
            if (ch.unicode() > 0xFF) {
                QApplication::beep();
                QToolTip::showText(box_->mapToGlobal(QPoint(0, box_->height())),
                                   QString::fromStdString(forms::messages::kLatin1OnlyTip), box_);
                return Invalid;
            }
        return Acceptable;
    }

private:
    QWidget* box_;
};

// A push button in the system's colours, named and placed. Enter presses it
// while it has the focus, as Space does; in a dialog the default button takes
// Enter back when the focus moves on to a control that is not a button.
inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                               QRect rect) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(rect);
    b->setAutoDefault(true);
    SystemColours(b);
    return b;
}

// A single-line text box, white on black, that takes characters 0 to 255 only.
inline QLineEdit* MakeTextBox(QWidget* parent, const char* name, QRect rect) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QLatin1String(name));
    t->setGeometry(rect);
    t->setValidator(new Latin1Validator(t));
    PaintTextBox(t);
    return t;
}

}  // namespace corvatel::ui
