#include "app/data/repo/repo.h"
#include "app/data/log.h"
#include "app/data/repo/rows.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>

namespace app {

namespace {

backend::Client* gClient = nullptr;
// Counts the sign-ins and sign-outs (and client changes): an AccountScope holds while it stands still.
quint64 gAccountEpoch = 0;

}  // namespace

backend::Client& Repo::sb() {
    if (!gClient) throw core::Error(QStringLiteral("Клиент сервера не запущен"));
    return *gClient;
}

bool Repo::hasClient() { return gClient != nullptr; }

AccountEvents& Repo::account() {
    static AccountEvents e;
    return e;
}

void Repo::setClient(backend::Client* client) {
    static QMetaObject::Connection hook;
    QObject::disconnect(hook);
    gClient = client;
    ++gAccountEpoch;
    if (!client) return;
    hook = QObject::connect(&client->auth(), &backend::AuthClient::stateChanged, &account(), [](backend::AuthEvent e) {
        if (e == backend::AuthEvent::SignedIn || e == backend::AuthEvent::SignedOut) ++gAccountEpoch;
        if (e == backend::AuthEvent::SignedOut) emit account().signedOut();
    });
}

AccountScope::AccountScope() : uid_(Repo::signedInUid()), epoch_(gAccountEpoch) {}

bool AccountScope::holds() const { return epoch_ == gAccountEpoch && Repo::signedInUid() == uid_; }

QString Repo::uid() {
    if (!gClient) throw core::Error(QStringLiteral("Не выполнен вход"));
    const auto& s = gClient->auth().currentSession();
    if (!s || s->userId().isEmpty()) throw core::Error(QStringLiteral("Не выполнен вход"));
    return s->userId();
}

QString Repo::signedInUid() {
    if (!gClient) return {};
    const auto& s = gClient->auth().currentSession();
    return s ? s->userId() : QString();
}

// ---- the shared live source behind every listener of one key ----

// The longest wait between two attempts of a live list.
constexpr int kLongestWaitSecs = 8;

class LiveSource : public QObject {
public:
    LiveSource(QString key, std::function<backend::FeedSpec()> factory)
        : key_(std::move(key)), factory_(std::move(factory)) {
        deliverAt_.setSingleShot(true);
        connect(&deliverAt_, &QTimer::timeout, this, [this] { deliver(); });
        if (Repo::hasClient())
            connect(&Repo::sb().auth(), &backend::AuthClient::stateChanged, this, [this](backend::AuthEvent e) {
                if (e == backend::AuthEvent::SignedIn || e == backend::AuthEvent::SignedOut) userChanged();
            });
    }

    void add(LiveSubscription* s) {
        subs_ << s;
        if (!active_) {
            active_ = true;
            attempt();
        }
    }
    void remove(LiveSubscription* s) { subs_.removeAll(s); }
    void stop() {
        active_ = false;
        deliverAt_.stop();
        ++generation_;
        if (feed_) delete feed_.data();
    }
    [[nodiscard]] bool hasList() const { return seq_ > 0 && hasLast_; }
    [[nodiscard]] const QJsonArray& last() const { return last_; }
    [[nodiscard]] quint64 seq() const { return seq_; }

private:
    // Another user (or none) now: the rows of the old filter are not theirs, so start over at once.
    void userChanged() {
        if (!active_) return;
        std::optional<QString> next;
        try {
            next = factory_().filterValue;
        } catch (...) {
            qCDebug(lcRepo) << "live list has no filter for the new user:" << core::errorText(std::current_exception());
        }
        if (feed_ && next && *next == feed_->spec().filterValue) return;
        ++generation_;
        if (feed_) delete feed_.data();
        last_ = QJsonArray();
        hasLast_ = false;
        wait_ = 1;
        attempt();
    }

    void attempt() {
        if (!active_) return;
        backend::FeedSpec spec;
        try {
            spec = factory_();
        } catch (...) {
            qCDebug(lcRepo) << "live list not opened:" << core::errorText(std::current_exception());
            onFailure();
            return;
        }
        if (!Repo::hasClient()) {
            onFailure();
            return;
        }
        auto* feed = new backend::LiveFeed(&Repo::sb(), spec, this);
        feed_ = feed;
        firstOfFeed_ = true;
        connect(feed, &backend::LiveFeed::rows, this, [this](const QJsonArray& rows) {
            wait_ = 1;
            last_ = rows;
            hasLast_ = true;
            ++seq_;
            schedule();
        });
        connect(feed, &backend::LiveFeed::failed, this, [this, feed](const QString& error) {
            qCDebug(lcRepo) << "live list failed, retrying:" << error;
            feed->deleteLater();
            if (feed_ == feed) feed_ = nullptr;
            onFailure();
        });
        feed->start();
    }

    void onFailure() { core::launch(this, retry(this), {}); }

    // Lists are handed on at most once a frame, and after a delivery that took long, only after six times as
    // long again (a quarter of a second at most): a burst of changes then keeps the UI thread at most a seventh
    // busy with them, and the listeners get the latest list, never one in between, soon after the last change. The first
    // list of a feed costs its listeners a full read and sets no rest.
    void schedule() {
        if (deliverAt_.isActive()) return;
        if (!since_.isValid()) since_.start();
        deliverAt_.start(int(std::max<qint64>(0, readyAtMs_ - since_.elapsed())));
    }
    void deliver() {
        if (!hasLast_) return;
        QElapsedTimer spent;
        spent.start();
        const auto subs = subs_;
        for (const auto& s : subs)
            if (s) s->deliver(last_, seq_);
        const qint64 rest = std::clamp<qint64>(kRestFactor * spent.elapsed(), kFrameMs, kMaxRestMs);
        readyAtMs_ = since_.elapsed() + (firstOfFeed_ ? kFrameMs : rest);
        firstOfFeed_ = false;
    }
    static constexpr qint64 kFrameMs = 16;
    static constexpr qint64 kRestFactor = 6;
    static constexpr qint64 kMaxRestMs = 250;

    static QCoro::Task<> retry(QPointer<LiveSource> self) {
        const quint64 gen = self->generation_;
        const auto alive = [&] { return self && self->active_ && self->generation_ == gen; };
        if (Repo::hasClient() && Repo::sb().auth().currentSession()) {
            try {
                co_await Repo::sb().auth().refreshSession();
            } catch (...) {
                // The next attempt runs with whatever session the client holds.
                qCDebug(lcRepo) << "session not refreshed before the live list's retry:" << core::errorText(std::current_exception());
            }
        }
        if (!alive()) co_return;
        const int w = self->wait_;
        // Capped, so that a list comes back within seconds of the server (a restarted dev stack, a network
        // that returns) however long it was away.
        self->wait_ = std::min(w * 2, kLongestWaitSecs);
        co_await core::delay(std::chrono::seconds(w));
        if (!alive()) co_return;
        self->attempt();
    }

    QString key_;
    std::function<backend::FeedSpec()> factory_;
    QList<QPointer<LiveSubscription>> subs_;
    QPointer<backend::LiveFeed> feed_;
    QJsonArray last_;
    quint64 seq_ = 0;
    quint64 generation_ = 0;
    int wait_ = 1;
    bool active_ = false;
    bool hasLast_ = false;
    QTimer deliverAt_;
    QElapsedTimer since_;
    qint64 readyAtMs_ = 0;
    bool firstOfFeed_ = true;
};

namespace {

QHash<QString, std::weak_ptr<LiveSource>>& sources() {
    static QHash<QString, std::weak_ptr<LiveSource>> map;
    return map;
}

}  // namespace

LiveSubscription::LiveSubscription(QObject* context, std::shared_ptr<LiveSource> source,
                                   std::function<void(const QJsonArray&)> fn)
    : QObject(context), source_(std::move(source)), fn_(std::move(fn)) {
    source_->add(this);
    if (source_->hasList()) {
        // The latest list first, after the caller has finished setting up.
        QMetaObject::invokeMethod(this, [this] {
            if (source_) deliver(source_->last(), source_->seq());
        }, Qt::QueuedConnection);
    }
}

LiveSubscription::~LiveSubscription() {
    if (source_) source_->remove(this);
}

void LiveSubscription::deliver(const QJsonArray& rows, quint64 seq) {
    if (seq <= seen_) return;
    seen_ = seq;
    fn_(rows);
}

LiveSubscription* Repo::live(const QString& key, std::function<backend::FeedSpec()> factory, QObject* context,
                             std::function<void(const QJsonArray&)> onRows) {
    auto& map = sources();
    std::shared_ptr<LiveSource> source = map.value(key).lock();
    if (!source) {
        // The stream stops the moment its last listener goes; the object itself leaves on the event loop, since
        // that moment can fall inside one of its own signals.
        source = std::shared_ptr<LiveSource>(new LiveSource(key, std::move(factory)), [](LiveSource* s) {
            s->stop();
            s->deleteLater();
        });
        map.insert(key, source);
    }
    return new LiveSubscription(context, source, std::move(onRows));
}

// ---- the four streams ----

namespace {

// A typed list's listener: the list is kept from one event to the next, so an event reads only what it changed.
// Every listener of one stream shares it: they are handed the same lists, and a listener that comes later (a page
// opened again) gets the list already read instead of reading every row once more.
template <typename T>
std::function<void(const QJsonArray&)> typedList(const QString& stream, const char* table, rows::DeletedRows deleted,
                                                 std::function<void(const QList<T>&)> onList) {
    static QHash<QString, std::weak_ptr<rows::LiveList<T>>> shared;
    std::shared_ptr<rows::LiveList<T>> list = shared.value(stream).lock();
    if (!list) {
        list = std::make_shared<rows::LiveList<T>>(table, deleted);
        shared.insert(stream, list);
    }
    return [onList = std::move(onList), list = std::move(list)](const QJsonArray& rows) { onList(list->update(rows)); };
}

const QString kRecordingsKey = QStringLiteral("recordings?user_id=uid");

backend::FeedSpec mine(const char* table, const char* orderColumn, bool ascending) {
    backend::FeedSpec spec;
    spec.table = QString::fromLatin1(table);
    spec.filterColumn = QStringLiteral("user_id");
    spec.filterValue = Repo::uid();
    spec.order = {{QString::fromLatin1(orderColumn), ascending}};
    return spec;
}

}  // namespace

LiveSubscription* Repo::recordings(QObject* context, std::function<void(const QList<Recording>&)> onList) {
    const QString key = kRecordingsKey;
    return live(key, [] { return mine("recordings", "recorded_at", false); }, context,
                typedList<Recording>(key, "recordings", rows::DeletedRows::Skipped, std::move(onList)));
}

LiveSubscription* Repo::recording(const QString& id, QObject* context,
                                  std::function<void(const std::optional<Recording>&)> onValue) {
    auto factory = [id] {
        backend::FeedSpec spec;
        spec.table = QStringLiteral("recordings");
        spec.filterColumn = QStringLiteral("id");
        spec.filterValue = id;
        return spec;
    };
    LiveSubscription* sub = live(QStringLiteral("recordings?id=") + id, factory, context,
                                 [onValue = std::move(onValue)](const QJsonArray& rows) {
                                     std::optional<Recording> r;
                                     if (!rows.isEmpty())
                                         r = rows::readOne(rows.first(), "recordings", &Recording::fromMap);
                                     onValue(r);
                                 });
    if (sub->source_->hasList()) return sub;
    // A recording opened from the user's list is shown from the row that list holds, without waiting for its own
    // stream to join and read; that stream's first list follows and has the last word.
    const std::shared_ptr<LiveSource> list = sources().value(kRecordingsKey).lock();
    if (!list || !list->hasList()) return sub;
    for (const QJsonValue& v : list->last()) {
        if (v.toObject().value(QStringLiteral("id")).toString() != id) continue;
        QMetaObject::invokeMethod(sub, [sub, row = QJsonArray{v}] {
            if (sub->seen_ == 0) sub->fn_(row);
        }, Qt::QueuedConnection);
        break;
    }
    return sub;
}

LiveSubscription* Repo::tasks(QObject* context, std::function<void(const QList<TaskItem>&)> onList) {
    const QString key = QStringLiteral("tasks?user_id=uid");
    return live(key, [] { return mine("tasks", "created_at", false); }, context,
                typedList<TaskItem>(key, "tasks", rows::DeletedRows::Kept, std::move(onList)));
}

LiveSubscription* Repo::support(QObject* context, std::function<void(const QList<SupportMsg>&)> onList) {
    const QString key = QStringLiteral("support_messages?user_id=uid");
    return live(key, [] { return mine("support_messages", "created_at", true); }, context,
                typedList<SupportMsg>(key, "support_messages", rows::DeletedRows::Kept, std::move(onList)));
}

}  // namespace app
