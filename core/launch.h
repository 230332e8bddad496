#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace core {

// Starts a coroutine from a slot or event handler: no exception leaves it. A failure goes to onError (when given
// and, if a context is given, only while the context lives); without a handler it is swallowed, which is what
// best-effort steps want.
void launch(QCoro::Task<> task, std::function<void(const QString&)> onError = {});
void launch(QObject* context, QCoro::Task<> task, std::function<void(const QString&)> onError);

}  // namespace core
