// Preloaded (LD_PRELOAD) into the program under measurement and into its peer alike. At the first flush of a
// backing store to the window system — or, with KV_BENCH_AWAIT=<objectName>, the first one while a visible widget
// of that name exists — it writes "<monotonic ns> <peak resident kB>" to the file KV_BENCH_REPORT; with
// KV_BENCH_EXIT set the process then ends at once, so start-up runs measure nothing after the first frame; with
// KV_BENCH_MINIMISE its windows are minimised then, as a user would (idle runs measure what a hidden window costs).
//
// The hook links nothing of Qt: preloading a library that needs Qt would load and relocate Qt at the program's
// start, before its own code runs, where the application loads it later and in its own scope. The toolkit's flush
// is found where the program loaded it, and the check for the awaited widget comes from a small library of its
// own, loaded at the first flush, once Qt is there (and so does the minimising).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr const char* kFlushSymbol = "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint";
using Flush = void (*)(void*, const void*, void*, const void*);
using Awaited = bool (*)(const char*);

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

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

// The program may have loaded Qt into a scope of its own (dlopen with RTLD_LOCAL), which RTLD_NEXT does not see.
Flush realFlush() {
    static Flush real = [] {
        void* sym = dlsym(RTLD_NEXT, kFlushSymbol);
        if (!sym)
            if (void* gui = dlopen("libQt6Gui.so.6", RTLD_NOLOAD | RTLD_LAZY)) sym = dlsym(gui, kFlushSymbol);
        return reinterpret_cast<Flush>(sym);
    }();
    return real;
}

// The small Qt-linked library beside this one, loaded once Qt is there.
void* helperLibrary() {
    static void* lib = [] {
        Dl_info self{};
        if (!dladdr(reinterpret_cast<void*>(&peakResidentKb), &self) || !self.dli_fname) return static_cast<void*>(nullptr);
        const char* slash = std::strrchr(self.dli_fname, '/');
        const int dirLength = slash ? static_cast<int>(slash - self.dli_fname) : 1;
        char path[4096];
        std::snprintf(path, sizeof path, "%.*s/libbench_first_flush_await.so", dirLength, slash ? self.dli_fname : ".");
        return dlopen(path, RTLD_NOW | RTLD_LOCAL);
    }();
    return lib;
}

bool awaitedWidgetShown() {
    static const char* name = std::getenv("KV_BENCH_AWAIT");
    if (!name || !*name) return true;
    static Awaited awaited = [] {
        void* lib = helperLibrary();
        return lib ? reinterpret_cast<Awaited>(dlsym(lib, "kvBenchAwaitedShown")) : nullptr;
    }();
    return awaited && awaited(name);
}

void minimiseLater() {
    void* lib = helperLibrary();
    if (auto minimise = lib ? reinterpret_cast<void (*)()>(dlsym(lib, "kvBenchMinimiseLater")) : nullptr) minimise();
}

// Written to a name of its own and renamed, so the bench never reads a half-written figure.
void report(long long ns) {
    const char* path = std::getenv("KV_BENCH_REPORT");
    if (!path) return;
    char part[4096];
    std::snprintf(part, sizeof part, "%s.part", path);
    FILE* f = std::fopen(part, "w");
    if (!f) return;
    std::fprintf(f, "%lld %ld\n", ns, peakResidentKb());
    if (std::fclose(f) == 0) std::rename(part, path);
}

bool reported = false;

}  // namespace

// Interposes the toolkit's QBackingStore::flush(const QRegion&, QWindow*, const QPoint&).
extern "C" __attribute__((visibility("default"))) void kvBenchFlush(void* store, const void* region, void* window,
                                                                    const void* offset) __asm__(
    "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");
void kvBenchFlush(void* store, const void* region, void* window, const void* offset) {
    const Flush real = realFlush();
    if (!real) _exit(111);  // no toolkit to hand the frame to: nothing is measured
    real(store, region, window, offset);
    if (reported) return;
    const long long ns = monotonicNs();
    if (!awaitedWidgetShown()) return;
    reported = true;
    report(ns);
    // Ended here, on the thread that flushed, without running the program's exit path: no destructor, exit
    // handler or other thread gets to act on a half-started application.
    if (std::getenv("KV_BENCH_EXIT")) _exit(0);
    if (std::getenv("KV_BENCH_MINIMISE")) minimiseLater();
}
