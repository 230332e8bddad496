#pragma once
// What the benchmarks measure with: medians, the resident memory of a process, one clock for every figure, and a
// wait on the event loop that looks at its condition every millisecond or two.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace bench {

inline double median(QList<double> v) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A figure of /proc/<pid>/status in MB, e.g. "VmRSS:" (now) or "VmHWM:" (the peak); -1 when unreadable.
inline double statusMb(const char* key, const QString& pid = QStringLiteral("self")) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}
inline double residentMb(const QString& pid = QStringLiteral("self")) { return statusMb("VmRSS:", pid); }

// The machine's load average, printed above the figures (they hold on a quiet machine: below 1).
inline QByteArray loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

// One clock for every figure, so a moment noted inside the event loop is compared with one noted outside.
inline qint64 nowNs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

// Runs the event loop until done() holds; false after the timeout. Figures come from the moments the watched
// events note, not from when this returns.
template <typename Pred>
bool spinUntil(Pred done, int timeoutMs, int pollMs = 1) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    const qint64 until = nowNs() + qint64(timeoutMs) * 1000000;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || nowNs() > until) loop.quit();
    });
    poll.start(pollMs);
    loop.exec();
    return done();
}

}  // namespace bench
