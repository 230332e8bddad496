#pragma once
// A server on loopback that answers every request with a body of the size it is given, made up as it is sent
// (so the server itself holds only a small buffer), announced with Content-Length or sent in chunks without one.
// It counts what it managed to send before the client hung up: a client that refuses a reply early leaves most
// of it unsent.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing {

class EndlessReply : public QObject {
public:
    qint64 size = 0;
    bool announced = true;
    int status = 200;
    // The body opens with this JSON text and runs on with one long string, as a hostile answer would.
    QByteArray opening = "{\"reply\":\"x\",\"audio\":\"";
    // Body bytes written to the socket by the time the client hung up (or the body was done).
    qint64 sent = 0;
    int requests = 0;

    EndlessReply() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("the endless reply cannot listen");
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) serve(s);
        });
    }

    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    static constexpr qint64 kChunk = 64 * 1024;

    void serve(QTcpSocket* s) {
        s->setParent(this);
        sent = 0;
        auto header = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, header] {
            header->append(s->readAll());
            if (!header->contains("\r\n\r\n") || s->property("answering").toBool()) return;
            s->setProperty("answering", true);
            ++requests;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n";
            head += announced ? "Content-Length: " + QByteArray::number(size) + "\r\n" : "Transfer-Encoding: chunked\r\n";
            head += "Connection: close\r\n\r\n";
            s->write(head);
            pump(s);
        });
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { pump(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    // Keeps a little in the socket's buffer, never the body.
    void pump(QTcpSocket* s) {
        if (!s->property("answering").toBool() || s->property("done").toBool()) return;
        while (s->bytesToWrite() < 4 * kChunk && s->state() == QAbstractSocket::ConnectedState) {
            const qint64 left = size - sent;
            if (left <= 0) {
                if (!announced) s->write("0\r\n\r\n");
                s->setProperty("done", true);
                s->disconnectFromHost();
                return;
            }
            QByteArray piece(std::min(left, kChunk), 'A');
            if (sent == 0) piece.replace(0, std::min<qsizetype>(opening.size(), piece.size()), opening.left(piece.size()));
            if (left <= kChunk && piece.size() >= 2) piece.replace(piece.size() - 2, 2, "\"}");
            if (!announced) s->write(QByteArray::number(piece.size(), 16) + "\r\n");
            s->write(piece);
            if (!announced) s->write("\r\n");
            sent += piece.size();
        }
    }

    QTcpServer server_;
};

}  // namespace testing
