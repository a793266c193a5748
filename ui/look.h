// The look shared by the windows: layout in twips and the black-and-white
// colours of windows, labels, text boxes and lists.
#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QValidator>
#include <QWidget>

namespace corvatel::ui {

// Layouts are given in twips: 15 twips a pixel at 96 dpi. Qt scales the
// pixels on high-dpi screens.
constexpr int Twips(int twips) { return twips / 15; }
inline QRect TwipsRect(int x, int y, int width, int height) {
    return QRect(Twips(x), Twips(y), Twips(width), Twips(height));
}

// The layouts were drawn for a small 8-point sans-serif face. The platform's
// default face is kept, no larger than the size whose captions fit them.
inline void FitDefaultFont() {
    QFont font = QApplication::font();
    if (font.pointSizeF() > 7.5) {
        font.setPointSizeF(7.5);
        QApplication::setFont(font);
    }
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

// A text box white on black. Its frame is drawn from the window colour: the
// system's keeps it visible around the black box.
inline void PaintTextBox(QWidget* box) {
    PaintBlack(box);
    QPalette framed = box->palette();
    framed.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    box->setPalette(framed);
    box->setAutoFillBackground(false);
}

// Lets only characters 0 to 255 into a text box: each is one byte of the file.
class Latin1Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar ch : input)
            if (ch.unicode() > 0xFF) return Invalid;
        return Acceptable;
    }
};

// A push button in the system's colours, named and placed; Enter does not
// press it unless it is made the default.
inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                               QRect rect) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(rect);
    b->setAutoDefault(false);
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
