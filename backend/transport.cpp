#include "backend/transport.h"

#include <QBuffer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace backend {

QJsonValue Reply::json() const {
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError) return QJsonValue(QJsonValue::Undefined);
    if (doc.isObject()) return doc.object();
    if (doc.isArray()) return doc.array();
    return QJsonValue(QJsonValue::Undefined);
}

QCoro::Task<Reply> send(QNetworkAccessManager* nam, QByteArray verb, QNetworkRequest request, QByteArray body,
                        std::chrono::milliseconds deadline) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    auto* buffer = new QBuffer;
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    QNetworkReply* raw = nam->sendCustomRequest(request, verb, buffer);
    buffer->setParent(raw);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });

    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, timedOut] {
        *timedOut = true;
        raw->abort();
    });
    timer.start(deadline);
    if (!raw->isFinished()) co_await raw;
    timer.stop();

    Reply out;
    out.timedOut = *timedOut;
    if (!out.timedOut) {
        out.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = raw->readAll();
        for (const auto& [k, v] : raw->rawHeaderPairs()) out.headers.insert(k.toLower(), v);
    }
    out.errorString = raw->errorString();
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
