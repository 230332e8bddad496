#pragma once
// A small harness for coroutine tests: runs a task to its end on a nested event loop, with a watchdog so a
// hanging await fails the test instead of the whole run. A task's exception is thrown again to the caller.
#include <QEventLoop>
#include <QTimer>
#include <QtTest>
#include "core/error.h"
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace testing {

namespace detail {
// QCoro's waitFor does not return when the task throws: catch inside, rethrow outside.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::exception_ptr* error, std::optional<T>* value) {
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}
inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr* error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}
}  // namespace detail

template <typename T>
T run(QCoro::Task<T> task, int timeoutMs = 10000) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [] { qFatal("coroutine test timed out"); });
    watchdog.start(timeoutMs);
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::captureVoid(std::move(task), &error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        QCoro::waitFor(detail::capture<T>(std::move(task), &error, &value));
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}

// The failure text of a task that is expected to fail (a core::Error's message), or none when it succeeded.
template <typename T>
std::optional<QString> failureOf(QCoro::Task<T> task, int timeoutMs = 10000) {
    try {
        run(std::move(task), timeoutMs);
    } catch (const core::Error& e) {
        return e.message();
    }
    return std::nullopt;
}

// Spins the event loop until pred holds or the time is up; whether it held.
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000) {
    return QTest::qWaitFor(pred, timeoutMs);
}

}  // namespace testing
