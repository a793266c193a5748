// A second reference for the window's start: the least a window with text
// and a menu bar costs, made as corvatel-edit makes its window (the same
// warm-ups of the font configuration and the session bus, the same order),
// with one label and one menu of one item. Against the empty window, it is
// the part of the start that any such window pays for its first text and
// its menu bar.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "ui/bus_warmup.h"
#include "ui/font_warmup.h"

int main(int argc, char** argv) {
    const corvatel::ui::SessionBusWarmup bus;
    corvatel::ui::FontWarmup fonts;
    QApplication app(argc, argv);
    fonts.nameDefaultFamily();
    QMainWindow window;
    auto* client = new QWidget(&window);
    client->setFixedSize(400, 200);
    window.setCentralWidget(client);
    auto* label = new QLabel(QStringLiteral("Archive names"), client);
    label->resize(label->sizeHint());
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open..."));
    window.show();
    return app.exec();
}
