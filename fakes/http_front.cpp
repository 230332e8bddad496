/*
 * Turns each request into an Exchange and hands it to the first handler whose prefix starts the
 * path, with handlers kept longest prefix first. An Exchange answers once through a shared
 * responder, optionally after delayMs; requests no handler answers get a JSON 404. WebSocket
 * upgrades are accepted only for registered paths, and the socket is passed, owned, to that path's
 * handler.
 */
#include "fakes/http_front.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>

namespace fakes {

// A header repeated in the request keeps only its last value.
QHash<QByteArray, QByteArray> lowerHeaders(const QList<QPair<QByteArray, QByteArray>>& headers) {
    QHash<QByteArray, QByteArray> out;
    for (const auto& [k, v] : headers) out.insert(k.toLower(), v);
    return out;
}

void Exchange::reply(int status, const QByteArray& data, QList<QPair<QByteArray, QByteArray>> headers) {
    // answered_ is shared by copies of an Exchange, so only the first reply or json from any copy
    // is sent.
    if (*answered_) return;
    *answered_ = true;
    // The lambda keeps its own copies and a shared reference to the responder, so it still works
    // after the Exchange is gone. It writes nothing once the socket or responder is gone.
    auto send = [resp = responder, sock = socket, status, data, headers, head = method == "HEAD"]() mutable {
        if (!sock || !resp) return;
        resp->writeStatusLine(QHttpServerResponder::StatusCode(status));
        for (const auto& [k, v] : headers) resp->writeHeader(k, v);
        // A HEAD answer carries the headers only.
        resp->writeHeader("Content-Length", head ? QByteArray("0") : QByteArray::number(data.size()));
        resp->writeBody(head ? QByteArray() : data);
        resp.reset();
    };
    // The timer's context is the socket, so a delayed answer never fires after the socket is
    // destroyed. answered() is already true while it waits.
    if (delayMs > 0) QTimer::singleShot(delayMs, socket.data(), std::move(send));
    else send();
}

void Exchange::json(int status, const QJsonValue& value, QList<QPair<QByteArray, QByteArray>> headers) {
    headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
    QByteArray data;
    // Only objects, arrays and null are serialised; any other value, such as a string or number,
    // gets an empty body. Content-Type is appended after the caller's headers.
    if (value.isObject()) data = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray()) data = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (value.isNull()) data = "null";
    reply(status, data, headers);
}

HttpFront::HttpFront(QObject* parent) : QAbstractHttpServer(parent) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &HttpFront::onWebSocket);
}

quint16 HttpFront::listen(quint16 port) {
    port_ = QAbstractHttpServer::listen(QHostAddress::LocalHost, port);
    return port_;
}

void HttpFront::close() {
    for (auto* s : servers()) s->close();
}

QString HttpFront::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void HttpFront::addHandler(const QString& prefix, Handler handler) {
    // stable_sort keeps insertion order among prefixes of equal length, so of two equal prefixes
    // the first added wins.
    handlers_.append({prefix, std::move(handler)});
    // Longest prefix first.
    std::stable_sort(handlers_.begin(), handlers_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void HttpFront::addWebSocket(const QString& path, SocketHandler handler) { sockets_.insert(path, std::move(handler)); }

bool HttpFront::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const auto headers = lowerHeaders(request.headers());
    // An upgrade to an unregistered path returns false. In this method, that is the only route to
    // missingHandler.
    if (headers.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return sockets_.contains(request.url().path());  // the server upgrades it and signals the new socket

    Exchange ex;
    static const QHash<int, QByteArray> names{{int(QHttpServerRequest::Method::Get), "GET"},
                                              {int(QHttpServerRequest::Method::Post), "POST"},
                                              {int(QHttpServerRequest::Method::Put), "PUT"},
                                              {int(QHttpServerRequest::Method::Delete), "DELETE"},
                                              {int(QHttpServerRequest::Method::Patch), "PATCH"},
                                              {int(QHttpServerRequest::Method::Head), "HEAD"},
                                              {int(QHttpServerRequest::Method::Options), "OPTIONS"}};
    // Methods outside this table reach handlers as "UNKNOWN".
    ex.method = names.value(int(request.method()), "UNKNOWN");
    ex.path = request.url().path();
    ex.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    ex.query = request.query();
    ex.headers = headers;
    ex.body = request.body();
    ex.baseUrl = url();
    ex.socket = socket;
    ex.responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    for (auto& [prefix, handler] : handlers_) {
        if (ex.path.startsWith(prefix)) {
            handler(ex);
            // Only the first matching prefix is tried. A handler that neither answers nor
            // schedules a delayed reply gets this JSON 404.
            if (!ex.answered()) ex.json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("not found")}});
            return true;
        }
    }
    ex.json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("not found")}});
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void HttpFront::onWebSocket() {
    while (hasPendingWebSocketConnections()) {
        auto ws = nextPendingWebSocketConnection();
        if (!ws) continue;
        const auto it = sockets_.find(ws->requestUrl().path());
        if (it == sockets_.end()) {
            ws->close();
            continue;
        }
        it.value()(std::move(ws));
    }
}

}  // namespace fakes
