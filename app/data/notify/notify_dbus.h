#pragma once
// Linux notices: the desktop's notification service (org.freedesktop.Notifications) on the session bus. The
// service shows notices only at once, so scheduled notices wait here, in this process, and are shown when their
// moment comes: reminders fire while the program runs, and each start plans them afresh. Notices already shown stay
// on the desktop when the program ends, until the user dismisses them.
#include "app/data/notify/notify_backend.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace app {

class DbusNotifications : public QObject, public NotificationBackend {
    Q_OBJECT
public:
    explicit DbusNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    QCoro::Task<> initialize(TapHandler onTap) override;
    // The notification service cannot start a program, so no run begins from a tap.
    QCoro::Task<std::optional<QString>> launchPayload() override;
    QCoro::Task<> show(Notice notice) override;
    QCoro::Task<> schedule(Notice notice, QDateTime at) override;
    QCoro::Task<QList<PendingNotice>> pending() override;
    QCoro::Task<> cancel(int id) override;

    // Shows every scheduled notice whose moment has come (by core::now()). The timer calls it; it re-reads the
    // clock at each wake, at least once a minute, so a suspended computer catches up when it wakes.
    void fireDue();

private slots:
    void onActionInvoked(uint serverId, const QString& action);
    void onClosed(uint serverId, uint reason);

private:
    // The work of initialize and show, over a pointer that tells whether the object is still there once the
    // service has answered.
    static QCoro::Task<> initialize(QPointer<DbusNotifications> self, TapHandler onTap);
    static QCoro::Task<> show(QPointer<DbusNotifications> self, Notice notice);
    void rearm();

    QDBusConnection bus_;
    TapHandler onTap_;
    bool markup_ = false;
    // Soonest first.
    QList<PendingNotice> pending_;
    QTimer timer_;
    // The service's id of each notice still on screen, and what a tap on it opens.
    QHash<uint, std::optional<QString>> payloads_;
    QHash<int, uint> shown_;
};

}  // namespace app
