#pragma once
#include <QHttpServer>
#include <QObject>

namespace fakes {

// The dev stack's HTTP front on loopback. The backend and API fakes add their routes here.
class FakeServer : public QObject {
    Q_OBJECT
public:
    explicit FakeServer(QObject* parent = nullptr);
    // Listens on 127.0.0.1; port 0 picks a free one. The port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    [[nodiscard]] QHttpServer& http() { return http_; }

private:
    QHttpServer http_;
};

}  // namespace fakes
