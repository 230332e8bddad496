#pragma once
// A small harness for coroutine tests: runs a task to its end on a nested event loop, with a watchdog so a
// hanging await fails the test instead of the whole run.
#include <QEventLoop>
#include <QTimer>
#include <QtTest>
#include <optional>
#include <qcoro/qcorotask.h>

namespace testing {

template <typename T>
T run(QCoro::Task<T> task, int timeoutMs = 10000) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] { timedOut = true; qFatal("coroutine test timed out"); });
    watchdog.start(timeoutMs);
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(std::move(task));
    } else {
        return QCoro::waitFor(std::move(task));
    }
}

// Spins the event loop until pred holds or the time is up; whether it held.
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000) {
    return QTest::qWaitFor(pred, timeoutMs);
}

}  // namespace testing
