/*
 * Builds storage endpoints from the client's storage root, with the bucket and object key
 * percent-encoded segment by segment, and sends them through the shared client. Any non-2xx reply
 * becomes an HttpError whose message is taken from the reply body when the body has one.
 */
#include "backend/storage.h"

#include "backend/client.h"
#include "backend/errors.h"

#include <QJsonObject>
#include <QStringList>

namespace backend {

// Empty segments are skipped, so leading, trailing and doubled slashes vanish: "/a b//c.png"
// becomes "a%20b/c.png".
QString encodeObjectPath(const QString& path) {
    QStringList parts;
    for (const auto& seg : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(seg));
    return parts.join(QLatin1Char('/'));
}

namespace {

HttpError storageError(const Reply& r) {
    const auto obj = r.json().toObject();
    // The message falls back from "message" to "error" to "HTTP <status>"; the code passed along
    // is always the "error" field.
    QString message = obj.value(QStringLiteral("message")).toString();
    if (message.isEmpty()) message = obj.value(QStringLiteral("error")).toString();
    if (message.isEmpty()) message = QStringLiteral("HTTP %1").arg(r.status);
    return HttpError(message, r.status, obj.value(QStringLiteral("error")).toString(), obj);
}

}  // namespace

QCoro::Task<> StorageClient::upload(QString bucket, QString path, QByteArray data, QString contentType, bool upsert,
                                    int cacheSeconds) {
    const QUrl url(client_->storageRoot() + QStringLiteral("/object/") + encodeObjectPath(bucket) + QLatin1Char('/') +
                       encodeObjectPath(path),
                   QUrl::StrictMode);
    QList<QPair<QByteArray, QByteArray>> headers{
        {"Content-Type", contentType.toUtf8()},
        {"x-upsert", upsert ? "true" : "false"},
        {"cache-control", "max-age=" + QByteArray::number(cacheSeconds)},
    };
    // The kSmall cap bounds the server's answer, not the uploaded data.
    const Reply r =
        co_await client_->requestRaw("POST", url, data, headers, client_->options().uploadDeadline, limits::kSmall);
    if (!r.success()) throw storageError(r);
}

QCoro::Task<QUrl> StorageClient::createSignedUrl(QString bucket, QString path, int expiresIn) {
    const QUrl url(client_->storageRoot() + QStringLiteral("/object/sign/") + encodeObjectPath(bucket) +
                       QLatin1Char('/') + encodeObjectPath(path),
                   QUrl::StrictMode);
    QJsonObject body;
    body.insert(QStringLiteral("expiresIn"), expiresIn);
    const Reply r = co_await client_->request("POST", url, body, {}, Client::AuthKind::User, limits::kSmall);
    if (!r.success()) throw storageError(r);
    const QString signedPath = r.json().toObject().value(QStringLiteral("signedURL")).toString();
    // A 2xx reply without signedURL still throws, carrying that status.
    if (signedPath.isEmpty()) throw HttpError(QStringLiteral("Сервер не вернул адрес"), r.status);
    // The signed path is relative and is appended to the storage root; tolerant parsing takes it
    // as the server wrote it.
    co_return QUrl(client_->storageRoot() + signedPath, QUrl::TolerantMode);
}

QString StorageClient::resumableEndpoint() const { return client_->storageRoot() + QStringLiteral("/upload/resumable"); }

}  // namespace backend
