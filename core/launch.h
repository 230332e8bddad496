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

}  // namespace core
