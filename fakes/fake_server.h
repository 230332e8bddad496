#pragma once
#include "fakes/fake_api.h"
#include "fakes/fake_backend.h"
#include "fakes/http_front.h"

#include <QObject>

namespace fakes {

// The fake backend, the fake API server (under "/api") and a tiny product site (under "/site") on one loopback
// port: what the dev stack serves, and what app tests that need both use.
class FakeServer : public QObject {
    Q_OBJECT
public:
    explicit FakeServer(QString anonKey = QStringLiteral("test-anon-key"), QObject* parent = nullptr);
    // Listens on 127.0.0.1; port 0 picks a free one. The port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    void close() { backend_.close(); }
    [[nodiscard]] QString url() const { return front_.url(); }
    [[nodiscard]] QString apiUrl() const { return front_.url() + QStringLiteral("/api"); }
    [[nodiscard]] QString siteUrl() const { return front_.url() + QStringLiteral("/site"); }
    FakeBackend& backend() { return backend_; }
    FakeApi& api() { return api_; }
    HttpFront& http() { return front_; }

private:
    HttpFront front_;
    FakeBackend backend_;
    FakeApi api_;
};

}  // namespace fakes
