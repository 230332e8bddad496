#pragma once
// The application's notices and local reminders: "Итог готов" and support replies shown at once, reminders of
// dated events and of the user's own tasks planned afresh from the current lists, the morning digest, and what
// a tapped notice opens. Nothing is sent to the server.
#include "app/data/notify/notif_settings.h"
#include "app/data/notify/notify_backend.h"
#include "app/data/records/recording.h"
#include "app/data/records/summary.h"
#include "app/data/records/task_item.h"
#include "core/observable.h"

#include <QTimeZone>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

class Notifications {
public:
    // The payload of support notices; any other payload is a recording id.
    static inline const QString kSupport = QStringLiteral("support");
    static constexpr int kSupportNoticeId = 7001;

    // The seven settings; the defaults until load() has read them.
    static core::Observable<NotifSettings> settings;
    // What a tapped notice names (a recording id or "support"); the home shell opens it and sets it back to none.
    static core::Observable<std::optional<QString>> openRecording;

    // One-time set-up: connects to the platform's notification facility, takes the payload of a notice that
    // started this run, reads the settings. Throws when the facility cannot be used; the service then stays
    // inert for the run.
    static QCoro::Task<> init();
    // Reads the seven preferences (a missing key gives its default) into settings.
    static void load();
    // Stores all seven preferences (throws core::Error when they cannot be written), publishes the record and
    // plans again with the last lists.
    static QCoro::Task<> save(NotifSettings s);
    // Keeps the lists and, once set up, replaces every pending reminder by a new planning. Plannings run one at a
    // time: one asked for while another runs makes the running one start over with the newest lists.
    static QCoro::Task<> reschedule(QList<EventItem> events, QList<TaskItem> tasks);
    // "Итог готов" with the recording's title, when that kind of notice is switched on.
    static QCoro::Task<> recordingReady(Recording r);
    // "Ответ поддержки" with the reply's text; no setting turns it off.
    static QCoro::Task<> supportReply(QString text);
    // The reminders scheduled and not yet shown, soonest first (empty before set-up).
    static QCoro::Task<QList<PendingNotice>> pending();
    // At sign-out: withdraws every pending reminder and forgets the lists, so the previous account's reminders
    // do not fire.
    static QCoro::Task<> cancelAll();

    // The zone whose wall clock the reminders follow: the system's unless a test sets another.
    static void setTimeZone(const QTimeZone& tz);
    static QTimeZone timeZone();
    // Installs the facility used by the next init() (not owned); nullptr restores the platform's own. Also
    // returns the service to its state before set-up.
    static void setBackend(NotificationBackend* backend);
    [[nodiscard]] static bool isReady();

private:
    static QCoro::Task<> replan();
    static QCoro::Task<> planOnce(quint64 generation);
    static void tapped(const std::optional<QString>& payload);

    static QList<EventItem> lastEvents_;
    static QList<TaskItem> lastTasks_;
    static bool ready_;
};

}  // namespace app
