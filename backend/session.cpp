#include "backend/session.h"

#include "backend/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif

namespace backend {

QJsonObject Session::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("access_token"), accessToken);
    o.insert(QStringLiteral("token_type"), tokenType);
    o.insert(QStringLiteral("expires_in"), expiresIn);
    o.insert(QStringLiteral("expires_at"), expiresAt);
    o.insert(QStringLiteral("refresh_token"), refreshToken);
    o.insert(QStringLiteral("user"), user);
    return o;
}

std::optional<Session> Session::fromJson(const QJsonObject& o, qint64 nowSecs) {
    Session s;
    s.accessToken = o.value(QStringLiteral("access_token")).toString();
    s.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty()) return std::nullopt;
    s.tokenType = o.value(QStringLiteral("token_type")).toString(QStringLiteral("bearer"));
    s.expiresIn = o.value(QStringLiteral("expires_in")).toInteger(3600);
    s.expiresAt = o.value(QStringLiteral("expires_at")).toInteger(0);
    if (s.expiresAt <= 0) s.expiresAt = nowSecs + s.expiresIn;
    s.user = o.value(QStringLiteral("user")).toObject();
    return s;
}

// ---- file ----

QCoro::Task<std::optional<QByteArray>> FileSessionStore::load() {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return f.readAll();
}

QCoro::Task<> FileSessionStore::save(QByteArray data) {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile f(path_);
    // The temporary file gets the final mode before any secret is written into it.
    if (!f.open(QIODevice::WriteOnly)) co_return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(data);
    if (f.commit()) QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    co_return;
}

QCoro::Task<> FileSessionStore::clear() {
    QFile::remove(path_);
    co_return;
}

// ---- keychain ----

namespace {

constexpr int kKeychainWaitMs = 3000;

// Runs a keychain job with a limit, so a secret service that hangs cannot stall start-up. False on a failure
// or when the limit passes first.
QCoro::Task<bool> runJob(QKeychain::Job* job) {
    job->setAutoDelete(false);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(kKeychainWaitMs));
    if (!guard) co_return false;
    if (!done) {
        qCWarning(lcBackend) << "keychain did not answer within" << kKeychainWaitMs << "ms";
        guard->setAutoDelete(true);  // it may still answer later and then cleans itself up
        co_return false;
    }
    const bool ok = guard->error() == QKeychain::NoError;
    // No entry is what a first run finds, not a failure.
    if (!ok && guard->error() != QKeychain::EntryNotFound)
        qCWarning(lcBackend) << "keychain failed:" << guard->errorString();
    guard->deleteLater();
    co_return ok;
}

// The system's own keychain through QtKeychain.
class SystemKeychain : public Keychain {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString key) override {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        QPointer<QKeychain::ReadPasswordJob> guard(job);
        if (!co_await runJob(job) || !guard) co_return std::nullopt;
        const QByteArray data = guard->binaryData();
        if (data.isEmpty()) co_return std::nullopt;
        co_return data;
    }
    QCoro::Task<bool> write(QString service, QString key, QByteArray data) override {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setBinaryData(data);
        co_return co_await runJob(job);
    }
    QCoro::Task<bool> remove(QString service, QString key) override {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        co_return co_await runJob(job);
    }
};

}  // namespace

KeychainSessionStore::KeychainSessionStore(QString service, QString key, QString fallbackPath,
                                           std::shared_ptr<Keychain> keychain)
    : service_(std::move(service)), key_(std::move(key)), file_(std::move(fallbackPath)), keychain_(std::move(keychain)) {
    if (!keychain_ && keychainPresent()) keychain_ = std::make_shared<SystemKeychain>();
}

bool KeychainSessionStore::keychainPresent() {
    static const bool present = [] {
#ifdef Q_OS_LINUX
        // Without a session bus there is no secret service; asking for one would try to start a bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return false;
        for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"})
            if (bus.interface()->isServiceRegistered(QString::fromLatin1(name)).value()) return true;
        return false;
#else
        return true;
#endif
    }();
    return present;
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load() {
    std::optional<QByteArray> inFile = co_await file_.load();
    if (inFile && inFile->isEmpty()) inFile.reset();
    if (!keychain_) co_return inFile;
    if (inFile) {
        // The secret should not lie on disk in the clear a moment longer than the keychain needs to take it.
        if (co_await keychain_->write(service_, key_, *inFile)) co_await file_.clear();
        co_return inFile;
    }
    co_return co_await keychain_->read(service_, key_);
}

QCoro::Task<> KeychainSessionStore::save(QByteArray data) {
    if (keychain_ && co_await keychain_->write(service_, key_, data)) {
        // The secret is in the keychain now: no copy stays on disk.
        co_await file_.clear();
        co_return;
    }
    co_await file_.save(data);
}

QCoro::Task<> KeychainSessionStore::clear() {
    if (keychain_) co_await keychain_->remove(service_, key_);
    co_await file_.clear();
}

}  // namespace backend
