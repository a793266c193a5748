// The reference for the window's start: an empty Qt window, built with the
// same flags as corvatel-edit, that only shows itself.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 200);
    window.show();
    return app.exec();
}
