/*
 * Builds the one backend client. It trims and checks the base address, derives the session storage
 * key from the host, and creates the realtime, storage and auth sub-clients, which call back into
 * it. Every HTTP call goes through request, which turns a JSON body into bytes and headers, and
 * then requestRaw. requestRaw adds the apikey and Authorization headers, sends through the shared
 * network manager and turns a missing answer into NetworkError. The bearer token is read from the
 * auth client at send time, so a refreshed session applies to the next request.
 */
#include "backend/client.h"

#include "backend/errors.h"
#include "core/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace backend {

namespace {

QString noTrailingSlash(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

std::unique_ptr<SessionStore> defaultStore(const QString& key) {
    // The fallback file sits beside the preferences, so tests that isolate those isolate it too.
    const QString dir = QFileInfo(core::Preferences::instance().filePath()).absolutePath();
    return std::make_unique<KeychainSessionStore>(QStringLiteral("kelvora"), key, QDir(dir).filePath(key + QStringLiteral(".json")));
}

}  // namespace

QString Client::storageKeyFor(const QString& baseUrl) {
    const QString host = QUrl(baseUrl).host();
    return QStringLiteral("sb-") + host.section(QLatin1Char('.'), 0, 0) + QStringLiteral("-auth-token");
}

Client::Client(QString baseUrl, QString anonKey, ClientOptions options)
    : base_(noTrailingSlash(std::move(baseUrl))), anonKey_(std::move(anonKey)), options_(std::move(options)) {
    // Checked before any sub-client or store exists, so a refused address leaves nothing built.
    if (!isSecureOrLoopback(QUrl(base_)))
        throw core::Error(QStringLiteral("Адрес сервера должен начинаться с https://"));
    const QString key = storageKeyFor(base_);
    // A caller's store is moved out of options_, which leaves options_.store empty afterwards.
    auto store = options_.store ? std::move(options_.store) : defaultStore(key);
    realtime_ = std::make_unique<RealtimeClient>(this);
    storage_ = std::make_unique<StorageClient>(this);
    auth_ = std::make_unique<AuthClient>(this, std::move(store), key);
}

Client::~Client() {
    // Channels and the auth timer go first: they reach back into the client.
    auth_.reset();
    realtime_.reset();
}

QString Client::accessToken() const {
    const auto& s = auth_->currentSession();
    return s ? s->accessToken : QString();
}

QUrl Client::authUrl(const QString& pathAndQuery) const {
    return QUrl(base_ + QStringLiteral("/auth/v1") + pathAndQuery, QUrl::StrictMode);
}

QUrl Client::realtimeUrl() const {
    QUrl u(base_ + QStringLiteral("/realtime/v1/websocket"));
    // https becomes wss; any other scheme, such as loopback http, becomes ws.
    u.setScheme(u.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("apikey"), QString::fromLatin1(QUrl::toPercentEncoding(anonKey_)));
    q.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
    u.setQuery(q);
    return u;
}

QCoro::Task<Reply> Client::request(QByteArray verb, QUrl url, QJsonValue body,
                                   QList<QPair<QByteArray, QByteArray>> headers, AuthKind auth, qint64 maxBytes) {
    QByteArray data;
    bool hasType = false;
    // A caller's own Content-Type, in any letter case, keeps the JSON default from being added.
    for (const auto& h : headers)
        if (h.first.compare("content-type", Qt::CaseInsensitive) == 0) hasType = true;
    // A null or scalar body sends no bytes and adds no Content-Type.
    if (body.isObject() || body.isArray()) {
        data = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                               : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        if (!hasType) headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
    }
    if (auth == AuthKind::Anon) headers.append(QPair<QByteArray, QByteArray>("Authorization", "Bearer " + anonKey_.toUtf8()));
    co_return co_await requestRaw(verb, url, data, headers, options_.requestDeadline, maxBytes);
}

QCoro::Task<Reply> Client::requestRaw(QByteArray verb, QUrl url, QByteArray body,
                                      QList<QPair<QByteArray, QByteArray>> headers, std::chrono::milliseconds deadline,
                                      qint64 maxBytes) {
    QNetworkRequest req(url);
    req.setRawHeader("apikey", anonKey_.toUtf8());
    const QString token = accessToken();
    req.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? anonKey_ : token).toUtf8());
    // Caller headers are set after the defaults and replace them, which is how AuthKind::Anon
    // sends the anonymous key even while a session exists.
    for (const auto& [k, v] : headers) req.setRawHeader(k, v);
    Reply r = co_await send(&nam_, verb, req, body, deadline, maxBytes);
    // tooLarge is tested before timedOut, so an oversized reply reports as a failed connection
    // rather than a timeout.
    if (!r.answered()) {
        // The server may have done what was asked before its reply ran past the cap: like a cut connection.
        if (r.tooLarge) throw NetworkError(tooLargeText());
        if (r.timedOut) throw NetworkError(QStringLiteral("Сервер не ответил вовремя"), NetworkFault::TimedOut);
        throw NetworkError(QStringLiteral("Нет соединения с сервером"));
    }
    co_return r;
}

QCoro::Task<QJsonValue> Client::rpc(QString function, QJsonObject args) {
    // The function name is percent-encoded, so "a/b" becomes "a%2Fb" and stays one path segment.
    const QUrl url(restRoot() + QStringLiteral("/rpc/") + QString::fromLatin1(QUrl::toPercentEncoding(function)),
                   QUrl::StrictMode);
    const Reply r = co_await request("POST", url, args, {});
    // Any non-success status throws the REST error built from the reply; otherwise the reply's
    // JSON is returned.
    if (!r.success()) throw restErrorOf(r);
    co_return r.json();
}

}  // namespace backend
