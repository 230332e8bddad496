#pragma once
#include "fakes/http_front.h"
#include "fakes/rest_query.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <optional>

namespace fakes {

// A fake of the hosted backend, speaking its wire protocols: the auth service (one-time codes, PKCE, password,
// rotating refresh tokens, logout), REST over in-memory tables with per-user row rules, remote procedures,
// storage with signed addresses, the tus resumable upload, and the live-feed WebSocket. Faults can be switched
// on per path prefix. Standalone (listen()) or mounted on a shared front.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QString anonKey = QStringLiteral("test-anon-key"), QObject* parent = nullptr);
    ~FakeBackend() override;

    // Standalone on 127.0.0.1 (port 0: a free one); the port or 0.
    quint16 listen(quint16 port = 0);
    void close();
    [[nodiscard]] QString url() const;
    // Hangs the backend's routes on a front shared with other fakes.
    void mount(HttpFront* front);
    [[nodiscard]] const QString& anonKey() const { return anonKey_; }

    // ---- auth ----
    // The last one-time code sent to email (empty when none).
    [[nodiscard]] QString lastCode(const QString& email) const;
    // The authorisation code of the last sign-in link sent to email (for the PKCE exchange).
    [[nodiscard]] QString lastAuthCode(const QString& email) const;
    // Creates (or finds) a user; with a password it can sign in by password. The user id. A new user gets their
    // `profiles` row at once, as the service makes it at sign-up.
    QString addUser(const QString& email, const QString& password = {});
    [[nodiscard]] QString userId(const QString& email) const;
    // A session for a user, as the service would hand it out.
    QJsonObject issueSession(const QString& email);
    // Lifetime of new access tokens in seconds (may be negative: already expired).
    void setTokenLifetime(qint64 seconds) { tokenLifetime_ = seconds; }
    // Every access token of every session runs out now.
    void expireAccessTokens();
    // Every refresh token stops working (as after a revocation).
    void revokeRefreshTokens();
    // The user id an access token belongs to, when it is valid now; empty otherwise.
    [[nodiscard]] QString userForToken(const QString& accessToken) const;
    [[nodiscard]] int refreshCount() const { return refreshCount_; }

    // ---- tables (as the service role: no row rules; every change is broadcast) ----
    QJsonObject insertRow(const QString& table, QJsonObject row);
    // Applies patch to the row with the id; false when there is none.
    bool updateRow(const QString& table, const QString& id, const QJsonObject& patch);
    bool deleteRow(const QString& table, const QString& id);
    [[nodiscard]] QJsonArray rows(const QString& table) const;
    [[nodiscard]] std::optional<QJsonObject> row(const QString& table, const QString& id) const;
    // Called after every change a client makes (table, type, record), e.g. to play the server's processing.
    std::function<void(const QString&, const QString&, const QJsonObject&)> onClientChange;

    // ---- storage ----
    [[nodiscard]] std::optional<QByteArray> object(const QString& bucket, const QString& path) const;
    void putObject(const QString& bucket, const QString& path, const QByteArray& data,
                   const QString& contentType = QStringLiteral("application/octet-stream"));
    // The bytes a tus upload has received so far (by the last path segment of its address).
    [[nodiscard]] std::optional<QByteArray> tusData(const QString& uploadId) const;
    [[nodiscard]] QStringList tusUploads() const;

    // ---- live feeds ----
    [[nodiscard]] int liveChannelCount() const;
    [[nodiscard]] int liveSocketCount() const { return int(sockets_.size()); }
    // Closes every live-feed socket from the server's side.
    void dropLiveSockets();
    // How the server ends its live channels: phx_close, or phx_error.
    enum class ChannelEnd { Closed, Errored };
    // Sends that on every joined channel.
    void closeLiveChannels(ChannelEnd end = ChannelEnd::Closed);
    // Heartbeats go unanswered while true.
    void setHeartbeatReplies(bool on) { heartbeatReplies_ = on; }
    // Change events lose their fields (as for a row too large for the feed) and carry an error instead.
    void setTruncateChanges(bool on) { truncateChanges_ = on; }
    // The access tokens that channels have switched to, in order.
    [[nodiscard]] const QStringList& accessTokenSwitches() const { return tokenSwitches_; }

    // ---- faults ----
    // The next `times` requests whose path starts with prefix get status and body; a prefix that begins with a
    // method and a space ("POST /rest/v1/recordings") takes only requests of that method. The prefix
    // "realtime:join" makes channel joins fail instead.
    void failNext(const QString& prefix, int times, int status = 500,
                  const QByteArray& body = QByteArrayLiteral("{\"message\":\"fault\"}"));
    // Answers to requests whose path starts with prefix are delayed by ms.
    void setDelay(const QString& prefix, int ms);
    void clearFaults();

    // ---- what was asked ----
    [[nodiscard]] const QList<LoggedRequest>& requests() const { return log_; }
    [[nodiscard]] int count(const QByteArray& method, const QString& pathPrefix) const;
    // Requests of method (any when empty) whose path is exactly path (one signed address, one object).
    [[nodiscard]] int countPath(const QByteArray& method, const QString& path) const;
    void clearLog() { log_.clear(); }
    // Stored rows that reads have looked at to answer (filtering, sorting, building an index, paging): how the
    // cost of a read grows, free of the machine's speed.
    [[nodiscard]] qint64 rowsExamined() const { return rowsExamined_; }

    // ---- state that survives restarts (the dev stack) ----
    [[nodiscard]] QJsonObject saveState() const;
    void loadState(const QJsonObject& state);

signals:
    // A one-time code was "sent" by e-mail.
    void codeSent(const QString& email, const QString& code);
    // Any data changed (the dev stack saves its state then).
    void changed();

private:
    struct User {
        QString id;
        QString email;
        QString password;
        QDateTime createdAt;
    };
    struct Code {
        QString code;
        QString challenge;
        QString authCode;
        QDateTime expires;
    };
    struct Access {
        QString uid;
        qint64 expiresAt;
        QString refresh;
    };
    struct Refresh {
        QString uid;
        bool used = false;
    };
    struct Fault {
        QString prefix;
        int times;
        int status;
        QByteArray body;
    };
    struct Upload {
        QString bucket;
        QString object;
        QString contentType;
        qint64 length = 0;
        QByteArray data;
        QString uid;
        bool upsert = false;
    };
    struct Channel {
        QString topic;
        QString joinRef;
        QString table;
        std::optional<rest::Filter> filter;
        QString uid;
    };
    struct Socket {
        QWebSocket* ws;
        QHash<QString, Channel> channels;
        // The serializer the client asked for: 2.0.0 frames are arrays [join_ref, ref, topic, event, payload],
        // 1.0.0 frames are objects.
        bool arrays = false;
    };
    struct Caller {
        bool keyOk = false;
        bool anon = true;
        bool expired = false;
        bool invalid = false;
        QString uid;
    };

    void route(Exchange& ex);
    Caller caller(const Exchange& ex) const;
    void handleAuth(Exchange& ex, const QString& sub);
    void handleRest(Exchange& ex, const QString& sub, const Caller& who);
    void handleStorage(Exchange& ex, const QString& sub, const Caller& who);
    void handleTus(Exchange& ex, const QString& sub, const Caller& who);
    void onSocket(std::unique_ptr<QWebSocket> ws);
    void onSocketText(QWebSocket* ws, const QString& text);
    // A client's frame in the socket's serializer as {join_ref, ref, topic, event, payload}; none when unreadable.
    static std::optional<QJsonObject> readFrame(const Socket& sock, const QString& text);
    void sendWs(QWebSocket* ws, const QString& topic, const QString& event, const QJsonObject& payload,
                const QJsonValue& ref, const QJsonValue& joinRef = {});
    void broadcast(const QString& table, const QString& type, const QJsonObject& record, const QJsonObject& old);

    QJsonObject sessionFor(const QString& uid);
    void addProfile(const QString& uid);
    QJsonObject userJson(const User& u) const;
    const User* userById(const QString& uid) const;
    bool visible(const QString& table, const QJsonObject& row, const QString& uid) const;
    QJsonObject withDefaults(const QString& table, QJsonObject row, const QString& uid) const;
    void emitChange(const QString& table, const QString& type, const QJsonObject& record, const QJsonObject& old,
                    bool fromClient);
    QJsonArray searchRecordings(const QString& q, const QString& uid) const;
    // The recording whose segments a read asks for in reading order and nothing else; none for any other read.
    static std::optional<QString> segmentsReadOf(const QString& table, const rest::Query& query);
    bool recordingVisible(const QString& id, const QString& uid) const;
    // A recording's segments by idx, from the index (built when missing).
    QList<QJsonObject> segmentsOf(const QString& recordingId);

    QString anonKey_;
    std::unique_ptr<HttpFront> own_;
    HttpFront* front_ = nullptr;
    QHash<QString, User> users_;  // by lower-case e-mail
    QHash<QString, Code> codes_;  // by lower-case e-mail
    QHash<QString, Access> access_;
    QHash<QString, Refresh> refresh_;
    QHash<QString, QList<QJsonObject>> tables_;
    // Each recording's segments in reading order, so that a page costs its own rows and not the whole table's;
    // built by the first read after the table changes.
    std::optional<QHash<QString, QList<QJsonObject>>> segmentsByRecording_;
    qint64 rowsExamined_ = 0;
    QHash<QString, QPair<QByteArray, QString>> objects_;  // bucket/path -> data, content type
    QHash<QString, QPair<QString, qint64>> signed_;       // token -> bucket/path, expiry
    QHash<QString, Upload> uploads_;
    QList<Socket> sockets_;
    QList<Fault> faults_;
    QHash<QString, int> delays_;
    QList<LoggedRequest> log_;
    QStringList tokenSwitches_;
    qint64 tokenLifetime_ = 3600;
    int refreshCount_ = 0;
    bool heartbeatReplies_ = true;
    bool truncateChanges_ = false;
    quint64 serial_ = 0;
};

}  // namespace fakes
