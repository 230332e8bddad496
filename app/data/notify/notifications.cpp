#include "app/data/notify/notifications.h"

#include "app/data/log.h"
#include "app/data/notify/notify_dbus.h"
#include "app/data/notify/notify_plan.h"
#include "app/data/repo/repo.h"
#include "backend/auth.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"
#include "core/preferences.h"

#include <QCoreApplication>
#include <QPointer>

namespace app {

core::Observable<NotifSettings> Notifications::settings{NotifSettings{}};
core::Observable<std::optional<QString>> Notifications::openRecording{std::nullopt};
QList<EventItem> Notifications::lastEvents_;
QList<TaskItem> Notifications::lastTasks_;
bool Notifications::ready_ = false;

namespace {

const QString kReady = QStringLiteral("n_ready");
const QString kTests = QStringLiteral("n_tests");
const QString kMeetings = QStringLiteral("n_meetings");
const QString kDeadlines = QStringLiteral("n_deadlines");
const QString kDigest = QStringLiteral("n_digest");
const QString kMorning = QStringLiteral("n_morning");
const QString kEvening = QStringLiteral("n_evening");

NotificationBackend* installed = nullptr;  // a test's facility
QPointer<DbusNotifications> platform;      // the platform's own, owned by the application object
std::optional<QTimeZone> zone;

// Plannings asked for, the last request that a sign-out cancelled, and whether a planning is running.
quint64 requested = 0;
quint64 cancelled = 0;
bool planning = false;

// A sign-out came after the planning asked for as generation: it must neither go on nor start over.
bool cancelledSince(quint64 generation) { return cancelled > generation; }

NotificationBackend* backend() {
    if (installed) return installed;
#ifdef Q_OS_LINUX
    if (!platform) platform = new DbusNotifications(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return platform.data();
#else
    // Toast notifications are not part of this build yet.
    return nullptr;
#endif
}

NotificationBackend& facility() {
    auto* b = backend();
    if (!b) throw core::Error(QStringLiteral("Уведомления недоступны"));
    return *b;
}

bool flag(const QString& key, bool fallback) {
    return core::Preferences::instance().boolean(key).value_or(fallback);
}

int hour(const QString& key, int fallback) {
    return static_cast<int>(core::Preferences::instance().integer(key).value_or(fallback));
}

// At sign-out the previous account's reminders must not fire, nor its tapped one open.
void watchSignOut() {
    static const bool hooked = [] {
        QObject::connect(&Repo::account(), &AccountEvents::signedOut, &Repo::account(), [] {
            // A tapped reminder's recording is the previous account's too.
            Notifications::openRecording.set(std::nullopt);
            core::launch(Notifications::cancelAll());
        });
        return true;
    }();
    Q_UNUSED(hooked);
}

}  // namespace

QCoro::Task<> Notifications::init() {
    if (ready_) co_return;
    NotificationBackend& f = facility();
    co_await f.initialize([](const std::optional<QString>& payload) { tapped(payload); });
    tapped(co_await f.launchPayload());
    load();
    ready_ = true;
}

void Notifications::tapped(const std::optional<QString>& payload) {
    if (payload && !payload->isEmpty()) openRecording.set(*payload);
}

void Notifications::load() {
    const NotifSettings d;
    NotifSettings s;
    s.ready = flag(kReady, d.ready);
    s.tests = flag(kTests, d.tests);
    s.meetings = flag(kMeetings, d.meetings);
    s.deadlines = flag(kDeadlines, d.deadlines);
    s.digest = flag(kDigest, d.digest);
    s.morningHour = hour(kMorning, d.morningHour);
    s.eveningHour = hour(kEvening, d.eveningHour);
    settings.set(s);
}

QCoro::Task<> Notifications::save(NotifSettings s) {
    auto& prefs = core::Preferences::instance();
    prefs.set(kReady, s.ready);
    prefs.set(kTests, s.tests);
    prefs.set(kMeetings, s.meetings);
    prefs.set(kDeadlines, s.deadlines);
    prefs.set(kDigest, s.digest);
    prefs.set(kMorning, s.morningHour);
    prefs.set(kEvening, s.eveningHour);
    settings.set(s);
    if (!ready_) co_return;
    co_await replan();
}

QCoro::Task<> Notifications::reschedule(QList<EventItem> events, QList<TaskItem> tasks) {
    lastEvents_ = std::move(events);
    lastTasks_ = std::move(tasks);
    if (!ready_) co_return;
    co_await replan();
}

QCoro::Task<> Notifications::replan() {
    watchSignOut();
    const quint64 mine = ++requested;
    if (planning) co_return;  // the running planning sees the new request and starts over
    planning = true;
    struct Running {
        ~Running() { planning = false; }
    } running;
    quint64 generation = mine;
    for (;;) {
        try {
            co_await planOnce(generation);
        } catch (...) {
            // A failure of a planning that a newer one replaces does not matter; the newest one's does.
            if (generation == requested) throw;
            qCDebug(lcNotify) << "superseded planning failed:" << core::errorText(std::current_exception());
        }
        // A sign-out with nothing asked for after it ends the plannings: starting over would plan again for the
        // user who left (with empty lists that still gives the week's digests).
        if (generation == requested || cancelled == requested) break;
        generation = requested;
    }
}

QCoro::Task<> Notifications::planOnce(quint64 generation) {
    NotificationBackend& f = facility();
    const auto old = co_await f.pending();
    for (const auto& p : old) {
        if (generation != requested) co_return;
        co_await f.cancel(p.notice.id);
    }
    const auto planned =
        planReminders(lastEvents_, lastTasks_, settings.value(), core::now(), timeZone());
    for (const auto& p : planned) {
        if (generation != requested) co_return;
        co_await f.schedule(p.notice, p.at.toUTC());
        // The sign-out may have listed the pending notices while this one was being scheduled.
        if (cancelledSince(generation)) co_await f.cancel(p.notice.id);
    }
}

QCoro::Task<> Notifications::recordingReady(Recording r) {
    if (!ready_ || !settings.value().ready) co_return;
    Notice n{noticeId(r.id), QStringLiteral("Итог готов"), r.title, r.id};
    co_await facility().show(std::move(n));
}

QCoro::Task<> Notifications::supportReply(QString text) {
    if (!ready_) co_return;
    Notice n{kSupportNoticeId, QStringLiteral("Ответ поддержки"), std::move(text), kSupport};
    co_await facility().show(std::move(n));
}

QCoro::Task<QList<PendingNotice>> Notifications::pending() {
    if (!ready_) co_return QList<PendingNotice>{};
    co_return co_await facility().pending();
}

QCoro::Task<> Notifications::cancelAll() {
    lastEvents_.clear();
    lastTasks_.clear();
    if (!ready_) co_return;
    // Any planning still running stops at its next step and does not start over.
    cancelled = ++requested;
    NotificationBackend& f = facility();
    const auto old = co_await f.pending();
    for (const auto& p : old) co_await f.cancel(p.notice.id);
}

void Notifications::setTimeZone(const QTimeZone& tz) { zone = tz; }

QTimeZone Notifications::timeZone() { return zone ? *zone : QTimeZone::systemTimeZone(); }

void Notifications::setBackend(NotificationBackend* b) {
    installed = b;
    ready_ = false;
    lastEvents_.clear();
    lastTasks_.clear();
    settings.set(NotifSettings{});
    openRecording.set(std::nullopt);
}

bool Notifications::isReady() { return ready_; }

}  // namespace app
