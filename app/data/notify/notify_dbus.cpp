#include "app/data/notify/notify_dbus.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QWindow>
#include <QPointer>
#include <algorithm>
#include <qcoro/qcorosignal.h>

namespace app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 5000;
constexpr int kMaxSleepMs = 60 * 1000;

// Awaits a D-Bus call on the event loop; the reply message, or core::Error with the service's message.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage msg) {
    QDBusPendingCallWatcher watcher(bus.asyncCall(msg, kCallTimeoutMs));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw core::Error(QStringLiteral("Служба уведомлений недоступна: ") + reply.errorMessage());
    co_return reply;
}

QDBusMessage method(const QString& name) { return QDBusMessage::createMethodCall(kService, kPath, kInterface, name); }

}  // namespace

DbusNotifications::DbusNotifications(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DbusNotifications::fireDue);
}

QCoro::Task<> DbusNotifications::initialize(TapHandler onTap) {
    return initialize(QPointer<DbusNotifications>(this), std::move(onTap));
}

QCoro::Task<> DbusNotifications::initialize(QPointer<DbusNotifications> self, TapHandler onTap) {
    if (!self->bus_.isConnected()) throw core::Error(QStringLiteral("Служба уведомлений недоступна: нет сеанса D-Bus"));
    const QDBusMessage reply = co_await call(self->bus_, method(QStringLiteral("GetCapabilities")));
    if (!self) co_return;
    const QStringList caps = reply.arguments().value(0).toStringList();
    // Where the service reads markup in the body, texts from the backend are escaped so they show as written.
    self->markup_ = caps.contains(QStringLiteral("body-markup"));
    self->onTap_ = std::move(onTap);
    // Signals are taken only from the notification service's own name.
    self->bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), self,
                       SLOT(onActionInvoked(uint, QString)));
    self->bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), self,
                       SLOT(onClosed(uint, uint)));
}

QCoro::Task<std::optional<QString>> DbusNotifications::launchPayload() { co_return std::nullopt; }

QCoro::Task<> DbusNotifications::show(Notice notice) { return show(QPointer<DbusNotifications>(this), std::move(notice)); }

QCoro::Task<> DbusNotifications::show(QPointer<DbusNotifications> self, Notice notice) {
    QDBusMessage msg = method(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("net.kelvora.app"));
    const QString body = self->markup_ ? notice.text.toHtmlEscaped() : notice.text;
    const uint replaces = self->shown_.value(notice.id, 0);
    // The "default" action is what the service runs when the notice itself is clicked.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Открыть")};
    msg << QStringLiteral("Келвора") << replaces << QString() << notice.title << body << actions << hints
        << qint32(-1);
    const QDBusMessage reply = co_await call(self->bus_, msg);
    if (!self) co_return;
    const uint serverId = reply.arguments().value(0).toUInt();
    if (replaces != 0 && replaces != serverId) self->payloads_.remove(replaces);
    self->payloads_.insert(serverId, notice.payload);
    self->shown_.insert(notice.id, serverId);
}

QCoro::Task<> DbusNotifications::schedule(Notice notice, QDateTime at) {
    pending_.removeIf([&](const PendingNotice& p) { return p.notice.id == notice.id; });
    const QDateTime utc = at.toUTC();
    const auto pos = std::upper_bound(pending_.begin(), pending_.end(), utc,
                                      [](const QDateTime& t, const PendingNotice& p) { return t < p.at; });
    pending_.insert(pos, PendingNotice{std::move(notice), utc});
    rearm();
    co_return;
}

QCoro::Task<QList<PendingNotice>> DbusNotifications::pending() {
    // A copy: QCoro moves from a non-const lvalue given to co_return, which would empty the member.
    QList<PendingNotice> copy = pending_;
    co_return copy;
}

QCoro::Task<> DbusNotifications::cancel(int id) {
    pending_.removeIf([&](const PendingNotice& p) { return p.notice.id == id; });
    rearm();
    co_return;
}

void DbusNotifications::fireDue() {
    const QDateTime now = core::now();
    QList<Notice> due;
    while (!pending_.isEmpty() && pending_.first().at <= now) due.append(pending_.takeFirst().notice);
    rearm();
    // A notice that cannot be shown is lost like any missed notice; the others still go out.
    for (auto& n : due) core::launch(this, show(std::move(n)), {});
}

void DbusNotifications::rearm() {
    if (pending_.isEmpty()) {
        timer_.stop();
        return;
    }
    const qint64 ms = core::now().msecsTo(pending_.first().at);
    timer_.start(static_cast<int>(std::clamp<qint64>(ms, 0, kMaxSleepMs)));
}

void DbusNotifications::onActionInvoked(uint serverId, const QString& action) {
    if (action != QLatin1String("default")) return;
    const auto it = payloads_.constFind(serverId);
    if (it == payloads_.constEnd()) return;  // another program's notice
    // The desktop's service does not bring the program forward as a toast's activation does: do it here, so the
    // target opens where the user can see it.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    for (QWindow* w : gui ? QGuiApplication::topLevelWindows() : QWindowList()) {
        if (!w->isVisible() && w->windowState() != Qt::WindowMinimized) continue;
        w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
        w->raise();
        w->requestActivate();
    }
    if (onTap_) onTap_(*it);
}

void DbusNotifications::onClosed(uint serverId, uint /*reason*/) {
    payloads_.remove(serverId);
    shown_.removeIf([&](const QHash<int, uint>::iterator& it) { return it.value() == serverId; });
}

}  // namespace app
