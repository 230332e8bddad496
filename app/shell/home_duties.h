#pragma once
// What runs for as long as the user is signed in, beside the home screen's layout: the activity ping (also on every
// return to the front, with a flush of the outbox), the profile follow, the pane widths, resumed uploads, the
// outbox, the target of a tapped notice, the update check after the first frame, the live watches of recordings,
// tasks and support, reminder planning from the upcoming events and the tasks, and the announcement of a finished
// summary or a support reply: a snack bar while the application is in front, a desktop notice otherwise.
#include "app/data/records/recording.h"
#include "app/data/records/summary.h"
#include "app/data/records/support_message.h"
#include "app/data/records/task_item.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace app {

class LiveSubscription;

class HomeDuties : public QObject {
    Q_OBJECT
public:
    // screen: the home screen; announcements appear on it and the targets they name open from it. The steps start
    // at once, in their order, none waiting for another.
    explicit HomeDuties(QWidget* screen);
    ~HomeDuties() override;

    // A recording turned ready: the events again (the summary may bring some), then the announcement.
    void onReady(const Recording& r);
    // Opens what a tapped notice names, once: the support chat or a recording.
    void openFromNotification();

    // The first lists of recordings and support have arrived: later changes are compared against them.
    [[nodiscard]] bool watching() const { return recordingsSeen_ && supportPrimed_; }
    // The status the recordings list last showed for the recording; none before it showed it.
    [[nodiscard]] std::optional<QString> statusOf(const QString& id) const;

signals:
    // The signed-in profile changed (the desktop sidebar shows "English" for admins).
    void profileChanged();

private:
    void startUp();
    void onRecordings(const QList<Recording>& list);
    void onSupport(const QList<SupportMsg>& list);
    void reschedule();
    static QCoro::Task<> loadEvents(QPointer<HomeDuties> self);

    QPointer<QWidget> screen_;
    QMap<QString, QString> statusById_;
    bool recordingsSeen_ = false;
    QList<TaskItem> taskList_;
    QList<EventItem> eventList_;
    QSet<QString> seenSupport_;
    bool supportPrimed_ = false;
    QPointer<LiveSubscription> recordingsSub_, tasksSub_, supportSub_;
    QMetaObject::Connection lifecycle_, meSub_, openSub_;
};

}  // namespace app
