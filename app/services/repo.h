#pragma once
#include "app/models.h"
#include "backend/client.h"
#include "backend/live_feed.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class LiveSource;

// A listener's hold on a live row stream. Deleting it (or its context object) cancels the listening; when the
// last listener of a stream goes, its feed is closed and no further attempt is made.
class LiveSubscription : public QObject {
    Q_OBJECT
public:
    ~LiveSubscription() override;
    void cancel() { deleteLater(); }

private:
    friend class LiveSource;
    friend class Repo;
    LiveSubscription(QObject* context, std::shared_ptr<LiveSource> source, std::function<void(const QJsonArray&)> fn);
    void deliver(const QJsonArray& rows, quint64 seq);
    std::shared_ptr<LiveSource> source_;
    std::function<void(const QJsonArray&)> fn_;
    quint64 seen_ = 0;
};

// The application's access to the backend: the client `sb` and the repository operations.
class Repo {
public:
    // The backend client: one per process, created by the backend start-up (tests install their own).
    static backend::Client& sb();
    static bool hasClient();
    // Installs the client (owned by the caller); nullptr removes it.
    static void setClient(backend::Client* client);

    // The id of the signed-in user; throws core::Error without one.
    static QString uid();

    // ---- live row streams ----
    // A live row stream built by factory, shared by every listener of the same key: the raw rows of each
    // complete list, never a failure. factory runs at each attempt (it may read uid() and throw); a failure of
    // the feed or of the factory refreshes the session, waits 1, 2, 4, 8, 16, 30, 30 … s and tries again; any
    // delivered list resets the wait. A new listener first gets the latest list, when there is one.
    static LiveSubscription* live(const QString& key, std::function<backend::FeedSpec()> factory, QObject* context,
                                  std::function<void(const QJsonArray&)> onRows);

    // The user's recordings, newest first, without the deleted ones.
    static LiveSubscription* recordings(QObject* context, std::function<void(const QList<Recording>&)> onList);
    // One recording (deleted or not), or none when no row with the id can be read.
    static LiveSubscription* recording(const QString& id, QObject* context,
                                       std::function<void(const std::optional<Recording>&)> onValue);
    // The user's tasks, newest first.
    static LiveSubscription* tasks(QObject* context, std::function<void(const QList<TaskItem>&)> onList);
    // The user's support conversation, oldest first.
    static LiveSubscription* support(QObject* context, std::function<void(const QList<SupportMsg>&)> onList);

    // ======== Repository operations on tables ========
    // Declared here, defined in repo_*.cpp files of their own.
    // ======== end of repository operations ========
};

}  // namespace app
