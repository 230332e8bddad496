// Loaded by the first-flush hook at the first flush when the frame that counts is the one showing a named widget,
// or when the windows are to be minimised after it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) bool kvBenchAwaitedShown(const char* name) {
    const QString wanted = QString::fromUtf8(name);
    const auto widgets = QApplication::allWidgets();
    for (const QWidget* w : widgets)
        if (w->objectName() == wanted && w->isVisible()) return true;
    return false;
}

// After the frame has been handed on: every shown window minimised, as a user would.
extern "C" __attribute__((visibility("default"))) void kvBenchMinimiseLater() {
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->showMinimized();
    });
}
