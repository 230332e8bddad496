#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace core {

// Starts a coroutine from a slot or event handler: no exception leaves it. A failure goes to onError (when given
// and, if a context is given, only while the context lives); otherwise it goes only to the log category
// kelvora.core (silent by default), which is what best-effort steps want.
void launch(QCoro::Task<> task, std::function<void(const QString&)> onError = {});
void launch(QObject* context, QCoro::Task<> task, std::function<void(const QString&)> onError);

// A task with a result is launched for its effect: the result is dropped, a failure is handled as above.
template <typename T>
QCoro::Task<> discardResult(QCoro::Task<T> task) {
    co_await std::move(task);
}
template <typename T>
void launch(QCoro::Task<T> task, std::function<void(const QString&)> onError = {}) {
    launch(discardResult(std::move(task)), std::move(onError));
}
template <typename T>
void launch(QObject* context, QCoro::Task<T> task, std::function<void(const QString&)> onError) {
    launch(context, discardResult(std::move(task)), std::move(onError));
}

}  // namespace core
