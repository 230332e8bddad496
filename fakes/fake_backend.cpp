// The fake backend's frame: where it listens, how a request is routed to its protocol, the faults and the
// log, and the state the dev stack keeps across restarts.
#include "fakes/fake_backend.h"
#include "fakes/fake_backend_internal.h"

#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>

// Declared with QtCriticalMsg as its default level, so only critical messages from this category
// show unless logging rules switch on lower levels.
Q_LOGGING_CATEGORY(lcFakeBackend, "kelvora.fakes.backend", QtCriticalMsg)

namespace fakes {

namespace detail {

// Draws 24 random bytes and Base64url-encodes them without padding, which always gives 32
// characters after the prefix: token("at-") is "at-" plus 32 characters. The access and refresh
// tokens are made this way.
QString token(const char* prefix) {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::global()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(prefix) +
           QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Used for user ids and authorisation codes, without braces so that the value fits into JSON and
// URLs as it is.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Seconds since the epoch; Access::expiresAt is compared against this.
qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }

QString nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

}  // namespace detail

FakeBackend::FakeBackend(QString anonKey, QObject* parent) : QObject(parent), anonKey_(std::move(anonKey)) {}

// Each socket is disconnected from this object before it is aborted, so signals that the abort
// raises cannot call back into a backend that is being destroyed. The sockets are held as raw
// pointers, so they are deleted here with deleteLater.
FakeBackend::~FakeBackend() {
    for (auto& s : sockets_) {
        s.ws->disconnect(this);
        s.ws->abort();
        s.ws->deleteLater();
    }
}

// Each call makes a fresh own front and mounts the routes on it. A front made by an earlier call
// is released when own_ is replaced.
quint16 FakeBackend::listen(quint16 port) {
    own_ = std::make_unique<HttpFront>();
    mount(own_.get());
    return own_->listen(port);
}

// Live-feed sockets are dropped as well as the HTTP front, since they are not closed together with
// the listener.
void FakeBackend::close() {
    if (front_) front_->close();
    dropLiveSockets();
}

QString FakeBackend::url() const { return front_ ? front_->url() : QString(); }

// The front is not owned when it comes from outside. All three HTTP prefixes go through route(),
// so faults, delays and the log cover each of them.
void FakeBackend::mount(HttpFront* front) {
    front_ = front;
    for (const char* prefix : {"/auth/v1/", "/rest/v1/", "/storage/v1/"})
        front->addHandler(QString::fromLatin1(prefix), [this](Exchange& ex) { route(ex); });
    front->addWebSocket(QStringLiteral("/realtime/v1/websocket"),
                        [this](std::unique_ptr<QWebSocket> ws) { onSocket(std::move(ws)); });
}

// ---- faults and log ----

void FakeBackend::failNext(const QString& prefix, int times, int status, const QByteArray& body) {
    // Faults are kept in the order they were added, and route() takes the first one that matches.
    // Two faults on the same prefix therefore fire one after the other.
    faults_.append({prefix, times, status, body});
}

void FakeBackend::setDelay(const QString& prefix, int ms) {
    // A delay of zero or less removes the prefix's delay instead of storing it.
    if (ms <= 0) delays_.remove(prefix);
    else delays_.insert(prefix, ms);
}

void FakeBackend::clearFaults() {
    faults_.clear();
    delays_.clear();
}

// An empty method counts requests of every method.
int FakeBackend::count(const QByteArray& method, const QString& pathPrefix) const {
    return int(std::count_if(log_.begin(), log_.end(), [&](const LoggedRequest& r) {
        return (method.isEmpty() || r.method == method) && r.path.startsWith(pathPrefix);
    }));
}

int FakeBackend::countPath(const QByteArray& method, const QString& path) const {
    return int(std::count_if(log_.begin(), log_.end(), [&](const LoggedRequest& r) {
        return (method.isEmpty() || r.method == method) && r.path == path;
    }));
}

// ---- routing ----

void FakeBackend::route(Exchange& ex) {
    // Each request is logged before the faults and the key check run, so requests that were failed
    // or answered 401 still appear in the log and the counts.
    log_.append({ex.method, ex.path, ex.rawQuery, ex.headers, ex.body});
    // Every matching prefix is checked and the longest delay wins. With "/rest/v1/" at 100 and
    // "/rest/v1/recordings" at 300, a read of recordings waits 300 ms.
    for (auto it = delays_.cbegin(); it != delays_.cend(); ++it)
        if (ex.path.startsWith(it.key())) ex.delayMs = std::max(ex.delayMs, it.value());
    // A fault matches either by bare path prefix or by "METHOD path". For example, "POST
    // /rest/v1/recordings" matches a POST to that path but not a GET.
    for (int i = 0; i < faults_.size(); ++i) {
        auto& f = faults_[i];
        if (!ex.path.startsWith(f.prefix) && !(QString::fromLatin1(ex.method) + QLatin1Char(' ') + ex.path).startsWith(f.prefix))
            continue;
        // Status and body are copied first because f refers into faults_ and no longer points to a
        // valid entry after removeAt.
        const int status = f.status;
        const QByteArray body = f.body;
        // With times 1 the fault fires once; a value of zero or below also fires once before the
        // entry is removed.
        if (--f.times <= 0) faults_.removeAt(i);
        ex.reply(status, body, {{"Content-Type", "application/json"}});
        return;
    }
    const Caller who = caller(ex);
    // Only signed-object addresses are exempt from the anon-key check. Delays still apply to a
    // request answered 401.
    if (!who.keyOk && !ex.path.startsWith(QLatin1String("/storage/v1/object/sign/"))) {
        ex.json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}});
        return;
    }
    // The mid() counts are the prefix lengths: "/auth/v1/" and "/rest/v1/" are 9 characters,
    // "/storage/v1/upload/resumable" is 28 and "/storage/v1/" is 12. The tus prefix must be tested
    // before the general storage prefix, which also matches it.
    if (ex.path.startsWith(QLatin1String("/auth/v1/"))) handleAuth(ex, ex.path.mid(9));
    else if (ex.path.startsWith(QLatin1String("/rest/v1/"))) handleRest(ex, ex.path.mid(9), who);
    else if (ex.path.startsWith(QLatin1String("/storage/v1/upload/resumable"))) handleTus(ex, ex.path.mid(28), who);
    else if (ex.path.startsWith(QLatin1String("/storage/v1/"))) handleStorage(ex, ex.path.mid(12), who);
}

// ---- state ----

QJsonObject FakeBackend::saveState() const {
    // Users are keyed by lower-case e-mail, and passwords are written as they are. Objects are
    // stored as Base64. One-time codes, signed addresses, uploads, sockets, faults and the segment
    // index are not written.
    QJsonObject users;
    for (const auto& u : users_)
        users.insert(u.email.toLower(), QJsonObject{{QStringLiteral("id"), u.id}, {QStringLiteral("email"), u.email},
                                                    {QStringLiteral("password"), u.password},
                                                    {QStringLiteral("created_at"), u.createdAt.toString(Qt::ISODateWithMs)}});
    QJsonObject access;
    for (auto it = access_.begin(); it != access_.end(); ++it)
        access.insert(it.key(), QJsonObject{{QStringLiteral("uid"), it->uid}, {QStringLiteral("expires_at"), it->expiresAt},
                                            {QStringLiteral("refresh"), it->refresh}});
    QJsonObject refresh;
    for (auto it = refresh_.begin(); it != refresh_.end(); ++it)
        refresh.insert(it.key(), QJsonObject{{QStringLiteral("uid"), it->uid}, {QStringLiteral("used"), it->used}});
    QJsonObject tables;
    for (auto it = tables_.begin(); it != tables_.end(); ++it) {
        QJsonArray arr;
        for (const auto& r : it.value()) arr.append(r);
        tables.insert(it.key(), arr);
    }
    QJsonObject objects;
    for (auto it = objects_.begin(); it != objects_.end(); ++it)
        objects.insert(it.key(), QJsonObject{{QStringLiteral("data"), QString::fromLatin1(it->first.toBase64())},
                                             {QStringLiteral("type"), it->second}});
    return QJsonObject{{QStringLiteral("users"), users}, {QStringLiteral("access"), access},
                       {QStringLiteral("refresh"), refresh}, {QStringLiteral("tables"), tables},
                       {QStringLiteral("objects"), objects}};
}

// Entries are inserted into the existing maps, so a key in the state replaces the one already held
// and every other key stays. A key missing from the state is read as an empty object and adds
// nothing.
void FakeBackend::loadState(const QJsonObject& state) {
    const auto users = state.value(QStringLiteral("users")).toObject();
    for (auto it = users.begin(); it != users.end(); ++it) {
        const auto o = it.value().toObject();
        users_.insert(it.key(), User{o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("email")).toString(),
                                     o.value(QStringLiteral("password")).toString(),
                                     QDateTime::fromString(o.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs)});
    }
    const auto access = state.value(QStringLiteral("access")).toObject();
    for (auto it = access.begin(); it != access.end(); ++it) {
        const auto o = it.value().toObject();
        access_.insert(it.key(), Access{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("expires_at")).toInteger(),
                                        o.value(QStringLiteral("refresh")).toString()});
    }
    const auto refresh = state.value(QStringLiteral("refresh")).toObject();
    for (auto it = refresh.begin(); it != refresh.end(); ++it) {
        const auto o = it.value().toObject();
        refresh_.insert(it.key(), Refresh{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("used")).toBool()});
    }
    const auto tables = state.value(QStringLiteral("tables")).toObject();
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        QList<QJsonObject> list;
        for (const auto& v : it.value().toArray()) list << v.toObject();
        tables_.insert(it.key(), list);
    }
    // The tables were just replaced, so the segment index is dropped and the next segment read
    // rebuilds it.
    segmentsByRecording_.reset();
    const auto objects = state.value(QStringLiteral("objects")).toObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const auto o = it.value().toObject();
        objects_.insert(it.key(), {QByteArray::fromBase64(o.value(QStringLiteral("data")).toString().toLatin1()),
                                   o.value(QStringLiteral("type")).toString()});
    }
    // A state written before accounts got their profile at sign-up: each such account gets it now.
    for (const auto& u : std::as_const(users_))
        if (!row(QStringLiteral("profiles"), u.id)) addProfile(u.id);
}

}  // namespace fakes
