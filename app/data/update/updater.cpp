#include "app/data/update/updater.h"

#include "app/data/delivery/outbox.h"
#include "app/data/delivery/rec_session.h"
#include "app/data/delivery/recorder.h"
#include "app/data/log.h"
#include "backend/transport.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

namespace app {

const QStringList Updater::kInstallerArgs{QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                          QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
bool Updater::checked_ = false;
// The recorder's end is not enough: the stopped recording still has to become a row whose upload has begun (or a
// queued entry), which the session, or the phone layout's record page, does after the host has closed the file.
std::function<bool()> Updater::recordingActive = [] {
    return Recorder::running() > 0 || RecSession::i().busy() || Outbox::recordingInHand();
};
std::function<void()> Updater::exitProcess = [] { QCoreApplication::exit(0); };

namespace {

constexpr std::chrono::seconds kFeedTimeout{10};
constexpr std::chrono::seconds kDownloadTimeout{300};
constexpr std::chrono::milliseconds kRecordingPoll{500};
// The installer is held in memory to be checked against its digest: well above its size, far below the memory.
constexpr qint64 kInstallerMaxBytes = 256 * 1024 * 1024;

#ifdef Q_OS_WIN
const QString kInstallerName = QStringLiteral("Kelvora-Update.exe");
#else
const QString kInstallerName = QStringLiteral("Kelvora-Update");
#endif

QString siteBase() {
    QString base = core::config().siteUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

// GET with a deadline for the whole exchange; the body of a 200 reply, else core::Error with the reason.
QCoro::Task<QByteArray> fetch(QUrl url, std::chrono::milliseconds deadline, qint64 maxBytes) {
    QNetworkAccessManager nam;
    const backend::Reply reply = co_await backend::send(&nam, "GET", QNetworkRequest(url), {}, deadline, maxBytes);
    if (reply.timedOut) throw core::Error(QStringLiteral("сайт не ответил вовремя"));
    if (!reply.answered()) throw core::Error(reply.errorString);
    if (reply.status != 200) throw core::Error(QStringLiteral("сайт ответил ") + QString::number(reply.status));
    co_return reply.body;
}

QString sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The installer in a folder of its own that only this user can enter, written whole and flushed, then read back
// and checked once more as it lies on disk, so what is started is what was verified.
QString writeInstaller(QTemporaryDir& dir, const QByteArray& body, const QString& digest) {
    if (!dir.isValid()) throw core::Error(QStringLiteral("не удалось создать папку для установщика"));
    const QString path = dir.filePath(kInstallerName);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
        throw core::Error(QStringLiteral("не удалось записать установщик: ") + out.errorString());
    QFile back(path);
    if (!back.open(QIODevice::ReadOnly) || sha256Hex(back.readAll()) != digest)
        throw core::Error(QStringLiteral("файл повреждён при скачивании"));
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw core::Error(QStringLiteral("не удалось подготовить установщик к запуску"));
    return path;
}

}  // namespace

void Updater::forgetCheck() { checked_ = false; }

int Updater::cmp(const QString& version) {
    const auto given = version.split(QLatin1Char('.'));
    const auto own = core::config().appVersion.split(QLatin1Char('.'));
    const auto part = [](const QStringList& parts, int i) {
        return i < parts.size() ? parts.at(i).toInt() : 0;  // toInt gives 0 for a part that is not a number
    };
    for (int i = 0; i < 3; ++i) {
        const int d = part(given, i) - part(own, i);
        if (d != 0) return d;
    }
    return 0;
}

QCoro::Task<std::optional<UpdateOffer>> Updater::check() {
    if (checked_) co_return std::nullopt;
    checked_ = true;

    QJsonObject feed;
    try {
        const QByteArray body = co_await fetch(QUrl(siteBase() + QStringLiteral("/download/latest.json")), kFeedTimeout,
                                               backend::limits::kSmall);
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (!doc.isObject()) co_return std::nullopt;
        feed = doc.object();
    } catch (...) {
        // A missing or broken feed says nothing to the user.
        qCDebug(lcUpdate) << "update feed not read:" << core::errorText(std::current_exception());
        co_return std::nullopt;
    }

    UpdateOffer offer;
    offer.version = feed.value(QStringLiteral("version")).toString();
    offer.url = feed.value(QStringLiteral("url")).toString();
    offer.sha256 = feed.value(QStringLiteral("sha256")).toString();
    offer.notes = feed.value(QStringLiteral("notes")).toString();
    if (cmp(offer.version) <= 0 || !offer.url.startsWith(siteBase() + QLatin1Char('/')) || offer.sha256.isEmpty())
        co_return std::nullopt;
    co_return offer;
}

QCoro::Task<> Updater::install(UpdateOffer offer) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kelvora-update-XXXXXX"));
    const QByteArray body = co_await fetch(QUrl(offer.url), kDownloadTimeout, kInstallerMaxBytes);
    const QString digest = offer.sha256.toLower();
    if (sha256Hex(body) != digest) throw core::Error(QStringLiteral("файл повреждён при скачивании"));
    // Ending the program now would cut a recording's file short: the installer waits for it to stop.
    while (recordingActive && recordingActive()) co_await core::delay(kRecordingPoll);
    const QString path = writeInstaller(dir, body, digest);
    if (!QProcess::startDetached(path, kInstallerArgs, dir.path()))
        throw core::Error(QStringLiteral("не удалось запустить установщик"));
    // The running installer needs its file; the folder stays.
    dir.setAutoRemove(false);
    if (exitProcess) exitProcess();
}

}  // namespace app
