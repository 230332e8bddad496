#pragma once
// The platform's notification facility as the application uses it: show a notice now, schedule one for an
// instant, list and cancel the scheduled ones, and report taps. Linux speaks to the desktop's notification
// service over D-Bus; a Windows toast facility (identity net.kelvora.app) sits beside it behind the same face;
// tests install their own.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

struct Notice {
    // A non-negative 31-bit id; equal ids replace one another.
    int id = 0;
    QString title;
    QString text;
    // A recording id, "support", or none.
    std::optional<QString> payload;

    bool operator==(const Notice&) const = default;
};

struct PendingNotice {
    Notice notice;
    // In UTC.
    QDateTime at;
};

class NotificationBackend {
public:
    virtual ~NotificationBackend() = default;
    using TapHandler = std::function<void(const std::optional<QString>& payload)>;

    // Connects to the facility with the application's identity; throws core::Error when it cannot be used.
    virtual QCoro::Task<> initialize(TapHandler onTap) = 0;
    // The payload of the tapped notice that started this run of the application, if one did.
    virtual QCoro::Task<std::optional<QString>> launchPayload() = 0;
    virtual QCoro::Task<> show(Notice notice) = 0;
    // at is in UTC; a notice with the same id as a pending one replaces it.
    virtual QCoro::Task<> schedule(Notice notice, QDateTime at) = 0;
    // Scheduled and not yet shown, soonest first.
    virtual QCoro::Task<QList<PendingNotice>> pending() = 0;
    // Withdraws a pending notice; shown notices stay.
    virtual QCoro::Task<> cancel(int id) = 0;
};

}  // namespace app
