// Preloaded (LD_PRELOAD) into the program under measurement and into its peer alike. At the first flush of a
// backing store to the window system — or, with KV_BENCH_AWAIT=<objectName>, the first one while a visible widget
// of that name exists — it writes "<monotonic ns> <peak resident kB>" to the file KV_BENCH_REPORT; with
// KV_BENCH_EXIT set the process then ends at once, so start-up runs measure nothing after the first frame; with
// KV_BENCH_MINIMISE its windows are minimised then, as a user would (idle runs measure what a hidden window costs).
#include <QApplication>
#include <QBackingStore>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

using Flush = void (*)(QBackingStore*, const QRegion&, QWindow*, const QPoint&);

long peakResidentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return kb;
}

bool awaitedWidgetShown() {
    static const QString name = qEnvironmentVariable("KV_BENCH_AWAIT");
    if (name.isEmpty()) return true;
    const auto widgets = QApplication::allWidgets();
    for (const QWidget* w : widgets)
        if (w->objectName() == name && w->isVisible()) return true;
    return false;
}

void report() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const long long ns = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    const long kb = peakResidentKb();
    if (const char* path = std::getenv("KV_BENCH_REPORT")) {
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%lld %ld\n", ns, kb);
            std::fclose(f);
        }
    }
}

bool reported = false;

}  // namespace

// Interposes the toolkit's own symbol; the original is found behind this library.
void QBackingStore::flush(const QRegion& region, QWindow* window, const QPoint& offset) {
    static const auto real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    real(this, region, window, offset);
    if (reported || !awaitedWidgetShown()) return;
    reported = true;
    report();
    if (std::getenv("KV_BENCH_EXIT")) _exit(0);
    if (std::getenv("KV_BENCH_MINIMISE"))
        QTimer::singleShot(0, qApp, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) w->showMinimized();
        });
}
