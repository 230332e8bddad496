#include "fakes/fake_server.h"

#include <QHostAddress>

namespace fakes {

FakeServer::FakeServer(QObject* parent) : QObject(parent) {
    http_.route(QStringLiteral("/health"), [] { return QStringLiteral("ok"); });
}

quint16 FakeServer::listen(quint16 port) { return http_.listen(QHostAddress::LocalHost, port); }

}  // namespace fakes
