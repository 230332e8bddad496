// Preloaded (LD_PRELOAD) into the application under measurement: once the home screen holds the recordings page
// with its whole list (KV_SCROLL_ROWS rows), it shows that tab and, with KV_SCROLL_END set, scrolls the list to its
// end one viewport at a time, a frame each; then it writes where the list stands ("<value> <maximum>") to the file
// KV_SCROLL_READY. The application
// itself is the one the user runs: the dev stack serves it from a process of its own.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

// A tile is taller than this whatever its title: the column is this long once every row has its place.
constexpr int kTileAtLeast = 50;
// Turns of the timer the end must hold before it counts as reached.
constexpr int kSettledTicks = 20;

QWidget* named(const QString& name) {
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        if (w->objectName() == name) return w;
    return nullptr;
}

void start() {
    auto* timer = new QTimer(QCoreApplication::instance());
    const int rows = qEnvironmentVariableIntValue("KV_SCROLL_ROWS");
    const bool toEnd = qEnvironmentVariableIsSet("KV_SCROLL_END");
    auto settled = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, rows, toEnd, settled] {
        QWidget* page = named(QStringLiteral("recordingsPage"));
        auto* tabs = qobject_cast<QStackedWidget*>(named(QStringLiteral("homeTabs")));
        if (!page || !tabs) return;
        QWidget* tab = page;
        while (tab && tab->parentWidget() != tabs) tab = tab->parentWidget();
        if (!tab) return;
        if (tabs->currentWidget() != tab) {
            tabs->setCurrentWidget(tab);
            return;
        }
        auto* area = page->findChild<QScrollArea*>();
        if (!area || !area->isVisible() || !area->widget() || area->widget()->height() < rows * kTileAtLeast) return;
        QScrollBar* bar = area->verticalScrollBar();
        if (toEnd && bar->value() < bar->maximum()) {
            *settled = 0;
            bar->setValue(std::min(bar->maximum(), bar->value() + area->viewport()->height()));
            return;
        }
        if (++*settled < kSettledTicks) return;
        timer->stop();
        QFile f(qEnvironmentVariable("KV_SCROLL_READY"));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(bar->value()) + ' ' + QByteArray::number(bar->maximum()) + '\n');
    });
    timer->start(1);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
