#pragma once
#include "fakes/http_front.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace fakes {

class FakeBackend;

// A fake of the application API server: every endpoint answers with a reply built from the request (the request
// itself is echoed under "request"), so a test can see what was sent. Canned replies and delays per path
// override that.
class FakeApi : public QObject {
    Q_OBJECT
public:
    explicit FakeApi(QObject* parent = nullptr);
    ~FakeApi() override;

    quint16 listen(quint16 port = 0);
    // The API's base address (the front's address plus the mount prefix).
    [[nodiscard]] QString url() const;
    void mount(HttpFront* front, const QString& prefix);
    // The backend that the API server writes to, as the real one writes to the hosted service: a support message
    // becomes a `support_messages` row of the caller, a new summary changes the recording's mode and is announced
    // by resummarizeRequested. Without one both are only answered.
    void attach(FakeBackend* backend) { backend_ = backend; }

    // The next `times` requests to path (without query) get status and the raw body.
    void setReply(const QString& path, int status, const QByteArray& body, int times = 1);
    void setDelay(const QString& path, int ms);
    // One-shot delays for the next requests to path, taken in order before the path's standing delay: a test can
    // hold an earlier request back longer than a later one.
    void queueDelays(const QString& path, const QList<int>& ms);
    void clear();

    // What the admin requests answer: the statistics (when unset, a small set whose daily series ends today) and
    // the user rows that "/admin/users" filters by its "q" (in the e-mail or the name, case aside; empty: all).
    std::optional<QJsonObject> adminStats;
    QJsonArray adminUsers = defaultAdminUsers();
    static QJsonObject defaultAdminStats();
    static QJsonArray defaultAdminUsers();

    // Without a checker every request is accepted; with one, a request is answered 401 unless the checker gives
    // a user id for the bearer token, and the admin paths need a user the admin checker accepts.
    std::function<QString(const QString& token)> tokenChecker;
    std::function<bool(const QString& uid)> adminChecker;

    // What the spoken turns hear, in order, one a turn that carries audio; once used up, every turn with audio
    // hears kDefaultHeard. A turn without audio hears nothing, as the server's recogniser would.
    QStringList heard;
    static inline const QString kDefaultHeard = QStringLiteral("Расскажи коротко, что мы решили на планёрке");
    // The MP3 that every spoken turn carries as its "audio" (Base64).
    static QByteArray replyMp3();

    [[nodiscard]] const QList<LoggedRequest>& requests() const { return log_; }
    // The JSON bodies of the requests to path, oldest first.
    [[nodiscard]] QList<QJsonObject> bodies(const QString& path) const;
    [[nodiscard]] const LoggedRequest* last() const { return log_.isEmpty() ? nullptr : &log_.last(); }

signals:
    // A new summary of the recording was asked for and its mode is stored: whoever plays the server's processing
    // runs the summary again.
    void resummarizeRequested(const QString& recordingId);

private:
    struct Canned {
        int status;
        QByteArray body;
        int times;
    };
    void route(Exchange& ex);
    QJsonObject answer(const QString& path, const QJsonObject& body, const Exchange& ex);
    QJsonObject voiceTurn(const QJsonObject& body);
    // The endpoints that write to an attached backend, for the caller uid.
    void storeSupport(Exchange& ex, const QString& uid, const QJsonObject& body);
    void resummarize(Exchange& ex, const QString& uid, const QJsonObject& body);

    std::unique_ptr<HttpFront> own_;
    HttpFront* front_ = nullptr;
    FakeBackend* backend_ = nullptr;
    QString prefix_;
    QHash<QString, Canned> canned_;
    QHash<QString, int> delays_;
    QHash<QString, QList<int>> queuedDelays_;
    QList<LoggedRequest> log_;
};

}  // namespace fakes
