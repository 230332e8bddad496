#pragma once
#include "app/data/records/english_profile.h"
#include "app/data/records/folder.h"
#include "app/data/records/profile.h"
#include "app/data/records/recording.h"
#include "app/data/records/space_item.h"
#include "app/data/records/summary.h"
#include "app/data/records/support_message.h"
#include "app/data/records/task_item.h"
#include "app/data/records/transcript.h"
#include "backend/client.h"
#include "backend/live_feed.h"
#include "core/observable.h"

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

// Account events of whichever backend client is installed, so services need not follow each client themselves.
class AccountEvents : public QObject {
    Q_OBJECT
signals:
    // The signed-in user signed out: values of that user must go.
    void signedOut();
};

// The account a long operation began in. Work that outlives a sign-out or a sign-in ends without effect: nothing
// it does afterwards may land in whoever is signed in now, nor be shown to them.
class AccountScope {
public:
    // The sign-in of this moment (or nobody's).
    AccountScope();
    // Whether the same sign-in still stands: no sign-out and no other sign-in since.
    [[nodiscard]] bool holds() const;
    [[nodiscard]] const QString& uid() const { return uid_; }

private:
    QString uid_;
    quint64 epoch_;
};

// The application's access to the backend: the client `sb` and the repository operations.
class Repo {
public:
    // The backend client: one per process, created by the backend start-up (tests install their own).
    static backend::Client& sb();
    static bool hasClient();
    // Installs the client (owned by the caller); nullptr removes it.
    static void setClient(backend::Client* client);
    static AccountEvents& account();

    // The id of the signed-in user; throws core::Error without one.
    static QString uid();
    // The id of the signed-in user; empty without one.
    static QString signedInUid();

    // ---- live row streams ----
    // A live row stream built by factory, shared by every listener of the same key: the raw rows of each
    // complete list, never a failure. factory runs at each attempt (it may read uid() and throw); a failure of
    // the feed or of the factory refreshes the session, waits 1, 2, 4, 8, 8 … s and tries again; any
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

    // ---- recordings, results, photos and search ----
    // Inserts the row of a new recording (status "uploading") and answers its id. duration_sec is sent as null
    // when not given; speaker_timeline and created_at are left out then. rowId, when given, is the row's id: an
    // insert that timed out may still have been carried out, and its retry under the same id then meets that row
    // instead of making a second one (see isDuplicateRow).
    static QCoro::Task<QString> createRecording(std::optional<QString> folderId, QString localAudio, QString mode,
                                                QString source, std::optional<qint64> durationSec = std::nullopt,
                                                QJsonArray marks = {},
                                                std::optional<QJsonObject> speakerTimeline = std::nullopt,
                                                std::optional<QString> createdAt = std::nullopt,
                                                std::optional<QString> rowId = std::nullopt);
    // A fresh id for a row made here.
    static QString newRowId();
    // Whether the failure says that a row with the given id is there already.
    static bool isDuplicateRow(std::exception_ptr failure);
    // Whether the service refused the request outright (a 4xx answer other than a time-out or a throttle), so
    // nothing of it was stored; no answer, a time-out or a server fault may have left it carried out.
    static bool isRefusal(std::exception_ptr failure);
    // Uploads the board photos of the recording that are on this device and have no key yet, as
    // "<uid>/<recording>/<n>.jpg" (n counts photo marks from 1; an upload overwrites, so a retry is safe), and
    // writes the marks back with their keys. A failure ends it with that error; the keys set before it are
    // still written back.
    static QCoro::Task<> uploadPhotos(QString recordingId);
    // A signed address of a stored photo, valid for an hour; none on any failure.
    static QCoro::Task<std::optional<QString>> photoUrl(QString key);
    static QCoro::Task<QList<Recording>> search(QString text);
    static QCoro::Task<std::optional<Summary>> summary(QString recordingId);
    // The whole transcript in order, read in pages of 1000 rows.
    static QCoro::Task<QList<Segment>> segments(QString recordingId);
    // The same pages handed on one by one as they arrive (none for a recording without a transcript), so a
    // screen can show the first while the rest are read; the task ends after the last page, or with the failure
    // of the first page that cannot be read.
    static QCoro::Task<> segmentPages(QString recordingId, std::function<void(QList<Segment>)> onPage);
    // Dated events of every summary whose recording is not deleted, by start; with earliest, only those whose
    // day is not before it. Entries that cannot be read are skipped.
    static QCoro::Task<QList<EventItem>> events(std::optional<QDateTime> earliest = std::nullopt);
    // Events from today's local midnight on (today's past hours included).
    static QCoro::Task<QList<EventItem>> upcomingEvents();
    // Removes every entry of the recording's summary with that title whose date text starts with the day.
    static QCoro::Task<> dismissEvent(EventItem event);
    static QCoro::Task<> rename(QString id, QString title);
    static QCoro::Task<> setFavorite(QString id, bool favorite);
    // Speaker number in decimal -> name; the whole map is written.
    static QCoro::Task<> setSpeakerNames(QString id, QJsonObject names);
    // A soft deletion: deleted_at = now; the row stays.
    static QCoro::Task<> delete_(QString id);
    // Puts the recording on a shelf (none: the inbox) and clears the server's suggestion. For a tutor shelf the
    // API server is asked to learn from it, without waiting and ignoring its failure.
    static QCoro::Task<> moveToFolder(QString id, std::optional<QString> folderId);
    // Rows still "uploading" and not deleted.
    static QCoro::Task<QList<Recording>> pendingUploads();
    // Records that the user is active; never fails, not even without a session.
    static QCoro::Task<> touchActivity();

    // ---- process-wide values; cleared when the user signs out ----
    static core::Observable<std::optional<Profile>>& me();
    static core::Observable<QList<Folder>>& folders();
    static core::Observable<std::optional<EnglishProfile>>& english();

    // ---- profile and shelves (each write reloads its value and completes after that) ----
    static QCoro::Task<Profile> profile();
    static QCoro::Task<> saveName(QString name, QStringList aliases);
    static QCoro::Task<> saveOnboarding(QString defaultMode, std::optional<int> grade, QStringList roles);
    static QCoro::Task<QList<Folder>> loadFolders();
    static QCoro::Task<> addFolder(QString name, QString color, QString kind = QStringLiteral("other"));
    struct NewFolder {
        QString name;
        QString color;
        QString kind;
    };
    // Numbered 0, 1, 2 … in the given order; an empty list sends nothing.
    static QCoro::Task<> createFolders(QList<NewFolder> folders);
    // A blank name keeps the old one; a blank persona is stored as null.
    static QCoro::Task<> updateSpace(QString id, QString name, QString persona, std::optional<QString> space,
                                     std::optional<QString> targetLang);
    static QCoro::Task<> deleteFolder(QString id);

    // ---- tasks and the memory of shelf spaces ----
    static QCoro::Task<> addTask(QString text, std::optional<QString> recordingId = std::nullopt);
    static QCoro::Task<> setTaskDone(QString id, bool done);
    static QCoro::Task<> deleteTask(QString id);
    // Unlearned first, then by times and creation, newest first.
    static QCoro::Task<QList<SpaceItem>> spaceItems(QString folderId);
    static QCoro::Task<> setItemLearned(QString id, bool learned);
    static QCoro::Task<> deleteSpaceItem(QString id);

    // ---- English practice ----
    static QCoro::Task<std::optional<EnglishProfile>> englishProfile();
    static QCoro::Task<> saveEnglishProfile(EnglishProfile settings);
    static QCoro::Task<QList<QJsonObject>> englishItems();
    // The 60 newest sessions.
    static QCoro::Task<QList<QJsonObject>> englishSessions();
    static QCoro::Task<> englishItemLearned(QString id);
    static QCoro::Task<> englishItemDelete(QString id);

    // ---- glossary and support ----
    static QCoro::Task<QList<QJsonObject>> vocabulary();
    static QCoro::Task<> addTerm(QString term);
    static QCoro::Task<> deleteTerm(QString id);
    // Marks the staff's unread replies as read.
    static QCoro::Task<> markSupportRead();
    // Hands a recording's audio to the uploader; completes when that upload run has ended (it never throws).
    static QCoro::Task<> uploadAndQueue(QString recordingId, QString localAudioPath);
    // ======== end of repository operations ========
};

}  // namespace app
