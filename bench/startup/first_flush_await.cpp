// Loaded by the first-flush hook at the first flush when the frame that counts is the one showing a named widget.
#include <QApplication>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) bool kvBenchAwaitedShown(const char* name) {
    const QString wanted = QString::fromUtf8(name);
    const auto widgets = QApplication::allWidgets();
    for (const QWidget* w : widgets)
        if (w->objectName() == wanted && w->isVisible()) return true;
    return false;
}
