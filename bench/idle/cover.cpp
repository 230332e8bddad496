// A window over the whole screen, for the idle benchmark: mapped after the program's window on an X server with no
// window manager, it lies over it and covers it wholly. Prints a line once it is on screen.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowFlag(Qt::FramelessWindowHint);
    w.setGeometry(QGuiApplication::primaryScreen()->geometry());
    w.show();
    QTimer::singleShot(200, &w, [] {
        std::printf("covering\n");
        std::fflush(stdout);
    });
    return app.exec();
}
