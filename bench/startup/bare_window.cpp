// The peer of the start-up, idle and memory benchmarks: a bare Qt window of the application's size and place.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setObjectName(QStringLiteral("bareWindow"));  // the start-up benchmark's frame is the one that shows it
    w.setWindowTitle(QStringLiteral("bare"));
    w.move(10, 10);
    w.resize(1200, 820);
    w.show();
    return app.exec();
}
