#pragma once
#include "backend/auth.h"
#include "backend/query.h"
#include "backend/realtime.h"
#include "backend/storage.h"
#include "backend/transport.h"

#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <memory>

namespace backend {

struct ClientOptions {
    // Where the session is kept; by default the keychain with a 0600 file beside the preferences as fallback.
    std::unique_ptr<SessionStore> store;
    std::chrono::milliseconds requestDeadline{60000};
    std::chrono::milliseconds uploadDeadline{300000};
    int heartbeatMs = 25000;
    int joinTimeoutMs = 10000;
};

// The client of the hosted backend: one instance per process. Every request carries "apikey" with the anonymous
// key and "Authorization" with the session's access token, or with the anonymous key while nobody is signed in.
class Client : public QObject {
    Q_OBJECT
public:
    // Throws core::Error when the base address would carry tokens in the clear (plain HTTP off this machine).
    Client(QString baseUrl, QString anonKey, ClientOptions options = {});
    ~Client() override;

    [[nodiscard]] const QString& baseUrl() const { return base_; }
    [[nodiscard]] const QString& anonKey() const { return anonKey_; }
    // "sb-" + the first label of the host name + "-auth-token".
    static QString storageKeyFor(const QString& baseUrl);

    AuthClient& auth() { return *auth_; }
    RealtimeClient& realtime() { return *realtime_; }
    StorageClient& storage() { return *storage_; }
    QNetworkAccessManager* network() { return &nam_; }

    // A REST query on a table of the schema "public".
    [[nodiscard]] Query from(const QString& table) { return Query(this, table); }
    // Calls a remote procedure with its arguments; the reply as JSON.
    QCoro::Task<QJsonValue> rpc(QString function, QJsonObject args);

    // The access token of the current session, or none.
    [[nodiscard]] QString accessToken() const;

    enum class AuthKind { User, Anon };
    // One request with the common headers. body: an object or array is sent as JSON, a null value sends nothing.
    // Throws NetworkError when no answer came, or one longer than maxBytes (which is not read whole); any HTTP
    // status is returned.
    QCoro::Task<Reply> request(QByteArray verb, QUrl url, QJsonValue body, QList<QPair<QByteArray, QByteArray>> headers,
                               AuthKind auth = AuthKind::User, qint64 maxBytes = limits::kRows);
    QCoro::Task<Reply> requestRaw(QByteArray verb, QUrl url, QByteArray body, QList<QPair<QByteArray, QByteArray>> headers,
                                  std::chrono::milliseconds deadline, qint64 maxBytes);

    [[nodiscard]] QUrl authUrl(const QString& pathAndQuery) const;
    [[nodiscard]] QString restRoot() const { return base_ + QStringLiteral("/rest/v1"); }
    [[nodiscard]] QString storageRoot() const { return base_ + QStringLiteral("/storage/v1"); }
    [[nodiscard]] QString functionsRoot() const { return base_ + QStringLiteral("/functions/v1"); }
    [[nodiscard]] QUrl realtimeUrl() const;
    [[nodiscard]] const ClientOptions& options() const { return options_; }

private:
    QString base_;
    QString anonKey_;
    ClientOptions options_;
    QNetworkAccessManager nam_;
    std::unique_ptr<RealtimeClient> realtime_;
    std::unique_ptr<StorageClient> storage_;
    std::unique_ptr<AuthClient> auth_;
};

}  // namespace backend
