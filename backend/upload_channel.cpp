#include "backend/upload_channel.h"

#include "backend/errors.h"
#include "core/error.h"

#include <QTcpSocket>
#include <qcoro/qcorosignal.h>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace backend {
namespace {

// Enough queued on the socket to keep the kernel's send buffer full between two turns of the event loop, little
// enough that the copy it holds stays small beside the body.
constexpr qint64 kWindow = 1 << 20;
constexpr qint64 kPiece = 256 << 10;
// An answer's head is a few hundred bytes; anything this large is not one.
constexpr qsizetype kHeadLimit = 64 << 10;

const QString kNoConnection = QStringLiteral("Нет соединения с сервером");
const QString kNoAnswer = QStringLiteral("Сервер не ответил вовремя");

int defaultPort(const QString& scheme) { return scheme == QLatin1String("https") ? 443 : 80; }

}  // namespace

UploadChannel::UploadChannel(std::chrono::milliseconds inactivity, QObject* parent)
    : QObject(parent), inactivity_(inactivity) {
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { fail(kNoAnswer, NetworkFault::TimedOut); });
}

UploadChannel::~UploadChannel() { drop(); }

void UploadChannel::drop() {
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
    // The socket may be the sender of the signal being handled.
    socket_.release()->deleteLater();
}

void UploadChannel::connectTo(const QUrl& url) {
    drop();
    scheme_ = url.scheme();
    host_ = url.host();
    port_ = url.port(defaultPort(scheme_));
#if QT_CONFIG(ssl)
    if (scheme_ == QLatin1String("https")) socket_ = std::make_unique<QSslSocket>();
#endif
    if (!socket_) socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket_.get();
    connect(s, &QIODevice::readyRead, this, &UploadChannel::receive);
    connect(s, &QIODevice::bytesWritten, this, [this] {
        idle_.start(inactivity_);
        pump();
    });
    const auto lost = [this] {
        if (!busy_ || settled_) return;
        // An answer without a length ends where the server closes the connection.
        if (framing_ == Framing::UntilClose) {
            receive();
            framing_ = Framing::Done;
            finish();
            return;
        }
        fail(kNoConnection, NetworkFault::Failed);
    };
    connect(s, &QAbstractSocket::errorOccurred, this, lost);
    connect(s, &QAbstractSocket::disconnected, this, lost);
#if QT_CONFIG(ssl)
    if (auto* tls = qobject_cast<QSslSocket*>(s)) {
        // What waits encrypted below the socket's own buffer counts towards the window too.
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &UploadChannel::pump);
        tls->connectToHostEncrypted(host_, quint16(port_));
        return;
    }
#endif
    if (scheme_ != QLatin1String("http")) {
        fail(kNoConnection, NetworkFault::Failed);
        return;
    }
    s->connectToHost(host_, quint16(port_));
}

QCoro::Task<Reply> UploadChannel::send(QByteArray verb, QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                       QByteArray body, qint64 maxBytes) {
    if (busy_) throw core::Error(QStringLiteral("a request is already in flight on this connection"));
    busy_ = true;
    head_ = verb == "HEAD";
    maxBytes_ = maxBytes;
    settled_ = false;
    closeAfter_ = false;
    failure_.reset();
    reply_ = Reply{};
    in_.clear();
    framing_ = Framing::Head;
    remaining_ = 0;
    const int port = url.port(defaultPort(url.scheme()));
    if (!socket_ || socket_->state() == QAbstractSocket::UnconnectedState || url.scheme() != scheme_ ||
        url.host() != host_ || port != port_)
        connectTo(url);

    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1) host += ':' + QByteArray::number(url.port());
    QByteArray head = verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";

    body_ = std::move(body);
    sent_ = 0;
    if (!settled_) {
        idle_.start(inactivity_);
        socket_->write(head);
        pump();
    }
    while (!settled_) co_await qCoro(this, &UploadChannel::settled);

    busy_ = false;
    body_ = QByteArray();
    if (failure_) {
        drop();
        throw *failure_;
    }
    if (reply_.body.size() > maxBytes_) {
        drop();
        throw NetworkError(tooLargeText());
    }
    Reply out = std::move(reply_);
    if (closeAfter_) drop();
    co_return out;
}

qint64 UploadChannel::queued() const {
    qint64 n = socket_->bytesToWrite();
#if QT_CONFIG(ssl)
    if (const auto* tls = qobject_cast<const QSslSocket*>(socket_.get())) n += tls->encryptedBytesToWrite();
#endif
    return n;
}

void UploadChannel::pump() {
    if (!busy_ || settled_ || !socket_) return;
    while (sent_ < body_.size() && queued() < kWindow) {
        const qint64 written = socket_->write(body_.constData() + sent_, std::min(kPiece, body_.size() - sent_));
        if (written < 0) return fail(kNoConnection, NetworkFault::Failed);
        sent_ += written;
    }
}

void UploadChannel::receive() {
    if (!socket_) return;
    in_ += socket_->readAll();
    // Past the cap the answer is not read on, and what comes between requests is dropped at the same size.
    if (in_.size() + reply_.body.size() > kHeadLimit + maxBytes_) {
        in_.clear();
        closeAfter_ = true;
        return fail(tooLargeText(), NetworkFault::Failed);
    }
    if (!busy_ || settled_) return;
    idle_.start(inactivity_);
    while (framing_ != Framing::Done) {
        if (framing_ == Framing::Head) {
            const qsizetype end = in_.indexOf("\r\n\r\n");
            if (end < 0) {
                if (in_.size() > kHeadLimit) return fail(kNoConnection, NetworkFault::Failed);
                return;
            }
            const QList<QByteArray> lines = in_.left(end).split('\n');
            in_.remove(0, end + 4);
            const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
            bool ok = false;
            const int code = status.value(1).toInt(&ok);
            if (!status.value(0).startsWith("HTTP/1.") || !ok) return fail(kNoConnection, NetworkFault::Failed);
            reply_ = Reply{};
            reply_.status = code;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon <= 0) continue;
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                auto it = reply_.headers.find(name);
                if (it == reply_.headers.end()) reply_.headers.insert(name, value);
                else *it += ", " + value;
            }
            // An interim answer (100 Continue) comes before the real one.
            if (code >= 100 && code < 200) continue;
            const QByteArray connection = reply_.header("connection").toLower();
            closeAfter_ = connection.contains("close") ||
                          (status.value(0) == "HTTP/1.0" && !connection.contains("keep-alive"));
            if (head_ || code == 204 || code == 304) {
                framing_ = Framing::Done;
            } else if (reply_.header("transfer-encoding").toLower().contains("chunked")) {
                framing_ = Framing::Chunked;
                remaining_ = -1;
            } else if (reply_.headers.contains("content-length")) {
                remaining_ = reply_.header("content-length").toLongLong(&ok);
                if (!ok || remaining_ < 0) return fail(kNoConnection, NetworkFault::Failed);
                if (remaining_ > maxBytes_) {
                    closeAfter_ = true;
                    return fail(tooLargeText(), NetworkFault::Failed);
                }
                framing_ = remaining_ == 0 ? Framing::Done : Framing::Length;
            } else {
                framing_ = Framing::UntilClose;
                closeAfter_ = true;
            }
        } else if (framing_ == Framing::Length) {
            const qsizetype take = qsizetype(std::min<qint64>(remaining_, in_.size()));
            appendBody(in_.left(take));
            in_.remove(0, take);
            remaining_ -= take;
            if (remaining_ > 0) return;
            framing_ = Framing::Done;
        } else if (framing_ == Framing::Chunked) {
            // remaining_: -1 before a size line, -2 in the trailer after the last piece, else the bytes of the
            // current piece still to come, followed by its CRLF.
            if (remaining_ == -1 || remaining_ == -2) {
                const qsizetype eol = in_.indexOf("\r\n");
                if (eol < 0) return;
                const QByteArray line = in_.left(eol);
                in_.remove(0, eol + 2);
                if (remaining_ == -2) {
                    if (line.isEmpty()) framing_ = Framing::Done;
                    continue;
                }
                bool ok = false;
                const qint64 size = line.split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0) return fail(kNoConnection, NetworkFault::Failed);
                remaining_ = size == 0 ? -2 : size;
                continue;
            }
            if (in_.size() < remaining_ + 2) {
                if (in_.size() > remaining_) return;
                appendBody(in_);
                remaining_ -= in_.size();
                in_.clear();
                return;
            }
            appendBody(in_.left(qsizetype(remaining_)));
            in_.remove(0, qsizetype(remaining_) + 2);
            remaining_ = -1;
        } else {
            appendBody(in_);
            in_.clear();
            return;
        }
    }
    finish();
}

void UploadChannel::appendBody(const QByteArray& piece) {
    // Doubling: a body that comes in many small pieces is copied a few times in all, not once per piece.
    QByteArray& body = reply_.body;
    if (body.capacity() - body.size() < piece.size()) body.reserve(std::max(body.capacity() * 2, body.size() + piece.size()));
    body += piece;
}

void UploadChannel::finish() {
    if (settled_) return;
    settled_ = true;
    idle_.stop();
    // The server answered before taking the whole body: the connection is out of step and cannot be reused.
    if (sent_ < body_.size() || !in_.isEmpty()) closeAfter_ = true;
    announce();
}

void UploadChannel::abort(const QString& message, NetworkFault fault) {
    fail(message, fault);
    drop();
}

void UploadChannel::fail(const QString& message, NetworkFault fault) {
    if (settled_ || !busy_) return;
    settled_ = true;
    idle_.stop();
    failure_ = NetworkError(message, fault);
    announce();
}

void UploadChannel::announce() {
    // From the event loop, never from inside a signal of the socket or the timer: the request's owner may end this
    // channel as soon as it hears.
    QMetaObject::invokeMethod(this, &UploadChannel::settled, Qt::QueuedConnection);
}

}  // namespace backend
