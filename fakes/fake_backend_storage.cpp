// Storage of the fake backend: objects below each user's folder, signed addresses and the tus resumable upload.
#include "fakes/fake_backend.h"
#include "fakes/fake_backend_internal.h"

#include <QJsonDocument>
#include <QUrl>

namespace fakes {

using namespace detail;

namespace {

// Every storage error has this body shape, with statusCode as a string. The HTTP status sent with
// it often differs, such as HTTP 400 carrying "404" or "403", so the real cause is in statusCode.
QJsonObject storageError(const QString& status, const QString& error, const QString& message) {
    return QJsonObject{{QStringLiteral("statusCode"), status}, {QStringLiteral("error"), error}, {QStringLiteral("message"), message}};
}

}  // namespace

// ---- storage ----

std::optional<QByteArray> FakeBackend::object(const QString& bucket, const QString& path) const {
    // Objects are keyed "bucket/path", the same form handleStorage gets after it strips "object/".
    // Only the bytes are returned, not the stored content type.
    const auto it = objects_.find(bucket + QLatin1Char('/') + path);
    if (it == objects_.end()) return std::nullopt;
    return it->first;
}

void FakeBackend::putObject(const QString& bucket, const QString& path, const QByteArray& data, const QString& contentType) {
    // Overwrites any object already at this key, and always signals changed().
    objects_.insert(bucket + QLatin1Char('/') + path, {data, contentType});
    emit changed();
}

void FakeBackend::handleStorage(Exchange& ex, const QString& sub, const Caller& who) {
    // sub: "object/<bucket>/<path>", "object/sign/<bucket>/<path>"
    if (sub.startsWith(QLatin1String("object/sign/"))) {
        // Tested before the plain "object/" route, which would otherwise take "sign" for a bucket.
        // mid(12) drops the 12 characters of "object/sign/", so "object/sign/b/u1/x.bin" gives the
        // key "b/u1/x.bin".
        const QString key = sub.mid(12);
        if (ex.method == "GET") {
            // Reading through a signed address needs no session. The token must exist, must be
            // issued for this exact key, and its expiry must not be before now, so it still works
            // at the expiry second itself.
            const auto it = signed_.find(ex.query.queryItemValue(QStringLiteral("token")));
            if (it == signed_.end() || it->first != key || it->second < nowSecs())
                return ex.json(400, storageError(QStringLiteral("400"), QStringLiteral("InvalidSignature"), QStringLiteral("invalid signature")));
            // A token can outlive its object, for example after a DELETE, so the object is looked
            // up again.
            const auto obj = objects_.find(key);
            if (obj == objects_.end())
                return ex.json(400, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Object not found")));
            return ex.reply(200, obj->first, {{"Content-Type", obj->second.toUtf8()}});
        }
        // Any method other than GET creates a signed address. That needs a live session and
        // ownership of an existing object, where the owner is the key's second segment:
        // "b/u1/x.bin" belongs to uid u1.
        if (who.uid.isEmpty() || who.expired)
            return ex.json(400, storageError(QStringLiteral("403"), QStringLiteral("Unauthorized"), QStringLiteral("new row violates row-level security policy")));
        if (!objects_.contains(key) || key.section(QLatin1Char('/'), 1, 1) != who.uid)
            return ex.json(400, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Object not found")));
        // expiresIn comes from a JSON body. A missing body, bad JSON or a non-integer value gives
        // 60 seconds. Tokens are never removed here; an expired one stays in signed_ and fails the
        // check above.
        const int expiresIn = QJsonDocument::fromJson(ex.body).object().value(QStringLiteral("expiresIn")).toInt(60);
        const QString t = token("st-");
        signed_.insert(t, {key, nowSecs() + expiresIn});
        QString encoded;
        // Each segment is percent-encoded on its own so the slashes stay separators: "b/u1/my
        // file.txt" becomes "/b/u1/my%20file.txt".
        for (const auto& seg : key.split(QLatin1Char('/'))) encoded += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(seg));
        return ex.json(200, QJsonObject{{QStringLiteral("signedURL"), QStringLiteral("/object/sign") + encoded + QStringLiteral("?token=") + t}});
    }
    if (!sub.startsWith(QLatin1String("object/")))
        return ex.json(404, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Not found")));
    const QString key = sub.mid(7);
    // Each user writes and reads below a folder named by their id.
    const bool own = !who.uid.isEmpty() && !who.expired && key.section(QLatin1Char('/'), 1, 1) == who.uid;
    if (ex.method == "POST" || ex.method == "PUT") {
        if (!own)
            return ex.json(400, storageError(QStringLiteral("403"), QStringLiteral("Unauthorized"), QStringLiteral("new row violates row-level security policy")));
        // PUT always overwrites. POST overwrites only with the header x-upsert: true; otherwise an
        // existing key gets "409" in the body.
        const bool upsert = ex.header("x-upsert") == "true" || ex.method == "PUT";
        if (objects_.contains(key) && !upsert)
            return ex.json(400, storageError(QStringLiteral("409"), QStringLiteral("Duplicate"), QStringLiteral("The resource already exists")));
        // The Content-Type header is stored as sent, or empty if absent, and is served back on
        // GET.
        objects_.insert(key, {ex.body, QString::fromUtf8(ex.header("content-type"))});
        emit changed();
        return ex.json(200, QJsonObject{{QStringLiteral("Key"), key}, {QStringLiteral("Id"), uuid()}});
    }
    if (ex.method == "GET") {
        const auto obj = objects_.find(key);
        // Another user's object is answered exactly like a missing one, so a caller cannot tell
        // the two apart.
        if (!own || obj == objects_.end())
            return ex.json(400, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Object not found")));
        return ex.reply(200, obj->first, {{"Content-Type", obj->second.toUtf8()}});
    }
    if (ex.method == "DELETE") {
        // Ownership is checked first, so remove() never runs on someone else's key. A remove()
        // count of 0 means nothing was there.
        if (!own || !objects_.remove(key))
            return ex.json(400, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Object not found")));
        emit changed();
        return ex.json(200, QJsonObject{{QStringLiteral("message"), QStringLiteral("Successfully deleted")}});
    }
    ex.json(405, storageError(QStringLiteral("405"), QStringLiteral("method"), QStringLiteral("method not allowed")));
}

// ---- tus ----

std::optional<QByteArray> FakeBackend::tusData(const QString& uploadId) const {
    const auto it = uploads_.find(uploadId);
    if (it == uploads_.end()) return std::nullopt;
    return it->data;
}

QStringList FakeBackend::tusUploads() const { return uploads_.keys(); }

void FakeBackend::handleTus(Exchange& ex, const QString& sub, const Caller& who) {
    const QList<QPair<QByteArray, QByteArray>> tusHeaders{{"Tus-Resumable", "1.0.0"}};
    // OPTIONS is answered before the version and session checks, so a client can discover the
    // protocol without either.
    if (ex.method == "OPTIONS")
        return ex.reply(204, {}, {{"Tus-Resumable", "1.0.0"}, {"Tus-Version", "1.0.0"}, {"Tus-Extension", "creation"}});
    // Every other request must declare tus 1.0.0 exactly. Anything else, including a missing
    // header, gets 412.
    if (ex.header("tus-resumable") != "1.0.0") return ex.reply(412, "Unsupported tus version", {{"Tus-Version", "1.0.0"}});
    if (who.uid.isEmpty() || who.expired)
        return ex.json(401, storageError(QStringLiteral("401"), QStringLiteral("Unauthorized"), QStringLiteral("invalid or expired token")), tusHeaders);
    const QString id = sub.startsWith(QLatin1Char('/')) ? sub.mid(1) : sub;
    if (ex.method == "POST" && id.isEmpty()) {
        bool ok = false;
        // Upload-Length must parse as a non-negative integer. Zero is accepted, and such an upload
        // completes on its first PATCH, even an empty one.
        const qint64 length = ex.header("upload-length").toLongLong(&ok);
        if (!ok || length < 0) return ex.reply(400, "Upload-Length required", tusHeaders);
        Upload up;
        // Upload-Metadata is comma-separated "key base64value" pairs. A key without a value yields
        // an empty string, unknown keys are ignored, and a repeated key keeps its last value.
        for (const QByteArray& pair : ex.header("upload-metadata").split(',')) {
            const auto kv = pair.trimmed().split(' ');
            const QString value = kv.size() > 1 ? QString::fromUtf8(QByteArray::fromBase64(kv[1])) : QString();
            if (kv[0] == "bucketName") up.bucket = value;
            else if (kv[0] == "objectName") up.object = value;
            else if (kv[0] == "contentType") up.contentType = value;
        }
        if (up.bucket.isEmpty() || up.object.isEmpty()) return ex.reply(400, "bucketName and objectName required", tusHeaders);
        // objectName has no bucket prefix, so here the owner is its first segment. This matches
        // the second segment that handleStorage checks on "bucket/path".
        if (up.object.section(QLatin1Char('/'), 0, 0) != who.uid)
            return ex.json(403, storageError(QStringLiteral("403"), QStringLiteral("Unauthorized"), QStringLiteral("new row violates row-level security policy")), tusHeaders);
        up.upsert = ex.header("x-upsert") == "true";
        // The duplicate check runs at creation only. The final PATCH inserts at the key whatever
        // is stored there by then.
        if (objects_.contains(up.bucket + QLatin1Char('/') + up.object) && !up.upsert)
            return ex.json(409, storageError(QStringLiteral("409"), QStringLiteral("Duplicate"), QStringLiteral("The resource already exists")), tusHeaders);
        up.length = length;
        up.uid = who.uid;
        // The id is the unpadded base64url form of "bucket/object/uuid". It fits in a URL path and
        // differs for each upload of the same object.
        const QString uploadId = QString::fromLatin1(QByteArray(up.bucket.toUtf8() + '/' + up.object.toUtf8() + '/' + uuid().toUtf8())
                                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        uploads_.insert(uploadId, up);
        emit changed();
        return ex.reply(201, {}, {{"Tus-Resumable", "1.0.0"},
                                  {"Location", (ex.baseUrl + QStringLiteral("/storage/v1/upload/resumable/") + uploadId).toUtf8()},
                                  {"Upload-Offset", "0"}});
    }
    auto it = uploads_.find(id);
    if (it == uploads_.end() || it->uid != who.uid) return ex.reply(404, "Upload not found", tusHeaders);
    if (ex.method == "HEAD") {
        return ex.reply(200, {}, {{"Tus-Resumable", "1.0.0"},
                                  {"Upload-Offset", QByteArray::number(it->data.size())},
                                  {"Upload-Length", QByteArray::number(it->length)},
                                  {"Cache-Control", "no-store"}});
    }
    if (ex.method == "PATCH") {
        if (ex.header("content-type") != "application/offset+octet-stream") return ex.reply(415, "Wrong content type", tusHeaders);
        bool ok = false;
        const qint64 offset = ex.header("upload-offset").toLongLong(&ok);
        // A chunk must start exactly where the stored data ends. With 1000 bytes stored, a PATCH
        // at offset 500 or 1200 gets 409 and nothing changes.
        if (!ok || offset != it->data.size()) return ex.reply(409, "Upload-Offset mismatch", tusHeaders);
        // A chunk may not pass the declared length. With length 1500 and 1000 bytes stored, a
        // 600-byte body gets 413 and nothing is appended.
        if (offset + ex.body.size() > it->length) return ex.reply(413, "Upload exceeds its length", tusHeaders);
        it->data.append(ex.body);
        // The object appears only when the data reaches exactly the declared length. The upload
        // entry stays, so HEAD still reports the full offset.
        if (it->data.size() == it->length)
            objects_.insert(it->bucket + QLatin1Char('/') + it->object, {it->data, it->contentType});
        emit changed();
        return ex.reply(204, {}, {{"Tus-Resumable", "1.0.0"}, {"Upload-Offset", QByteArray::number(it->data.size())}});
    }
    if (ex.method == "DELETE") {
        // Drops the upload and its bytes; an object already completed from it stays in storage.
        uploads_.erase(it);
        return ex.reply(204, {}, tusHeaders);
    }
    ex.reply(405, {}, tusHeaders);
}

}  // namespace fakes
