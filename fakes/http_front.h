#pragma once
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <functional>
#include <memory>

class QHttpServerResponder;

namespace fakes {

// One HTTP request as the fakes see it, and the way to answer it (now or later).
struct Exchange {
    QByteArray method;  // "GET", "POST", ...
    QString path;       // decoded path
    QByteArray rawQuery;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QString baseUrl;  // http://127.0.0.1:port

    [[nodiscard]] QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    // Answers; extra delay in ms before the answer goes out.
    void reply(int status, const QByteArray& body = {}, QList<QPair<QByteArray, QByteArray>> headers = {});
    void json(int status, const QJsonValue& value, QList<QPair<QByteArray, QByteArray>> headers = {});
    [[nodiscard]] bool answered() const { return *answered_; }
    int delayMs = 0;

    std::shared_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> socket;
    std::shared_ptr<bool> answered_ = std::make_shared<bool>(false);
};

// A request logged by a fake, for tests that check what was sent.
struct LoggedRequest {
    QByteArray method;
    QString path;
    QByteArray rawQuery;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
};

// The HTTP front on 127.0.0.1 that the fakes hang their handlers on, by path prefix; a WebSocket request is
// handed to the handler of its path.
class HttpFront : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit HttpFront(QObject* parent = nullptr);
    // Listens on 127.0.0.1; port 0 picks a free one. The port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    void close();
    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString url() const;

    using Handler = std::function<void(Exchange&)>;
    void addHandler(const QString& prefix, Handler handler);
    using SocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;
    void addWebSocket(const QString& path, SocketHandler handler);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void onWebSocket();
    QList<QPair<QString, Handler>> handlers_;
    QHash<QString, SocketHandler> sockets_;
    quint16 port_ = 0;
};

// Lower-case header names of a request.
QHash<QByteArray, QByteArray> lowerHeaders(const QList<QPair<QByteArray, QByteArray>>& headers);

}  // namespace fakes
