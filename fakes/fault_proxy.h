#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace fakes {

// A TCP proxy on 127.0.0.1 between a client and a fake, for faults below HTTP: cut a connection after N bytes
// (so an upload stops in the middle of a chunk), stall (bytes stop moving, the connection stays open) or refuse
// new connections.
class FaultProxy : public QObject {
    Q_OBJECT
public:
    FaultProxy(quint16 targetPort, QObject* parent = nullptr);
    ~FaultProxy() override;
    quint16 listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // Cuts each connection once it has carried n bytes from the client (all connections until reset()).
    void dropAfter(qint64 clientBytes) { dropAfter_ = clientBytes; }
    // Holds every byte in both directions while on; releases them when turned off.
    void setStalled(bool on);
    // Closes new connections at once while on.
    void setRefusing(bool on) { refusing_ = on; }
    // Cuts every open connection now.
    void dropAll();
    void reset();
    [[nodiscard]] qint64 clientBytes() const { return clientBytes_; }
    [[nodiscard]] int connections() const { return connections_; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        qint64 sent = 0;
        QByteArray toUpstream;
        QByteArray toClient;
        bool upstreamReady = false;
    };
    void onConnection();
    void pump(Pair* p);
    void cut(Pair* p);

    QTcpServer server_;
    quint16 target_;
    QList<Pair*> pairs_;
    qint64 dropAfter_ = -1;
    bool stalled_ = false;
    bool refusing_ = false;
    qint64 clientBytes_ = 0;
    int connections_ = 0;
};

}  // namespace fakes
