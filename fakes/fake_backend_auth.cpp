// The auth service of the fake backend: users, one-time codes, sessions with rotating refresh tokens, sign-out.
#include "fakes/fake_backend.h"
#include "fakes/fake_backend_internal.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace fakes {

using namespace detail;

namespace {

// The error shape that the auth endpoints answer with, the numeric code repeated inside the body.
QJsonObject msgBody(int code, const QString& errorCode, const QString& msg) {
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("error_code"), errorCode}, {QStringLiteral("msg"), msg}};
}

}  // namespace

// ---- users and tokens ----

QString FakeBackend::addUser(const QString& email, const QString& password) {
    // The lookup key is the lower-case e-mail, but the e-mail is stored as given. For an existing
    // user the id stays the same, an empty password leaves the old one in place, and no second
    // profile is made.
    const QString key = email.toLower();
    auto it = users_.find(key);
    if (it == users_.end()) {
        it = users_.insert(key, User{uuid(), email, password, QDateTime::currentDateTimeUtc()});
        addProfile(it->id);
    } else if (!password.isEmpty()) {
        it->password = password;
    }
    return it->id;
}

// Goes through insertRow, the path without row rules, so the new profile is broadcast like any
// other change.
void FakeBackend::addProfile(const QString& uid) {
    // As the service's sign-up does: the new account's row, not onboarded, everything else still empty.
    insertRow(QStringLiteral("profiles"), QJsonObject{{QStringLiteral("id"), uid},
                                                      {QStringLiteral("display_name"), QJsonValue()},
                                                      {QStringLiteral("name_aliases"), QJsonValue()},
                                                      {QStringLiteral("roles"), QJsonValue()},
                                                      {QStringLiteral("grade"), QJsonValue()},
                                                      {QStringLiteral("default_mode"), QJsonValue()},
                                                      {QStringLiteral("onboarded"), false},
                                                      {QStringLiteral("is_admin"), false}});
}

// An unknown e-mail gives a default User, so the answer is an empty id.
QString FakeBackend::userId(const QString& email) const { return users_.value(email.toLower()).id; }

QString FakeBackend::lastCode(const QString& email) const { return codes_.value(email.toLower()).code; }
QString FakeBackend::lastAuthCode(const QString& email) const { return codes_.value(email.toLower()).authCode; }

// A linear scan, since users_ is keyed by e-mail and not by id.
const FakeBackend::User* FakeBackend::userById(const QString& uid) const {
    for (const auto& u : users_)
        if (u.id == uid) return &u;
    return nullptr;
}

QJsonObject FakeBackend::userJson(const User& u) const {
    return QJsonObject{{QStringLiteral("id"), u.id},
                       {QStringLiteral("aud"), QStringLiteral("authenticated")},
                       {QStringLiteral("role"), QStringLiteral("authenticated")},
                       {QStringLiteral("email"), u.email},
                       {QStringLiteral("created_at"), u.createdAt.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("app_metadata"), QJsonObject{{QStringLiteral("provider"), QStringLiteral("email")}}},
                       {QStringLiteral("user_metadata"), QJsonObject()}};
}

// The access entry records its refresh token so that logout can remove both. expires_at is now
// plus the lifetime: at 1000 with 3600 it is 4600, and a negative lifetime gives a token that is
// already expired. An unknown uid yields an empty user object.
QJsonObject FakeBackend::sessionFor(const QString& uid) {
    const QString at = token("at-");
    const QString rt = token("rt-");
    const qint64 expiresAt = nowSecs() + tokenLifetime_;
    access_.insert(at, Access{uid, expiresAt, rt});
    refresh_.insert(rt, Refresh{uid, false});
    const User* u = userById(uid);
    return QJsonObject{{QStringLiteral("access_token"), at},
                       {QStringLiteral("token_type"), QStringLiteral("bearer")},
                       {QStringLiteral("expires_in"), tokenLifetime_},
                       {QStringLiteral("expires_at"), expiresAt},
                       {QStringLiteral("refresh_token"), rt},
                       {QStringLiteral("user"), u ? userJson(*u) : QJsonObject()}};
}

QJsonObject FakeBackend::issueSession(const QString& email) { return sessionFor(addUser(email)); }

// The value is set to one second in the past because userForToken treats expiresAt <= now as
// expired. Refresh tokens keep working.
void FakeBackend::expireAccessTokens() {
    for (auto& a : access_) a.expiresAt = nowSecs() - 1;
}

// With the map cleared, a later refresh answers refresh_token_not_found, not
// refresh_token_already_used.
void FakeBackend::revokeRefreshTokens() { refresh_.clear(); }

// A token whose expiry equals the current second already counts as expired.
QString FakeBackend::userForToken(const QString& accessToken) const {
    const auto it = access_.find(accessToken);
    if (it == access_.end() || it->expiresAt <= nowSecs()) return {};
    return it->uid;
}

// The key may come from the apikey header or from the query. A bearer equal to the anon key means
// anonymous. An unknown bearer sets invalid and leaves anon true. A known but expired token still
// reports its uid and sets expired, so each handler decides how to answer.
FakeBackend::Caller FakeBackend::caller(const Exchange& ex) const {
    Caller c;
    QByteArray key = ex.header("apikey");
    if (key.isEmpty()) key = ex.query.queryItemValue(QStringLiteral("apikey")).toUtf8();
    c.keyOk = key == anonKey_.toUtf8();
    const QByteArray auth = ex.header("authorization");
    if (!auth.startsWith("Bearer ")) return c;
    const QString bearer = QString::fromUtf8(auth.mid(7));
    if (bearer == anonKey_) return c;
    const auto it = access_.find(bearer);
    if (it == access_.end()) {
        c.invalid = true;
        return c;
    }
    c.anon = false;
    c.uid = it->uid;
    c.expired = it->expiresAt <= nowSecs();
    return c;
}
// ---- auth ----

void FakeBackend::handleAuth(Exchange& ex, const QString& sub) {
    // A body that is not a JSON object reads as an empty object, so every field lookup below gives
    // its default.
    const QJsonObject body = QJsonDocument::fromJson(ex.body).object();
    const QString grant = ex.query.queryItemValue(QStringLiteral("grant_type"));
    if (ex.method == "POST" && sub == QLatin1String("otp")) {
        const QString email = body.value(QStringLiteral("email")).toString();
        // Requires exactly one @, no whitespace, and a dot with text on both sides after the @.
        static const QRegularExpression rx(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (!rx.match(email).hasMatch())
            return ex.json(400, msgBody(400, QStringLiteral("validation_failed"),
                                        QStringLiteral("Unable to validate email address: invalid format")));
        if (!users_.contains(email.toLower())) {
            // create_user defaults to true when absent, so an unknown e-mail gets an account
            // unless the request opts out.
            if (!body.value(QStringLiteral("create_user")).toBool(true))
                return ex.json(422, msgBody(422, QStringLiteral("otp_disabled"), QStringLiteral("Signups not allowed for otp")));
            addUser(email);
        }
        Code c;
        // Six digits, zero-padded: 4217 becomes "004217".
        c.code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
        c.challenge = body.value(QStringLiteral("code_challenge")).toString();
        c.authCode = uuid();
        c.expires = QDateTime::currentDateTimeUtc().addSecs(3600);
        // A new code replaces the previous one for that e-mail, so an earlier code stops
        // verifying.
        codes_.insert(email.toLower(), c);
        emit codeSent(email, c.code);
        emit changed();
        return ex.json(200, QJsonObject());
    }
    if (ex.method == "POST" && sub == QLatin1String("verify")) {
        const QString email = body.value(QStringLiteral("email")).toString().toLower();
        const auto it = codes_.find(email);
        // The type must be "email", and the code must match and not be past its hour. Any failure
        // gets the same 403.
        if (body.value(QStringLiteral("type")).toString() != QLatin1String("email") || it == codes_.end() ||
            it->code != body.value(QStringLiteral("token")).toString() || it->expires < QDateTime::currentDateTimeUtc())
            return ex.json(403, msgBody(403, QStringLiteral("otp_expired"), QStringLiteral("Token has expired or is invalid")));
        // The code is consumed on success, so a second verify with it gets 403.
        codes_.erase(it);
        emit changed();
        return ex.json(200, sessionFor(users_.value(email).id));
    }
    if (ex.method == "POST" && sub == QLatin1String("token") && grant == QLatin1String("password")) {
        const auto u = users_.find(body.value(QStringLiteral("email")).toString().toLower());
        // A user without a password, such as one made by a one-time code, can never sign in this
        // way.
        if (u == users_.end() || u->password.isEmpty() || u->password != body.value(QStringLiteral("password")).toString())
            return ex.json(400, msgBody(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials")));
        emit changed();
        return ex.json(200, sessionFor(u->id));
    }
    if (ex.method == "POST" && sub == QLatin1String("token") && grant == QLatin1String("refresh_token")) {
        // Counted before any check, so failed refresh attempts are included.
        ++refreshCount_;
        const QString rt = body.value(QStringLiteral("refresh_token")).toString();
        auto it = refresh_.find(rt);
        if (it == refresh_.end())
            return ex.json(400, msgBody(400, QStringLiteral("refresh_token_not_found"),
                                        QStringLiteral("Invalid Refresh Token: Refresh Token Not Found")));
        if (it->used)
            return ex.json(400, msgBody(400, QStringLiteral("refresh_token_already_used"),
                                        QStringLiteral("Invalid Refresh Token: Already Used")));
        // The entry stays in the map marked used, so a reuse answers already_used rather than
        // not_found.
        it->used = true;  // rotation: each refresh token works once
        const QString uid = it->uid;
        emit changed();
        return ex.json(200, sessionFor(uid));
    }
    if (ex.method == "POST" && sub == QLatin1String("token") && grant == QLatin1String("pkce")) {
        const QString authCode = body.value(QStringLiteral("auth_code")).toString();
        const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
        // The verifier is checked with SHA-256 and Base64url without padding against the challenge
        // stored at /otp. On a mismatch the loop stops and the code is kept, so a later exchange
        // with the right verifier still works.
        for (auto it = codes_.begin(); it != codes_.end(); ++it) {
            if (it->authCode != authCode) continue;
            const QString challenge = QString::fromLatin1(
                QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
            if (challenge != it->challenge) break;
            const QString uid = users_.value(it.key()).id;
            codes_.erase(it);
            return ex.json(200, sessionFor(uid));
        }
        return ex.json(400, msgBody(400, QStringLiteral("flow_state_not_found"), QStringLiteral("invalid flow state, no valid flow state found")));
    }
    if (ex.method == "POST" && sub == QLatin1String("logout")) {
        const QByteArray auth = ex.header("authorization");
        // The token is not checked for expiry, so an expired session can still sign out. Only this
        // session's access and refresh tokens are removed, and other sessions of the user stay
        // valid.
        const auto it = access_.find(QString::fromUtf8(auth.mid(7)));
        if (!auth.startsWith("Bearer ") || it == access_.end())
            return ex.json(401, msgBody(401, QStringLiteral("no_authorization"), QStringLiteral("This endpoint requires a valid Bearer token")));
        refresh_.remove(it->refresh);
        access_.erase(it);
        emit changed();
        return ex.reply(204);
    }
    if (ex.method == "GET" && sub == QLatin1String("user")) {
        // userForToken rejects expired tokens, so an expired session gets 401 here.
        const QString uid = userForToken(QString::fromUtf8(ex.header("authorization").mid(7)));
        const User* u = userById(uid);
        if (!u) return ex.json(401, msgBody(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT")));
        return ex.json(200, userJson(*u));
    }
    // Also the answer for a known path with the wrong method or grant type.
    ex.json(404, msgBody(404, QStringLiteral("not_found"), QStringLiteral("Not found")));
}

}  // namespace fakes
