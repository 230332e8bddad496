#include "app/shell/home_duties.h"

#include "app/data/delivery/outbox.h"
#include "app/data/delivery/uploader.h"
#include "app/data/notify/notifications.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/device_storage.h"
#include "app/shell/home_style.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "app/update/update_prompt.h"
#include "core/error.h"
#include "core/launch.h"
#include "core/lifecycle.h"
#include "kit/snack.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

namespace app {
namespace {

Q_LOGGING_CATEGORY(lcHome, "kelvora.home", QtCriticalMsg)

// A step whose failure changes nothing the user sees: it is only logged.
void bestEffort(const char* what, QCoro::Task<> step) {
    core::launch(std::move(step), [what](const QString& error) { qCDebug(lcHome) << what << "failed:" << error; });
}

QCoro::Task<> resumeUploads() {
    const QList<Recording> rows = co_await Repo::pendingUploads();
    Uploader::resumePending(rows);
}

QCoro::Task<> flushOutbox() { co_await Outbox::flush(); }

QCoro::Task<> cleanStorage(QList<Recording> rows) { co_await DeviceStorage::cleanup(std::move(rows)); }

// An announcement of a background event while the application is in front: it stays until closed.
void announce(QWidget* screen, const QString& text, std::optional<int> maxLines, std::function<void()> open) {
    kit::SnackArgs a;
    a.text = text;
    if (maxLines) a.maxLines = *maxLines;
    a.persistent = true;
    a.action = QStringLiteral("Открыть");
    a.onAction = std::move(open);
    kit::showSnack(screen, std::move(a));
}

}  // namespace

HomeDuties::HomeDuties(QWidget* screen) : QObject(screen), screen_(screen) { startUp(); }

HomeDuties::~HomeDuties() {
    disconnect(lifecycle_);
    disconnect(meSub_);
    disconnect(openSub_);
    if (supportSub_) delete supportSub_.data();
    if (recordingsSub_) delete recordingsSub_.data();
    if (tasksSub_) delete tasksSub_.data();
}

void HomeDuties::startUp() {
    QPointer<HomeDuties> self(this);
    // The activity ping.
    bestEffort("activity ping", Repo::touchActivity());
    // On every return to the front: the ping again and a flush of the outbox.
    lifecycle_ = connect(&core::Lifecycle::instance(), &core::Lifecycle::resumed, this, [] {
        bestEffort("activity ping", Repo::touchActivity());
        bestEffort("outbox flush", flushOutbox());
    });
    meSub_ = Repo::me().subscribe(this, [this](const std::optional<Profile>&) { emit profileChanged(); });
    // The desktop pane widths, once per run.
    bestEffort("pane widths", Desk::loadSizes());
    // Uploads left unfinished by an earlier run.
    bestEffort("resuming uploads", resumeUploads());
    // The outbox (also its 120-second timer).
    bestEffort("outbox start", Outbox::start());
    // A notice tapped later.
    openSub_ = Notifications::openRecording.subscribe(this, [this](const std::optional<QString>&) { openFromNotification(); });
    // After the first frame: the update check, then a notice that started the application.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->screen_) return;
        bestEffort("update offer", offerUpdate(self->screen_));
        self->openFromNotification();
    });
    // The live watches.
    recordingsSub_ = Repo::recordings(this, [this](const QList<Recording>& list) { onRecordings(list); });
    tasksSub_ = Repo::tasks(this, [this](const QList<TaskItem>& list) {
        taskList_ = list;
        reschedule();
    });
    supportSub_ = Repo::support(this, [this](const QList<SupportMsg>& list) { onSupport(list); });
    // The upcoming events, then reminders.
    core::launch(loadEvents(self));
}

std::optional<QString> HomeDuties::statusOf(const QString& id) const {
    const auto it = statusById_.constFind(id);
    if (it == statusById_.constEnd()) return std::nullopt;
    return *it;
}

void HomeDuties::onRecordings(const QList<Recording>& list) {
    if (!recordingsSeen_) {
        recordingsSeen_ = true;
        bestEffort("storage clean-up", cleanStorage(list));
    }
    for (const Recording& r : list) {
        const auto it = statusById_.constFind(r.id);
        if (it != statusById_.constEnd() && *it != QLatin1String("ready") && r.status == QLatin1String("ready")) onReady(r);
        statusById_.insert(r.id, r.status);
    }
}

void HomeDuties::onSupport(const QList<SupportMsg>& list) {
    QList<const SupportMsg*> fresh;
    for (const SupportMsg& m : list)
        if (!m.mine && !m.readAt && !seenSupport_.contains(m.id)) fresh.append(&m);
    const bool first = seenSupport_.isEmpty() && !supportPrimed_;
    supportPrimed_ = true;
    for (const SupportMsg& m : list) seenSupport_.insert(m.id);
    if (fresh.isEmpty() || first) return;
    const QString text = fresh.last()->text;
    if (core::Lifecycle::instance().inFront() && screen_) {
        QPointer<QWidget> screen = screen_;
        announce(screen_, QStringLiteral("Ответ поддержки: ") + text, home_style::kSupportReplyLines, [screen] {
            if (screen) routes::openSupport(screen);
        });
    } else {
        bestEffort("support notice", Notifications::supportReply(text));
    }
}

void HomeDuties::onReady(const Recording& r) {
    core::launch(loadEvents(this));
    if (core::Lifecycle::instance().inFront() && screen_) {
        // The user is looking at it: the result appears on that screen by itself.
        if (routes::showsRecording(screen_, r.id)) return;
        QPointer<QWidget> screen = screen_;
        const QString id = r.id;
        announce(screen_, QStringLiteral("Итог готов: ") + r.title, std::nullopt, [screen, id] {
            if (screen) routes::openRecording(screen, id);
        });
    } else {
        bestEffort("ready notice", Notifications::recordingReady(r));
    }
}

void HomeDuties::openFromNotification() {
    const std::optional<QString> target = Notifications::openRecording.value();
    if (!target || !screen_) return;
    // Cleared first: the change this causes comes back here and finds nothing.
    Notifications::openRecording.set(std::nullopt);
    if (*target == Notifications::kSupport)
        routes::openSupport(screen_);
    else
        routes::openRecording(screen_, *target);
}

QCoro::Task<> HomeDuties::loadEvents(QPointer<HomeDuties> self) {
    try {
        QList<EventItem> events = co_await Repo::upcomingEvents();
        if (!self) co_return;
        self->eventList_ = std::move(events);
        self->reschedule();
    } catch (...) {
        // The last events stay.
        qCDebug(lcHome) << "upcoming events not loaded:" << core::errorText(std::current_exception());
    }
}

void HomeDuties::reschedule() { bestEffort("reminder planning", Notifications::reschedule(eventList_, taskList_)); }

}  // namespace app
