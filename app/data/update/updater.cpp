#include "app/data/update/updater.h"

#include "app/data/delivery/recorder.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/error.h"
#include "kit/overlay.h"
#include "kit/snack.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace app {

const QStringList Updater::kInstallerArgs{QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                          QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
bool Updater::_checked = false;
std::function<bool()> Updater::recordingActive = [] { return Recorder::running() > 0; };
std::function<void()> Updater::exitProcess = [] { QCoreApplication::exit(0); };

namespace {

constexpr int kFeedTimeoutMs = 10 * 1000;
constexpr int kDownloadTimeoutMs = 300 * 1000;
constexpr int kDownloadMessageMs = 120 * 1000;
constexpr std::chrono::milliseconds kRecordingPoll{500};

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
QCoro::Task<QByteArray> fetch(QUrl url, int deadlineMs) {
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&late, r = reply.get()] {
        late = true;
        r->abort();
    });
    deadline.start(deadlineMs);
    co_await reply.get();
    if (late) throw core::Error(QStringLiteral("сайт не ответил вовремя"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        throw core::Error(QStringLiteral("сайт ответил ") + QString::number(status.toInt()));
    if (reply->error() != QNetworkReply::NoError) throw core::Error(reply->errorString());
    co_return reply->readAll();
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

void Updater::forgetCheck() { _checked = false; }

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

QCoro::Task<> Updater::check(QWidget* context) {
    if (_checked) co_return;
    _checked = true;
    QPointer<QWidget> ctx(context);

    QJsonObject feed;
    try {
        const QByteArray body = co_await fetch(QUrl(siteBase() + QStringLiteral("/download/latest.json")),
                                               kFeedTimeoutMs);
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (!doc.isObject()) co_return;
        feed = doc.object();
    } catch (...) {
        co_return;  // a missing or broken feed says nothing
    }

    const QString version = feed.value(QStringLiteral("version")).toString();
    const QString url = feed.value(QStringLiteral("url")).toString();
    const QString digest = feed.value(QStringLiteral("sha256")).toString();
    const QString notes = feed.value(QStringLiteral("notes")).toString();
    if (cmp(version) <= 0 || !url.startsWith(siteBase() + QLatin1Char('/')) || digest.isEmpty() || !ctx) co_return;

    kit::ConfirmArgs ask;
    ask.title = QStringLiteral("Вышла новая версия ") + version;
    ask.text = notes.trimmed().isEmpty()
                   ? QStringLiteral("Обновление займёт около минуты, программа перезапустится сама.")
                   : notes;
    ask.confirmText = QStringLiteral("Обновить");
    ask.cancelText = QStringLiteral("Позже");
    const bool yes = co_await kit::confirm(ctx, ask);
    if (!yes || !ctx) co_return;
    co_await install(ctx, url, digest);
}

QCoro::Task<> Updater::install(QWidget* context, QString url, QString sha256) {
    QPointer<QWidget> ctx(context);
    kit::SnackArgs progress;
    progress.text = QStringLiteral("Скачиваю обновление…");
    progress.durationMs = kDownloadMessageMs;
    QPointer<kit::SnackBar> bar = ctx ? kit::showSnack(ctx, progress) : nullptr;

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kelvora-update-XXXXXX"));
    try {
        const QByteArray body = co_await fetch(QUrl(url), kDownloadTimeoutMs);
        const QString digest = sha256.toLower();
        if (sha256Hex(body) != digest) throw core::Error(QStringLiteral("файл повреждён при скачивании"));
        // Ending the program now would cut a recording's file short: the installer waits for it to stop.
        while (recordingActive && recordingActive()) co_await core::delay(kRecordingPoll);
        const QString path = writeInstaller(dir, body, digest);
        if (!QProcess::startDetached(path, kInstallerArgs, dir.path()))
            throw core::Error(QStringLiteral("не удалось запустить установщик"));
        // The running installer needs its file; the folder stays.
        dir.setAutoRemove(false);
    } catch (...) {
        if (bar) bar->dismiss();
        const QString why = core::errorText(std::current_exception());
        if (ctx)
            kit::showSnack(ctx, QStringLiteral("Не удалось обновить: ") + why +
                                    QStringLiteral(". Скачайте новую версию на ") + core::config().siteDomain());
        co_return;
    }
    if (exitProcess) exitProcess();
}

}  // namespace app
