#include "backend/transport.h"

#include "backend/errors.h"
#include "backend/upload_channel.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace backend {

namespace {

// Bodies from this size on are decoded on a worker thread: below it decoding takes well under a millisecond.
constexpr qsizetype kDecodeAsideFrom = 256 * 1024;
// What may wait inside the network stack for the UI thread to take it.
constexpr qint64 kReadBuffer = 1024 * 1024;

QJsonValue parse(const QByteArray& body) {
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError) return QJsonValue(QJsonValue::Undefined);
    if (doc.isObject()) return doc.object();
    if (doc.isArray()) return doc.array();
    return QJsonValue(QJsonValue::Undefined);
}

bool looksLikeJson(const QByteArray& body) {
    for (const char c : body) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        return c == '{' || c == '[';
    }
    return false;
}

// What has come of the body so far; it outlives the exchange's frame should the awaiting task be dropped.
struct Incoming {
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
};

}  // namespace

QString tooLargeText() { return QStringLiteral("Ответ сервера слишком большой"); }

QJsonValue Reply::json() const { return decoded ? *decoded : parse(body); }

QCoro::Task<QJsonValue> decodeJson(QByteArray body) {
    if (body.size() < kDecodeAsideFrom) co_return parse(body);
    // Kept in a local: awaiting the temporary would let it go before the result is read.
    QFuture<QJsonValue> decoding = QtConcurrent::run([body] { return parse(body); });
    co_return co_await decoding;
}

namespace {

// A request with a body on a connection of its own. The network access manager keeps its read buffer's cap only
// for requests without a body: with one, its thread reads a reply as fast as the server sends it, whatever the
// application has taken so far.
QCoro::Task<Reply> sendWithBody(QByteArray verb, QNetworkRequest request, QByteArray body,
                                std::chrono::milliseconds deadline, qint64 maxBytes) {
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray& name : request.rawHeaderList()) headers.append({name, request.rawHeader(name)});
    UploadChannel channel(deadline);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &channel, [&channel] {
        channel.abort(QStringLiteral("Сервер не ответил вовремя"), NetworkFault::TimedOut);
    });
    timer.start(deadline);
    Reply out;
    try {
        out = co_await channel.send(verb, request.url(), headers, body, maxBytes);
    } catch (const NetworkError& e) {
        out = Reply{};
        out.timedOut = e.timedOut();
        out.tooLarge = e.message() == tooLargeText();
        out.errorString = e.message();
        co_return out;
    }
    if (out.body.size() >= kDecodeAsideFrom && looksLikeJson(out.body)) out.decoded = co_await decodeJson(out.body);
    co_return out;
}

}  // namespace

QCoro::Task<Reply> send(QNetworkAccessManager* nam, QByteArray verb, QNetworkRequest request, QByteArray body,
                        std::chrono::milliseconds deadline, qint64 maxBytes) {
    if (!body.isEmpty()) co_return co_await sendWithBody(verb, std::move(request), std::move(body), deadline, maxBytes);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // No device at all: with one, even an empty one, the manager no longer keeps to the read buffer's cap.
    QNetworkReply* raw = nam->sendCustomRequest(request, verb);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });
    // The body is taken as it comes, so no more than this waits in the network stack, and the cap is checked on
    // what has come, not on what the server says it will send.
    raw->setReadBufferSize(kReadBuffer);

    auto in = std::make_shared<Incoming>();
    const auto refuse = [raw, in] {
        in->tooLarge = true;
        in->body = QByteArray();
        raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, in, maxBytes, refuse] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!in->tooLarge && length.isValid() && length.toLongLong() > maxBytes) refuse();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, in, maxBytes, refuse] {
        if (in->tooLarge) return;
        if (in->body.size() + raw->bytesAvailable() > maxBytes) return refuse();
        in->body += raw->readAll();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, in] {
        in->timedOut = true;
        raw->abort();
    });
    timer.start(deadline);
    if (!raw->isFinished()) co_await raw;
    timer.stop();

    Reply out;
    out.timedOut = in->timedOut;
    out.errorString = raw->errorString();
    if (!in->tooLarge && !out.timedOut && in->body.size() + raw->bytesAvailable() > maxBytes) refuse();
    if (in->tooLarge) {
        out.tooLarge = true;
        out.errorString = tooLargeText();
        co_return out;
    }
    if (!out.timedOut) {
        out.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = std::move(in->body);
        out.body += raw->readAll();
        for (const auto& [k, v] : raw->rawHeaderPairs()) out.headers.insert(k.toLower(), v);
        if (out.body.size() >= kDecodeAsideFrom && looksLikeJson(out.body)) out.decoded = co_await decodeJson(out.body);
    }
    co_return out;
}

bool isSecureOrLoopback(const QUrl& url) {
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss")) return true;
    const QString host = url.host();
    if (host == QLatin1String("localhost")) return true;
    QHostAddress addr;
    return addr.setAddress(host) && addr.isLoopback();
}

}  // namespace backend
