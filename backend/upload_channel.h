#pragma once
// One kept-alive HTTP/1.1 connection for requests with large bodies, written to the socket straight from memory on
// the event loop. The network access manager hands a body to its own thread in 16 KiB slices, one thread hop each,
// and keeps at most 32 KiB queued on the socket: a server that could take a chunk at full speed then waits for us.
#include "backend/errors.h"
#include "backend/transport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QTcpSocket;

namespace backend {

class UploadChannel : public QObject {
    Q_OBJECT
public:
    // inactivity: no byte moved either way for this long ends the request as timed out.
    explicit UploadChannel(std::chrono::milliseconds inactivity, QObject* parent = nullptr);
    ~UploadChannel() override;

    // Sends one request with "Host" and "Content-Length" added to the given headers, one at a time. Any HTTP status
    // is returned; throws NetworkError when no whole answer came (refused, cut, or silent for the inactivity time)
    // and when the answer's body runs past maxBytes, which is then not read on.
    QCoro::Task<Reply> send(QByteArray verb, QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                            qint64 maxBytes = limits::kSmall);
    // Ends the request in flight with this failure.
    void abort(const QString& message, NetworkFault fault);

signals:
    // The request in flight has its answer or its failure.
    void settled();

private:
    void connectTo(const QUrl& url);
    void pump();
    [[nodiscard]] qint64 queued() const;
    void receive();
    void appendBody(const QByteArray& piece);
    void fail(const QString& message, NetworkFault fault);
    void finish();
    void announce();
    void drop();

    std::chrono::milliseconds inactivity_;
    std::unique_ptr<QTcpSocket> socket_;
    QString scheme_;
    QString host_;
    int port_ = -1;
    QTimer idle_;

    // The request in flight.
    bool busy_ = false;
    bool head_ = false;
    qint64 maxBytes_ = limits::kSmall;
    QByteArray body_;
    qint64 sent_ = 0;
    QByteArray in_;
    Reply reply_;
    bool settled_ = false;
    bool closeAfter_ = false;
    std::optional<NetworkError> failure_;

    // The answer's framing once its head has been read.
    enum class Framing { Head, Length, Chunked, UntilClose, Done };
    Framing framing_ = Framing::Head;
    qint64 remaining_ = 0;
};

}  // namespace backend
