#pragma once
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace backend {

// A signed-in session as the authentication service hands it out. Holds secrets: never log it.
struct Session {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;  // seconds since the epoch
    QJsonObject user;

    [[nodiscard]] QString userId() const { return user.value(QStringLiteral("id")).toString(); }
    [[nodiscard]] QString email() const { return user.value(QStringLiteral("email")).toString(); }
    // Whether the access token runs out within margin seconds of nowSecs.
    [[nodiscard]] bool expiresWithin(qint64 nowSecs, qint64 margin = 0) const { return expiresAt - margin <= nowSecs; }

    [[nodiscard]] QJsonObject toJson() const;
    // The service's session object; none when the tokens are missing. nowSecs fills expires_at from expires_in
    // when the service left it out.
    static std::optional<Session> fromJson(const QJsonObject& o, qint64 nowSecs);
};

// Where the session survives between runs: the system's secret store, or, where no secret service runs, a file
// that only the user may read. Reads and writes are local; none of them touches the network.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    virtual QCoro::Task<> save(QByteArray data) = 0;
    virtual QCoro::Task<> clear() = 0;
};

// A file of mode 0600 written whole and atomically.
class FileSessionStore : public SessionStore {
public:
    explicit FileSessionStore(QString path) : path_(std::move(path)) {}
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<> save(QByteArray data) override;
    QCoro::Task<> clear() override;
    [[nodiscard]] const QString& path() const { return path_; }

private:
    QString path_;
};

// The system's secret store, one entry per service and key. A call that fails or does not answer in time gives
// none or false.
class Keychain {
public:
    virtual ~Keychain() = default;
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString key) = 0;
    virtual QCoro::Task<bool> write(QString service, QString key, QByteArray data) = 0;
    virtual QCoro::Task<bool> remove(QString service, QString key) = 0;
};

// The system keychain under key, with the file store as its fallback: used when no secret service answers,
// and whenever the keychain fails or does not answer in time. A session that the fallback file holds is newer
// than the keychain's (the file is only written when the keychain failed), and moves into the keychain at the
// first load that finds the keychain answering; the file then goes.
class KeychainSessionStore : public SessionStore {
public:
    // keychain: the system's by default, when one is present (keychainPresent); tests hand in their own.
    KeychainSessionStore(QString service, QString key, QString fallbackPath, std::shared_ptr<Keychain> keychain = nullptr);
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<> save(QByteArray data) override;
    QCoro::Task<> clear() override;
    // Whether a secret service is present on this machine (on Linux: on the session bus). Checked once.
    static bool keychainPresent();

private:
    QString service_;
    QString key_;
    FileSessionStore file_;
    std::shared_ptr<Keychain> keychain_;
};

// Only in memory; for tests that need no persistence.
class MemorySessionStore : public SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override {
        auto copy = data_;  // co_return moves from a member it is handed
        co_return copy;
    }
    QCoro::Task<> save(QByteArray data) override {
        data_ = std::move(data);
        co_return;
    }
    QCoro::Task<> clear() override {
        data_.reset();
        co_return;
    }

private:
    std::optional<QByteArray> data_;
};

}  // namespace backend
