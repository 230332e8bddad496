/*
 * Puts the fake backend, the fake API server under "/api" and a small static site under "/site" on
 * one HttpFront, so a single loopback port serves all three.
 */
#include "fakes/fake_server.h"

namespace fakes {

FakeServer::FakeServer(QString anonKey, QObject* parent) : QObject(parent), backend_(std::move(anonKey)) {
    backend_.mount(&front_);
    api_.mount(&front_, QStringLiteral("/api"));
    api_.attach(&backend_);
    // The API server accepts exactly the sessions the backend issued.
    api_.tokenChecker = [this](const QString& token) { return backend_.userForToken(token); };
    front_.addHandler(QStringLiteral("/site"), [](Exchange& ex) {
        // mid(5) drops "/site", so "/site/privacy" gives "/privacy". Every other page, including
        // "/site" itself, gets the other fixed title.
        const QString page = ex.path.mid(5);
        const QByteArray title = page == QLatin1String("/privacy") ? "Политика конфиденциальности" : "Келвора";
        ex.reply(200, "<!doctype html><meta charset=utf-8><title>" + title + "</title><h1>" + title + "</h1>",
                 {{"Content-Type", "text/html; charset=utf-8"}});
    });
}

quint16 FakeServer::listen(quint16 port) { return front_.listen(port); }

}  // namespace fakes
