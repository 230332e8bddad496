#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

namespace backend {

class Client;

// Object storage: uploads (overwriting by default) and signed download addresses.
class StorageClient {
public:
    explicit StorageClient(Client* client) : client_(client) {}

    // Uploads data as bucket/path; throws HttpError/NetworkError on failure.
    QCoro::Task<> upload(QString bucket, QString path, QByteArray data, QString contentType, bool upsert = true,
                         int cacheSeconds = 3600);
    // A signed address for reading bucket/path, valid for expiresIn seconds. Throws on failure.
    QCoro::Task<QUrl> createSignedUrl(QString bucket, QString path, int expiresIn = 3600);
    // The resumable-upload endpoint of the tus protocol.
    [[nodiscard]] QString resumableEndpoint() const;

private:
    Client* client_;
};

// An object key as a URL path: each segment percent-encoded, slashes kept.
QString encodeObjectPath(const QString& path);

}  // namespace backend
