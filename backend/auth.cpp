/*
 * Keeps the signed-in session of the auth service. It loads the session from a SessionStore at
 * start, takes new ones from sign-in calls, refreshes them before expiry on a single-shot timer,
 * and clears them on sign-out. Each new session goes through adopt, which stores it, hands its
 * access token to the realtime client, reschedules the timer and emits stateChanged; dropSession
 * undoes all of that. Concurrent callers of refreshSession wait on the Flight already running
 * instead of sending another request. Sign-in by emailed code keeps a PKCE verifier in preferences
 * until a code is verified or exchanged.
 */
#include "backend/auth.h"

#include "backend/client.h"
#include "backend/errors.h"
#include "backend/log.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"
#include "core/preferences.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <qcoro/qcorosignal.h>

namespace backend {

// With QtCriticalMsg as the threshold, the qCDebug and qCWarning lines below print only when
// logging rules enable this category.
Q_LOGGING_CATEGORY(lcBackend, "kelvora.backend", QtCriticalMsg)

namespace {

// Whole seconds since the epoch, the same unit that Session::fromJson is given and that expiresAt
// is compared against.
qint64 nowSecs() { return core::now().toSecsSinceEpoch(); }

QString newVerifier() {
    // 64 random bytes as base64url: 86 characters, inside the 43..128 that PKCE allows.
    QByteArray bytes(64, Qt::Uninitialized);
    // QRandomGenerator::system draws from the operating system's secure random source, as a
    // verifier needs.
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString challengeOf(const QString& verifier) {
    // The S256 challenge is the base64url of the verifier's SHA-256 digest: 32 bytes give 43
    // characters once the padding is dropped.
    const auto digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

// Returns the first non-empty string among these keys, in this order. With none present, e.g.
// status 503, the text is "HTTP 503".
QString authMessage(const QJsonObject& body, int status) {
    for (const char* key : {"msg", "message", "error_description", "error"}) {
        const auto v = body.value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty()) return v.toString();
    }
    return QStringLiteral("HTTP %1").arg(status);
}

// Shared between the running refresh and its waiters. result or failure is set before done is
// emitted, so waiters read one or the other.
struct AuthClient::Flight : QObject {
    Q_OBJECT
public:
    std::optional<Session> result;
    std::exception_ptr failure;
signals:
    void done();
};

// On timeout, a refresh runs in the background. Success reschedules through adopt. Any failure
// retries after retrySecs_, but only while a session remains and auto-refresh is on; a refused
// token has already dropped the session, so that case stops retrying.
AuthClient::AuthClient(Client* client, std::unique_ptr<SessionStore> store, QString storageKey)
    : client_(client), store_(std::move(store)), storageKey_(std::move(storageKey)) {
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] {
        core::launch(this, [](AuthClient* self) -> QCoro::Task<> {
            // The client can be destroyed while the refresh is awaited; every later member access
            // goes through this guard.
            QPointer<AuthClient> guard(self);
            try {
                co_await self->refreshSession();
            } catch (const NetworkError& e) {
                // No answer: keep the session and try again a little later.
                qCDebug(lcBackend) << "session not refreshed, trying again later:" << e.message();
                if (guard && guard->session_ && guard->autoRefresh_) guard->refreshTimer_.start(guard->retrySecs_ * 1000);
            } catch (...) {
                qCWarning(lcBackend) << "session not refreshed:" << core::errorText(std::current_exception());
                if (guard && guard->session_ && guard->autoRefresh_) guard->refreshTimer_.start(guard->retrySecs_ * 1000);
            }
        }(this), {});
    });
}

AuthClient::~AuthClient() = default;

void AuthClient::setAutoRefresh(bool on) {
    autoRefresh_ = on;
    // Turning it on schedules from the current session at once, so a session that is already due
    // refreshes immediately.
    if (!on) refreshTimer_.stop();
    else scheduleRefresh();
}

void AuthClient::scheduleRefresh() {
    refreshTimer_.stop();
    if (!session_ || !autoRefresh_) return;
    // Fires marginSecs_ before expiry, or at once when that moment has passed. For example,
    // expiring in 3600 s with a 60 s margin gives 3540 s.
    const qint64 in = std::max<qint64>(0, session_->expiresAt - marginSecs_ - nowSecs());
    // QTimer takes an int of milliseconds: cap far-off expiries at a day, the timer then simply re-checks.
    refreshTimer_.start(int(std::min<qint64>(in, 86400) * 1000));
}

QCoro::Task<> AuthClient::initialize() {
    std::optional<QByteArray> stored;
    try {
        // A failed read is treated like an empty store: no session.
        stored = co_await store_->load();
    } catch (...) {
        qCWarning(lcBackend) << "stored session not read:" << core::errorText(std::current_exception());
    }
    if (stored) {
        const auto doc = QJsonDocument::fromJson(*stored);
        // Bad JSON, a non-object, or an incomplete session all leave session_ empty.
        if (doc.isObject()) session_ = Session::fromJson(doc.object(), nowSecs());
    }
    // Emitted whether or not a session was found, so listeners learn that loading has finished.
    emit stateChanged(AuthEvent::InitialSession);
    if (session_) {
        client_->realtime().setAuth(session_->accessToken);
        // An expired session stays the current one; the timer fires at once and refreshes it in the background.
        scheduleRefresh();
    }
}

QCoro::Task<> AuthClient::adopt(Session s, AuthEvent event) {
    // The session is set before storing, so it is current even when the save fails. The signal
    // comes last, after the token and timer are updated, so listeners see the new state in place.
    session_ = std::move(s);
    try {
        co_await store_->save(QJsonDocument(session_->toJson()).toJson(QJsonDocument::Compact));
    } catch (...) {
        // The session still works for this run; it just will not survive a restart.
        qCWarning(lcBackend) << "session not stored:" << core::errorText(std::current_exception());
    }
    client_->realtime().setAuth(session_->accessToken);
    scheduleRefresh();
    emit stateChanged(event);
}

QCoro::Task<> AuthClient::dropSession() {
    // stateChanged fires only when there was a session, so dropping again stays silent; the store
    // and the realtime token are cleared either way.
    const bool had = session_.has_value();
    session_.reset();
    refreshTimer_.stop();
    try {
        co_await store_->clear();
    } catch (...) {
        qCWarning(lcBackend) << "stored session not cleared:" << core::errorText(std::current_exception());
    }
    client_->realtime().setAuth({});
    if (had) emit stateChanged(AuthEvent::SignedOut);
}

// The error code is error_code, falling back to error. If the client is destroyed during the
// request, the session is still returned but not adopted.
QCoro::Task<Session> AuthClient::takeSession(QByteArray path, QJsonObject body, AuthEvent event) {
    QPointer<AuthClient> guard(this);
    const Reply r = co_await client_->request("POST", client_->authUrl(QString::fromLatin1(path)), body, {},
                                              Client::AuthKind::Anon, limits::kSmall);
    const QJsonObject obj = r.json().toObject();
    if (!r.success()) throw AuthError(authMessage(obj, r.status), r.status,
                                      obj.value(QStringLiteral("error_code")).toString(obj.value(QStringLiteral("error")).toString()), obj);
    auto s = Session::fromJson(obj, nowSecs());
    if (!s) throw AuthError(QStringLiteral("Сервер авторизации вернул неполную сессию"), r.status);
    if (guard) co_await guard->adopt(*s, event);
    co_return *s;
}

QCoro::Task<> AuthClient::signInWithOtp(QString email, NewAccount newAccount) {
    const QString verifier = newVerifier();
    // Each code request replaces the stored verifier, so only the most recent request's code can
    // be exchanged.
    core::Preferences::instance().set(verifierKey(), verifier);
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("data"), QJsonObject());
    // The session arrives later, from verifyOtp or exchangeCodeForSession; this call only asks for
    // the code and throws on an error reply.
    body.insert(QStringLiteral("create_user"), newAccount == NewAccount::Allowed);
    body.insert(QStringLiteral("gotrue_meta_security"), QJsonObject());
    body.insert(QStringLiteral("code_challenge"), challengeOf(verifier));
    body.insert(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
    const Reply r = co_await client_->request("POST", client_->authUrl(QStringLiteral("/otp")), body, {},
                                              Client::AuthKind::Anon, limits::kSmall);
    if (!r.success()) {
        const auto obj = r.json().toObject();
        throw AuthError(authMessage(obj, r.status), r.status, obj.value(QStringLiteral("error_code")).toString(), obj);
    }
}

QCoro::Task<Session> AuthClient::verifyOtp(QString email, QString token) {
    QJsonObject body;
    body.insert(QStringLiteral("type"), QStringLiteral("email"));
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("token"), token);
    body.insert(QStringLiteral("gotrue_meta_security"), QJsonObject());
    auto s = co_await takeSession("/verify", body, AuthEvent::SignedIn);
    // The verifier is forgotten only after a successful exchange; a thrown error leaves it in
    // place for another try.
    forgetVerifier();
    co_return s;
}

QCoro::Task<Session> AuthClient::signInWithPassword(QString email, QString password) {
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("gotrue_meta_security"), QJsonObject());
    co_return co_await takeSession("/token?grant_type=password", body, AuthEvent::SignedIn);
}

QCoro::Task<Session> AuthClient::exchangeCodeForSession(QString authCode) {
    const auto verifier = core::Preferences::instance().string(verifierKey());
    // Without the verifier saved by signInWithOtp, the exchange cannot be sent; status 0 marks an
    // error raised locally.
    if (!verifier) throw AuthError(QStringLiteral("Нет кода подтверждения для этого входа"), 0);
    QJsonObject body;
    body.insert(QStringLiteral("auth_code"), authCode);
    body.insert(QStringLiteral("code_verifier"), *verifier);
    auto s = co_await takeSession("/token?grant_type=pkce", body, AuthEvent::SignedIn);
    forgetVerifier();
    co_return s;
}

bool AuthClient::refusesRefreshToken(int status, const QJsonObject& body) {
    // Only 4xx replies with one of these codes count. For example, 400 with error "invalid_grant"
    // is a refusal, while 429 or any 5xx is not.
    if (status < 400 || status >= 500) return false;
    static const QStringList refusals{QStringLiteral("refresh_token_not_found"),
                                      QStringLiteral("refresh_token_already_used"),
                                      QStringLiteral("session_not_found"), QStringLiteral("session_expired"),
                                      QStringLiteral("invalid_grant")};
    return refusals.contains(body.value(QStringLiteral("error_code")).toString()) ||
           refusals.contains(body.value(QStringLiteral("error")).toString());
}

QCoro::Task<Session> AuthClient::refreshSession() {
    // A caller arriving while a refresh runs waits on the same Flight and gets the same session or
    // the same exception.
    if (auto f = flight_) {
        co_await qCoro(f.get(), &Flight::done);
        if (f->failure) std::rethrow_exception(f->failure);
        Session out = *f->result;  // a copy: co_return moves from what it is given
        co_return out;
    }
    // Without a session there is no refresh token to send; the caller gets session_missing.
    if (!session_) throw AuthError(QStringLiteral("Нет сессии"), 0, QStringLiteral("session_missing"));
    auto f = std::make_shared<Flight>();
    flight_ = f;
    QPointer<AuthClient> guard(this);
    try {
        f->result = co_await runRefresh(session_->refreshToken);
    } catch (...) {
        f->failure = std::current_exception();
    }
    // The Flight is cleared before done is emitted, so a waiter that calls again starts a new
    // request rather than joining the finished one.
    if (guard && guard->flight_ == f) guard->flight_.reset();
    emit f->done();
    if (f->failure) std::rethrow_exception(f->failure);
    Session out = *f->result;  // the waiters still read the shared result
    co_return out;
}

QCoro::Task<Session> AuthClient::runRefresh(QString refreshToken) {
    QPointer<AuthClient> guard(this);
    QJsonObject body;
    body.insert(QStringLiteral("refresh_token"), refreshToken);
    const Reply r = co_await client_->request("POST", client_->authUrl(QStringLiteral("/token?grant_type=refresh_token")),
                                              body, {}, Client::AuthKind::Anon, limits::kSmall);
    const QJsonObject obj = r.json().toObject();
    if (!r.success()) {
        const QString code = obj.value(QStringLiteral("error_code")).toString(obj.value(QStringLiteral("error")).toString());
        // Only the service's explicit verdict on the refresh token ends the session; a server in trouble does not.
        if (guard && refusesRefreshToken(r.status, obj) && guard->session_ &&
            guard->session_->refreshToken == refreshToken)
            co_await guard->dropSession();
        throw AuthError(authMessage(obj, r.status), r.status, code, obj);
    }
    auto s = Session::fromJson(obj, nowSecs());
    if (!s) throw AuthError(QStringLiteral("Сервер авторизации вернул неполную сессию"), r.status);
    // A sign-out while the request ran wins over its answer.
    if (guard && guard->session_) co_await guard->adopt(*s, AuthEvent::TokenRefreshed);
    co_return *s;
}

QCoro::Task<> AuthClient::signOut() {
    // The session ends here first: a server that is down or slow (or a process that is closed meanwhile) must
    // never leave the user signed in on this machine. The server is told afterwards, with the token it issued.
    const QString token = session_ ? session_->accessToken : QString();
    Client* client = client_;
    co_await dropSession();
    forgetVerifier();
    // Without an access token there is nothing to tell the server.
    if (token.isEmpty()) co_return;
    try {
        const QList<QPair<QByteArray, QByteArray>> bearer{{"Authorization", "Bearer " + token.toUtf8()}};
        // Sent with the old token as an explicit bearer header. scope=local asks to end only this
        // session, and a failure is only logged because the local session is already gone.
        co_await client->request("POST", client->authUrl(QStringLiteral("/logout?scope=local")), QJsonValue(), bearer,
                                 Client::AuthKind::User, limits::kSmall);
    } catch (...) {
        qCDebug(lcBackend) << "sign-out not confirmed by the server:" << core::errorText(std::current_exception());
    }
}

void AuthClient::forgetVerifier() {
    try {
        core::Preferences::instance().remove(verifierKey());
    } catch (...) {
        // A stale verifier is harmless: the next code request replaces it.
        qCDebug(lcBackend) << "sign-in verifier not removed:" << core::errorText(std::current_exception());
    }
}

}  // namespace backend

#include "auth.moc"
