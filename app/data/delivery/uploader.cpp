#include "app/data/delivery/uploader.h"

#include "app/data/log.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/local_files.h"
#include "backend/errors.h"
#include "backend/upload_channel.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"
#include "core/preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <memory>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace app {
namespace {

using namespace std::chrono_literals;
using Headers = QList<QPair<QByteArray, QByteArray>>;

constexpr int kAttempts = 5;
constexpr auto kHeadDeadline = 30s;
constexpr auto kCreateDeadline = 30s;
// No byte moved for this long ends a chunk; a total limit would keep a slow uplink from ever sending 6 MiB.
constexpr auto kChunkInactivity = 180s;

const QString kNoNetwork = QStringLiteral("Нет связи — загрузка продолжится, когда появится интернет");
const QString kTooLarge = QStringLiteral("Файл слишком большой (больше 1 ГБ)");

QSet<QString>& running() {
    static QSet<QString> ids;
    return ids;
}

QString addressKey(const QString& id) { return QStringLiteral("tus_") + id; }

// A failure raised by the upload itself; its text form carries the "Exception: " prefix the user sees.
class UploadFailure : public core::Error {
public:
    explicit UploadFailure(const QString& message, int status = 0)
        : core::Error(QStringLiteral("Exception: ") + message), status_(status) {}
    [[nodiscard]] int status() const { return status_; }

private:
    int status_;
};

// The signed-in user changed while the upload waited: the rest belongs to another account.
struct AccountChanged {};

QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1) return QStringLiteral(".m4a");
    return name.mid(dot).toLower();
}

QString mimeFor(const QString& ext) {
    static const QHash<QString, QString> types{
        {QStringLiteral(".mp3"), QStringLiteral("audio/mpeg")},  {QStringLiteral(".wav"), QStringLiteral("audio/wav")},
        {QStringLiteral(".ogg"), QStringLiteral("audio/ogg")},   {QStringLiteral(".oga"), QStringLiteral("audio/ogg")},
        {QStringLiteral(".opus"), QStringLiteral("audio/ogg")},  {QStringLiteral(".aac"), QStringLiteral("audio/aac")},
        {QStringLiteral(".flac"), QStringLiteral("audio/flac")}, {QStringLiteral(".mp4"), QStringLiteral("audio/mp4")},
        {QStringLiteral(".m4a"), QStringLiteral("audio/mp4")},   {QStringLiteral(".webm"), QStringLiteral("audio/webm")},
    };
    return types.value(ext, QStringLiteral("application/octet-stream"));
}

Headers tusHeaders() { return {{"tus-resumable", "1.0.0"}}; }

std::optional<qint64> offsetOf(const backend::Reply& r) {
    if (!r.headers.contains("upload-offset")) return std::nullopt;
    bool ok = false;
    const qint64 v = r.header("upload-offset").trimmed().toLongLong(&ok);
    if (!ok || v < 0) return std::nullopt;
    return v;
}

QString bodyText(const backend::Reply& r) { return QString::fromUtf8(r.body); }

QByteArray metaPair(const char* key, const QString& value) {
    return QByteArray(key) + ' ' + value.toUtf8().toBase64();
}

void publish(const QString& id, const UploadState& s) {
    auto next = Uploader::state().value();
    next.insert(id, s);
    Uploader::state().set(std::move(next));
}

void forget(const QString& id) {
    auto next = Uploader::state().value();
    if (next.remove(id) > 0) Uploader::state().set(std::move(next));
}

QCoro::Task<backend::Reply> head(QUrl address) {
    co_return co_await Repo::sb().requestRaw("HEAD", address, {}, tusHeaders(), kHeadDeadline, backend::limits::kSmall);
}

// One chunk as the body of a PATCH, on the attempt's own connection. The deadline is on inactivity, not on the
// whole transfer.
QCoro::Task<backend::Reply> patch(backend::UploadChannel& channel, QUrl address, qint64 offset, QByteArray bytes) {
    auto& sb = Repo::sb();
    const QString token = sb.accessToken();
    const Headers headers{{"apikey", sb.anonKey().toUtf8()},
                          {"authorization", "Bearer " + (token.isEmpty() ? sb.anonKey() : token).toUtf8()},
                          {"tus-resumable", "1.0.0"},
                          {"upload-offset", QByteArray::number(offset)},
                          {"content-type", "application/offset+octet-stream"}};
    co_return co_await channel.send("PATCH", std::move(address), headers, std::move(bytes));
}

// One chunk read from the file, or why it could not be.
struct Chunk {
    QByteArray bytes;
    std::optional<QString> error;
};

// Reads on a worker, so that the chunk before it keeps moving meanwhile. The worker shares the open file: the same
// file from the first chunk to the last, kept alive by the worker even when the attempt ends under it.
QFuture<Chunk> readChunk(std::shared_ptr<QFile> file, qint64 offset, qint64 n) {
    return QtConcurrent::run([file = std::move(file), offset, n] {
        Chunk chunk;
        if (file->seek(offset)) chunk.bytes = file->read(n);
        if (chunk.bytes.size() != n) {
            chunk.error = file->errorString();
            chunk.bytes.clear();
        }
        return chunk;
    });
}

// One attempt: resume or create, send what the service lacks, then mark the row queued.
QCoro::Task<> uploadOnce(QString id, QString path, QString owner) {
    // Without a signed-in user there is no place for the object; never let it go under an empty prefix.
    const QString uid = Repo::uid();
    if (!owner.isEmpty() && uid != owner) throw AccountChanged{};

    const auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw UploadFailure(QStringLiteral("файл не читается: ") + file->errorString());
    const qint64 size = file->size();
    const QString objectName = uid + QLatin1Char('/') + id + extensionOf(path);
    auto& prefs = core::Preferences::instance();
    const QString endpoint = Repo::sb().storage().resumableEndpoint();

    qint64 offset = 0;
    std::optional<QString> address = prefs.string(addressKey(id));
    if (address && !address->isEmpty()) {
        const backend::Reply r = co_await head(QUrl(*address));
        if (r.status == 200 || r.status == 204) {
            offset = offsetOf(r).value_or(0);
        } else {
            address.reset();
            prefs.remove(addressKey(id));
            offset = 0;
        }
    } else {
        address.reset();
    }

    if (!address) {
        const QString type = mimeFor(extensionOf(path));
        Headers h = tusHeaders();
        const QByteArray metadata = metaPair("bucketName", QStringLiteral("audio")) + ',' +
                                    metaPair("objectName", objectName) + ',' + metaPair("contentType", type) + ',' +
                                    metaPair("cacheControl", QStringLiteral("3600"));
        h.append(QPair<QByteArray, QByteArray>("upload-length", QByteArray::number(size)));
        h.append(QPair<QByteArray, QByteArray>("x-upsert", "true"));
        h.append(QPair<QByteArray, QByteArray>("upload-metadata", metadata));
        const backend::Reply r = co_await Repo::sb().requestRaw("POST", QUrl(endpoint), {}, h, kCreateDeadline, backend::limits::kSmall);
        if (r.status != 201)
            throw UploadFailure(QStringLiteral("создание загрузки: %1 %2").arg(r.status).arg(bodyText(r)), r.status);
        const QString location = QString::fromUtf8(r.header("location"));
        const QString segment = QUrl(location).path().section(QLatin1Char('/'), -1);
        if (segment.isEmpty()) throw UploadFailure(QStringLiteral("создание загрузки: ответ без адреса загрузки"));
        // Our own endpoint and the service's upload id: the token never goes to a host the reply names.
        address = endpoint + QLatin1Char('/') + segment;
        try {
            prefs.set(addressKey(id), *address);
        } catch (const core::Error& e) {
            // Without the stored address a restart begins anew; this run still completes.
            qCWarning(lcUpload) << "upload address not stored:" << e.message();
        }
        offset = 0;
    }

    const QUrl target(*address);
    backend::UploadChannel channel(kChunkInactivity);
    std::optional<qint64> conflictAt;
    // The read of the chunk after the one in flight, and where it starts. One read at a time uses the file.
    std::optional<QFuture<Chunk>> ahead;
    qint64 aheadAt = -1;
    while (offset < size) {
        publish(id, UploadState{double(offset) / double(size), std::nullopt});
        const qint64 n = std::min(size - offset, Uploader::kChunkBytes);
        if (!ahead || aheadAt != offset) {
            if (ahead) {
                QFuture<Chunk> stale = *ahead;
                co_await stale;
            }
            ahead = readChunk(file, offset, n);
        }
        QFuture<Chunk> reading = *ahead;
        ahead.reset();
        Chunk chunk = co_await reading;
        if (chunk.error) throw UploadFailure(QStringLiteral("файл не читается: ") + *chunk.error);
        if (offset + n < size) {
            aheadAt = offset + n;
            ahead = readChunk(file, aheadAt, std::min(size - aheadAt, Uploader::kChunkBytes));
        }
        const backend::Reply r = co_await patch(channel, target, offset, std::move(chunk.bytes));
        if (r.status == 409) {
            // The service holds another offset: take its word, but never loop on the same conflict.
            const backend::Reply h = co_await head(target);
            const auto theirs = (h.status == 200 || h.status == 204) ? offsetOf(h) : std::nullopt;
            if (!theirs || *theirs > size || (conflictAt && *conflictAt == offset && *theirs == offset))
                throw UploadFailure(QStringLiteral("кусок: %1 %2").arg(r.status).arg(bodyText(r)), r.status);
            conflictAt = offset;
            offset = *theirs;
            continue;
        }
        if (r.status != 204)
            throw UploadFailure(QStringLiteral("кусок: %1 %2").arg(r.status).arg(bodyText(r)), r.status);
        offset = offsetOf(r).value_or(offset + n);
    }
    if (ahead) {
        // The service said it had the rest already: let the read finish before the file closes.
        QFuture<Chunk> rest = *ahead;
        co_await rest;
    }
    file->close();

    publish(id, UploadState{1.0, std::nullopt});
    try {
        co_await Repo::uploadPhotos(id);
    } catch (...) {
        // The photos can be added from the result later; the audio must not wait for them.
        qCWarning(lcUpload) << "photos not uploaded:" << core::errorText(std::current_exception());
    }
    QJsonObject row;
    row.insert(QStringLiteral("audio_path"), objectName);
    row.insert(QStringLiteral("status"), QStringLiteral("queued"));
    co_await Repo::sb().from(QStringLiteral("recordings")).eq(QStringLiteral("id"), id).update(row);
    prefs.remove(addressKey(id));
}

QString human(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const backend::NetworkError&) {
        return kNoNetwork;
    } catch (const backend::HttpError& h) {
        if (h.status() == 413) return kTooLarge;
        return QStringLiteral("Не удалось загрузить: ") + h.message();
    } catch (const UploadFailure& f) {
        if (f.status() == 413) return kTooLarge;
        return QStringLiteral("Не удалось загрузить: ") + f.message();
    } catch (const core::Error& c) {
        return QStringLiteral("Не удалось загрузить: ") + c.message();
    } catch (const std::exception& x) {
        return QStringLiteral("Не удалось загрузить: ") + QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("Не удалось загрузить: неизвестная ошибка");
    }
}

}  // namespace

core::Observable<UploadStates>& Uploader::state() {
    static core::Observable<UploadStates> value;
    return value;
}

bool Uploader::isRunning(const QString& recordingId) { return running().contains(recordingId); }

QCoro::Task<> Uploader::start(QString recordingId, QString path) {
    if (running().contains(recordingId)) co_return;
    running().insert(recordingId);
    // The path comes from a row or a stored entry, which anyone with the account or the preferences can edit.
    const QStringList own = co_await LocalFiles::ownFolders();
    if (!LocalFiles::isOwnFile(path, own)) {
        qCWarning(lcUpload) << "not uploading a file that is not the application's own:" << path;
        running().remove(recordingId);
        co_return;
    }
    // The account the upload was started for; a sign-in as someone else ends the run.
    const QString owner = Repo::signedInUid();
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        std::exception_ptr failure;
        try {
            co_await uploadOnce(recordingId, path, owner);
        } catch (const AccountChanged&) {
            qCDebug(lcUpload) << "upload ended: another account signed in";
            forget(recordingId);
            running().remove(recordingId);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            forget(recordingId);
            running().remove(recordingId);
            co_return;
        }
        qCWarning(lcUpload) << "upload attempt" << attempt << "failed:" << core::errorText(failure);
        if (attempt == kAttempts) {
            const double last = state().value().value(recordingId).progress;
            publish(recordingId, UploadState{last, human(failure)});
            break;
        }
        co_await core::delay(std::chrono::seconds(3 * attempt));
        try {
            if (Repo::hasClient() && Repo::sb().auth().currentSession()) co_await Repo::sb().auth().refreshSession();
        } catch (...) {
            // The next attempt runs with whatever session there is.
            qCDebug(lcUpload) << "session not refreshed before the next attempt:" << core::errorText(std::current_exception());
        }
    }
    running().remove(recordingId);
}

void Uploader::resumePending(const QList<Recording>& recordings) {
    for (const auto& r : recordings) {
        if (r.status != QLatin1String("uploading") || !r.localAudio || r.localAudio->isEmpty()) continue;
        if (!QFileInfo(*r.localAudio).isFile()) continue;
        core::launch(start(r.id, *r.localAudio));
    }
}

}  // namespace app
