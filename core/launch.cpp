#include "core/launch.h"

#include "core/error.h"

#include <QLoggingCategory>

namespace core {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcLaunch, "kelvora.core", QtCriticalMsg)

QCoro::Task<> guarded(QCoro::Task<> task, QPointer<QObject> context, bool hasContext,
                      std::function<void(const QString&)> onError) {
    try {
        co_await std::move(task);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (onError && (!hasContext || context)) {
            onError(text);
        } else {
            // A best-effort step, or a caller that is gone: nobody else hears of this failure.
            qCDebug(lcLaunch) << "launched task failed:" << text;
        }
    }
}

}  // namespace

void launch(QCoro::Task<> task, std::function<void(const QString&)> onError) {
    guarded(std::move(task), nullptr, false, std::move(onError));
}

void launch(QObject* context, QCoro::Task<> task, std::function<void(const QString&)> onError) {
    guarded(std::move(task), QPointer<QObject>(context), true, std::move(onError));
}

}  // namespace core
