/*
 * Relays each accepted client connection to a new upstream socket on the target port, buffering
 * bytes per connection in a Pair until pump() can forward them. pump() is where the fault switches
 * act: it does nothing while stalled, truncates and cuts at the dropAfter_ limit, and otherwise
 * moves both buffers. A Pair is freed only in cut() or the destructor.
 */
#include "fakes/fault_proxy.h"

#include <QHostAddress>

namespace fakes {

FaultProxy::FaultProxy(quint16 targetPort, QObject* parent) : QObject(parent), target_(targetPort) {
    connect(&server_, &QTcpServer::newConnection, this, &FaultProxy::onConnection);
}

FaultProxy::~FaultProxy() {
    // pairs_ is emptied first so any cut() reached during teardown finds nothing to free. Sockets
    // are unhooked before abort() so their signals cannot re-enter.
    const auto list = std::exchange(pairs_, {});
    for (auto* p : list) {
        for (QTcpSocket* s : {p->client.data(), p->upstream.data()}) {
            if (!s) continue;
            s->disconnect(this);
            s->abort();
        }
        delete p;
    }
}

quint16 FaultProxy::listen(quint16 port) {
    return server_.listen(QHostAddress::LocalHost, port) ? server_.serverPort() : 0;
}

void FaultProxy::reset() {
    dropAfter_ = -1;
    refusing_ = false;
    setStalled(false);
}

void FaultProxy::setStalled(bool on) {
    stalled_ = on;
    if (!on)
        for (auto* p : pairs_) pump(p);
}

void FaultProxy::dropAll() {
    // Iterates a copy, since cut() removes from pairs_.
    const auto list = pairs_;
    for (auto* p : list) cut(p);
}

void FaultProxy::onConnection() {
    while (auto* client = server_.nextPendingConnection()) {
        ++connections_;
        // A refused connection still counts in connections_.
        if (refusing_) {
            client->abort();
            client->deleteLater();
            continue;
        }
        auto* p = new Pair;
        p->client = client;
        p->upstream = new QTcpSocket(this);
        client->setParent(this);
        pairs_ << p;
        // Client bytes wait in toUpstream until this connect completes, because pump() sends
        // nothing upstream before upstreamReady.
        connect(p->upstream, &QTcpSocket::connected, this, [this, p] {
            p->upstreamReady = true;
            pump(p);
        });
        connect(client, &QTcpSocket::readyRead, this, [this, p] {
            if (!p->client) return;
            p->toUpstream += p->client->readAll();
            pump(p);
        });
        connect(p->upstream, &QTcpSocket::readyRead, this, [this, p] {
            if (!p->upstream) return;
            p->toClient += p->upstream->readAll();
            pump(p);
        });
        connect(client, &QTcpSocket::disconnected, this, [this, p] { cut(p); });
        connect(p->upstream, &QTcpSocket::disconnected, this, [this, p] {
            // Deliver what the server said before it closed.
            if (p->client && !p->toClient.isEmpty() && !stalled_) p->client->write(std::exchange(p->toClient, {}));
            if (p->client) p->client->disconnectFromHost();
            cut(p);
        });
        connect(p->upstream, &QTcpSocket::errorOccurred, this, [this, p](QAbstractSocket::SocketError e) {
            // RemoteHostClosedError is left to the disconnected handler, which delivers the
            // server's last bytes first. Other errors, such as a refused upstream, cut the pair.
            if (e != QAbstractSocket::RemoteHostClosedError) cut(p);
        });
        p->upstream->connectToHost(QHostAddress::LocalHost, target_);
    }
}

void FaultProxy::pump(Pair* p) {
    // While stalled, both buffers keep growing, and setStalled(false) pumps every pair. The
    // contains() check skips a pair cut() already removed.
    if (!pairs_.contains(p) || stalled_) return;
    if (p->upstreamReady && p->upstream && !p->toUpstream.isEmpty()) {
        QByteArray chunk = std::exchange(p->toUpstream, {});
        bool cutNow = false;
        // The limit is per connection and includes the byte that reaches it. With dropAfter_ 100
        // and 80 bytes sent, a 50-byte chunk sends 20 bytes and cuts; a 20-byte chunk goes whole,
        // then cuts.
        if (dropAfter_ >= 0 && p->sent + chunk.size() >= dropAfter_) {
            chunk = chunk.left(std::max<qint64>(0, dropAfter_ - p->sent));
            cutNow = true;
        }
        p->sent += chunk.size();
        clientBytes_ += chunk.size();
        p->upstream->write(chunk);
        if (cutNow) {
            p->upstream->flush();
            cut(p);
            return;
        }
    }
    if (p->client && !p->toClient.isEmpty()) p->client->write(std::exchange(p->toClient, {}));
}

void FaultProxy::cut(Pair* p) {
    // A failed removeOne() means the pair is already gone, so a second cut() does nothing. Sockets
    // are deleted later because cut() can run inside their own signal handlers.
    if (!pairs_.removeOne(p)) return;
    if (p->client) {
        p->client->disconnect(this);
        p->client->abort();
        p->client->deleteLater();
    }
    if (p->upstream) {
        p->upstream->disconnect(this);
        p->upstream->abort();
        p->upstream->deleteLater();
    }
    delete p;
}

}  // namespace fakes
