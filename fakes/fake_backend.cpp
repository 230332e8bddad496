#include "fakes/fake_backend.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

namespace fakes {

namespace {

QString token(const char* prefix) {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::global()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(prefix) +
           QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }

QString nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

QJsonObject msgBody(int code, const QString& errorCode, const QString& msg) {
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("error_code"), errorCode}, {QStringLiteral("msg"), msg}};
}

QJsonObject pgError(const QString& code, const QString& message, const QString& details = {}) {
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("details"), details.isEmpty() ? QJsonValue() : QJsonValue(details)},
                       {QStringLiteral("hint"), QJsonValue()}};
}

QJsonObject storageError(const QString& status, const QString& error, const QString& message) {
    return QJsonObject{{QStringLiteral("statusCode"), status}, {QStringLiteral("error"), error}, {QStringLiteral("message"), message}};
}

QString textOf(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d))) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isNull() || v.isUndefined()) return QString();
    return QString::fromUtf8(QJsonDocument(v.isObject() ? QJsonDocument(v.toObject()) : QJsonDocument(v.toArray())).toJson(QJsonDocument::Compact));
}

int cmp(const QJsonValue& a, const QString& b) {
    if (a.isDouble()) {
        bool ok = false;
        const double d = b.toDouble(&ok);
        if (ok) return a.toDouble() < d ? -1 : (a.toDouble() > d ? 1 : 0);
    }
    return QString::compare(textOf(a), b);
}

bool likeMatch(const QString& text, QString pattern, bool ci) {
    QString re = QRegularExpression::escape(pattern.replace(QLatin1Char('*'), QLatin1Char('%')));
    re.replace(QStringLiteral("%"), QStringLiteral(".*")).replace(QStringLiteral("_"), QStringLiteral("."));
    QRegularExpression rx(QStringLiteral("^") + re + QStringLiteral("$"),
                          ci ? QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                             : QRegularExpression::DotMatchesEverythingOption);
    return rx.match(text).hasMatch();
}

// One PostgREST filter "op.value" (with an optional "not." in front) against a value.
bool matchFilter(const QJsonValue& v, QString expr) {
    bool negate = false;
    if (expr.startsWith(QLatin1String("not."))) {
        negate = true;
        expr = expr.mid(4);
    }
    const QString op = expr.section(QLatin1Char('.'), 0, 0);
    const QString arg = expr.section(QLatin1Char('.'), 1);
    const bool isNull = v.isNull() || v.isUndefined();
    bool r = false;
    if (op == QLatin1String("eq")) r = !isNull && textOf(v) == arg;
    else if (op == QLatin1String("neq")) r = !isNull && textOf(v) != arg;
    else if (op == QLatin1String("gt")) r = !isNull && cmp(v, arg) > 0;
    else if (op == QLatin1String("gte")) r = !isNull && cmp(v, arg) >= 0;
    else if (op == QLatin1String("lt")) r = !isNull && cmp(v, arg) < 0;
    else if (op == QLatin1String("lte")) r = !isNull && cmp(v, arg) <= 0;
    else if (op == QLatin1String("like")) r = !isNull && likeMatch(textOf(v), arg, false);
    else if (op == QLatin1String("ilike")) r = !isNull && likeMatch(textOf(v), arg, true);
    else if (op == QLatin1String("is")) {
        if (arg == QLatin1String("null")) r = isNull;
        else if (arg == QLatin1String("true")) r = v.isBool() && v.toBool();
        else if (arg == QLatin1String("false")) r = v.isBool() && !v.toBool();
    } else if (op == QLatin1String("in")) {
        QString list = arg;
        if (list.startsWith(QLatin1Char('('))) list = list.mid(1);
        if (list.endsWith(QLatin1Char(')'))) list.chop(1);
        for (QString item : list.split(QLatin1Char(','))) {
            if (item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"'))) item = item.mid(1, item.size() - 2);
            if (!isNull && textOf(v) == item) r = true;
        }
    }
    return negate ? !r : r;
}

struct Embed {
    QString table;
    bool inner = false;
    QStringList columns;
};

struct Select {
    QStringList columns;  // empty: all
    QList<Embed> embeds;
};

Select parseSelect(const QString& s) {
    Select out;
    int depth = 0;
    QString cur;
    QStringList parts;
    for (const QChar c : s) {
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) parts << cur;
    for (QString p : parts) {
        p = p.trimmed();
        const int paren = p.indexOf(QLatin1Char('('));
        if (paren > 0 && p.endsWith(QLatin1Char(')'))) {
            Embed e;
            QString name = p.left(paren);
            if (name.contains(QLatin1Char(':'))) name = name.section(QLatin1Char(':'), 1);
            e.inner = name.endsWith(QLatin1String("!inner"));
            e.table = name.section(QLatin1Char('!'), 0, 0);
            for (const auto& c : p.mid(paren + 1, p.size() - paren - 2).split(QLatin1Char(',')))
                if (c.trimmed() != QLatin1String("*")) e.columns << c.trimmed();
            out.embeds << e;
        } else if (p != QLatin1String("*")) {
            out.columns << p;
        } else {
            out.columns.clear();
            out.columns << QStringLiteral("*");
        }
    }
    if (out.columns.contains(QStringLiteral("*"))) out.columns.clear();
    return out;
}

QJsonObject project(const QJsonObject& row, const QStringList& columns) {
    if (columns.isEmpty()) return row;
    QJsonObject o;
    for (const auto& c : columns) o.insert(c, row.value(c).isUndefined() ? QJsonValue() : row.value(c));
    return o;
}

// The foreign key of an embedded table: recordings -> recording_id.
QString foreignKey(const QString& table) {
    QString singular = table;
    if (singular.endsWith(QLatin1Char('s'))) singular.chop(1);
    return singular + QStringLiteral("_id");
}

QList<QPair<QString, QString>> rawParams(const QByteArray& rawQuery) {
    QList<QPair<QString, QString>> out;
    for (const QByteArray& part : rawQuery.split('&')) {
        if (part.isEmpty()) continue;
        const int eq = part.indexOf('=');
        const QByteArray k = eq < 0 ? part : part.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({QUrl::fromPercentEncoding(QByteArray(k).replace('+', ' ')),
                    QUrl::fromPercentEncoding(QByteArray(v).replace('+', ' '))});
    }
    return out;
}

}  // namespace

FakeBackend::FakeBackend(QString anonKey, QObject* parent) : QObject(parent), anonKey_(std::move(anonKey)) {}

FakeBackend::~FakeBackend() {
    for (auto& s : sockets_) {
        s.ws->disconnect(this);
        s.ws->abort();
        s.ws->deleteLater();
    }
}

quint16 FakeBackend::listen(quint16 port) {
    own_ = std::make_unique<HttpFront>();
    mount(own_.get());
    return own_->listen(port);
}

void FakeBackend::close() {
    if (front_) front_->close();
    dropLiveSockets();
}

QString FakeBackend::url() const { return front_ ? front_->url() : QString(); }

void FakeBackend::mount(HttpFront* front) {
    front_ = front;
    for (const char* prefix : {"/auth/v1/", "/rest/v1/", "/storage/v1/"})
        front->addHandler(QString::fromLatin1(prefix), [this](Exchange& ex) { route(ex); });
    front->addWebSocket(QStringLiteral("/realtime/v1/websocket"),
                        [this](std::unique_ptr<QWebSocket> ws) { onSocket(std::move(ws)); });
}

// ---- faults and log ----

void FakeBackend::failNext(const QString& prefix, int times, int status, const QByteArray& body) {
    faults_.append({prefix, times, status, body});
}

void FakeBackend::setDelay(const QString& prefix, int ms) {
    if (ms <= 0) delays_.remove(prefix);
    else delays_.insert(prefix, ms);
}

void FakeBackend::clearFaults() {
    faults_.clear();
    delays_.clear();
}

int FakeBackend::count(const QByteArray& method, const QString& pathPrefix) const {
    return int(std::count_if(log_.begin(), log_.end(), [&](const LoggedRequest& r) {
        return (method.isEmpty() || r.method == method) && r.path.startsWith(pathPrefix);
    }));
}

// ---- users and tokens ----

QString FakeBackend::addUser(const QString& email, const QString& password) {
    const QString key = email.toLower();
    auto it = users_.find(key);
    if (it == users_.end()) it = users_.insert(key, User{uuid(), email, password, QDateTime::currentDateTimeUtc()});
    else if (!password.isEmpty()) it->password = password;
    return it->id;
}

QString FakeBackend::userId(const QString& email) const { return users_.value(email.toLower()).id; }

QString FakeBackend::lastCode(const QString& email) const { return codes_.value(email.toLower()).code; }
QString FakeBackend::lastAuthCode(const QString& email) const { return codes_.value(email.toLower()).authCode; }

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

void FakeBackend::expireAccessTokens() {
    for (auto& a : access_) a.expiresAt = nowSecs() - 1;
}

void FakeBackend::revokeRefreshTokens() { refresh_.clear(); }

QString FakeBackend::userForToken(const QString& accessToken) const {
    const auto it = access_.find(accessToken);
    if (it == access_.end() || it->expiresAt <= nowSecs()) return {};
    return it->uid;
}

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

// ---- routing ----

void FakeBackend::route(Exchange& ex) {
    log_.append({ex.method, ex.path, ex.rawQuery, ex.headers, ex.body});
    for (auto it = delays_.cbegin(); it != delays_.cend(); ++it)
        if (ex.path.startsWith(it.key())) ex.delayMs = std::max(ex.delayMs, it.value());
    for (int i = 0; i < faults_.size(); ++i) {
        auto& f = faults_[i];
        if (!ex.path.startsWith(f.prefix)) continue;
        const int status = f.status;
        const QByteArray body = f.body;
        if (--f.times <= 0) faults_.removeAt(i);
        ex.reply(status, body, {{"Content-Type", "application/json"}});
        return;
    }
    const Caller who = caller(ex);
    if (!who.keyOk && !ex.path.startsWith(QLatin1String("/storage/v1/object/sign/"))) {
        ex.json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}});
        return;
    }
    if (ex.path.startsWith(QLatin1String("/auth/v1/"))) handleAuth(ex, ex.path.mid(9));
    else if (ex.path.startsWith(QLatin1String("/rest/v1/"))) handleRest(ex, ex.path.mid(9), who);
    else if (ex.path.startsWith(QLatin1String("/storage/v1/upload/resumable"))) handleTus(ex, ex.path.mid(28), who);
    else if (ex.path.startsWith(QLatin1String("/storage/v1/"))) handleStorage(ex, ex.path.mid(12), who);
}

// ---- auth ----

void FakeBackend::handleAuth(Exchange& ex, const QString& sub) {
    const QJsonObject body = QJsonDocument::fromJson(ex.body).object();
    const QString grant = ex.query.queryItemValue(QStringLiteral("grant_type"));
    if (ex.method == "POST" && sub == QLatin1String("otp")) {
        const QString email = body.value(QStringLiteral("email")).toString();
        static const QRegularExpression rx(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (!rx.match(email).hasMatch())
            return ex.json(400, msgBody(400, QStringLiteral("validation_failed"),
                                        QStringLiteral("Unable to validate email address: invalid format")));
        if (!users_.contains(email.toLower())) {
            if (!body.value(QStringLiteral("create_user")).toBool(true))
                return ex.json(422, msgBody(422, QStringLiteral("otp_disabled"), QStringLiteral("Signups not allowed for otp")));
            addUser(email);
        }
        Code c;
        c.code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
        c.challenge = body.value(QStringLiteral("code_challenge")).toString();
        c.authCode = uuid();
        c.expires = QDateTime::currentDateTimeUtc().addSecs(3600);
        codes_.insert(email.toLower(), c);
        emit codeSent(email, c.code);
        emit changed();
        return ex.json(200, QJsonObject());
    }
    if (ex.method == "POST" && sub == QLatin1String("verify")) {
        const QString email = body.value(QStringLiteral("email")).toString().toLower();
        const auto it = codes_.find(email);
        if (body.value(QStringLiteral("type")).toString() != QLatin1String("email") || it == codes_.end() ||
            it->code != body.value(QStringLiteral("token")).toString() || it->expires < QDateTime::currentDateTimeUtc())
            return ex.json(403, msgBody(403, QStringLiteral("otp_expired"), QStringLiteral("Token has expired or is invalid")));
        codes_.erase(it);
        emit changed();
        return ex.json(200, sessionFor(users_.value(email).id));
    }
    if (ex.method == "POST" && sub == QLatin1String("token") && grant == QLatin1String("password")) {
        const auto u = users_.find(body.value(QStringLiteral("email")).toString().toLower());
        if (u == users_.end() || u->password.isEmpty() || u->password != body.value(QStringLiteral("password")).toString())
            return ex.json(400, msgBody(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials")));
        emit changed();
        return ex.json(200, sessionFor(u->id));
    }
    if (ex.method == "POST" && sub == QLatin1String("token") && grant == QLatin1String("refresh_token")) {
        ++refreshCount_;
        const QString rt = body.value(QStringLiteral("refresh_token")).toString();
        auto it = refresh_.find(rt);
        if (it == refresh_.end())
            return ex.json(400, msgBody(400, QStringLiteral("refresh_token_not_found"),
                                        QStringLiteral("Invalid Refresh Token: Refresh Token Not Found")));
        if (it->used)
            return ex.json(400, msgBody(400, QStringLiteral("refresh_token_already_used"),
                                        QStringLiteral("Invalid Refresh Token: Already Used")));
        it->used = true;  // rotation: each refresh token works once
        const QString uid = it->uid;
        emit changed();
        return ex.json(200, sessionFor(uid));
    }
    if (ex.method == "POST" && sub == QLatin1String("token") && grant == QLatin1String("pkce")) {
        const QString authCode = body.value(QStringLiteral("auth_code")).toString();
        const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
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
        const auto it = access_.find(QString::fromUtf8(auth.mid(7)));
        if (!auth.startsWith("Bearer ") || it == access_.end())
            return ex.json(401, msgBody(401, QStringLiteral("no_authorization"), QStringLiteral("This endpoint requires a valid Bearer token")));
        refresh_.remove(it->refresh);
        access_.erase(it);
        emit changed();
        return ex.reply(204);
    }
    if (ex.method == "GET" && sub == QLatin1String("user")) {
        const QString uid = userForToken(QString::fromUtf8(ex.header("authorization").mid(7)));
        const User* u = userById(uid);
        if (!u) return ex.json(401, msgBody(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT")));
        return ex.json(200, userJson(*u));
    }
    ex.json(404, msgBody(404, QStringLiteral("not_found"), QStringLiteral("Not found")));
}

// ---- tables ----

bool FakeBackend::visible(const QString& table, const QJsonObject& row, const QString& uid) const {
    if (uid.isEmpty()) return false;
    if (table == QLatin1String("profiles")) return row.value(QStringLiteral("id")).toString() == uid;
    if (table == QLatin1String("summaries") || table == QLatin1String("segments")) {
        const QString rec = row.value(QStringLiteral("recording_id")).toString();
        for (const auto& r : tables_.value(QStringLiteral("recordings")))
            if (r.value(QStringLiteral("id")).toString() == rec) return r.value(QStringLiteral("user_id")).toString() == uid;
        return false;
    }
    return row.value(QStringLiteral("user_id")).toString() == uid;
}

QJsonObject FakeBackend::withDefaults(const QString& table, QJsonObject row, const QString& uid) const {
    if (!row.contains(QStringLiteral("id"))) row.insert(QStringLiteral("id"), uuid());
    if (!row.contains(QStringLiteral("created_at"))) row.insert(QStringLiteral("created_at"), nowIso());
    const bool owned = table != QLatin1String("profiles") && table != QLatin1String("summaries") &&
                       table != QLatin1String("segments");
    if (owned && !uid.isEmpty() && !row.contains(QStringLiteral("user_id"))) row.insert(QStringLiteral("user_id"), uid);
    if (table == QLatin1String("recordings")) {
        if (!row.contains(QStringLiteral("recorded_at"))) row.insert(QStringLiteral("recorded_at"), row.value(QStringLiteral("created_at")));
        for (const char* k : {"deleted_at", "title", "folder_id", "suggested_folder_id", "processed_at", "stage", "error"})
            if (!row.contains(QLatin1String(k))) row.insert(QLatin1String(k), QJsonValue());
        if (!row.contains(QStringLiteral("status"))) row.insert(QStringLiteral("status"), QStringLiteral("uploading"));
        if (!row.contains(QStringLiteral("favorite"))) row.insert(QStringLiteral("favorite"), false);
    }
    return row;
}

void FakeBackend::emitChange(const QString& table, const QString& type, const QJsonObject& record,
                             const QJsonObject& old, bool fromClient) {
    broadcast(table, type, record, old);
    emit changed();
    if (fromClient && onClientChange) onClientChange(table, type, type == QLatin1String("DELETE") ? old : record);
}

QJsonObject FakeBackend::insertRow(const QString& table, QJsonObject row) {
    row = withDefaults(table, row, row.value(QStringLiteral("user_id")).toString());
    tables_[table].append(row);
    emitChange(table, QStringLiteral("INSERT"), row, {}, false);
    return row;
}

bool FakeBackend::updateRow(const QString& table, const QString& id, const QJsonObject& patch) {
    for (auto& r : tables_[table]) {
        if (r.value(QStringLiteral("id")).toString() != id) continue;
        const QJsonObject old = r;
        for (auto it = patch.begin(); it != patch.end(); ++it) r.insert(it.key(), it.value());
        emitChange(table, QStringLiteral("UPDATE"), r, QJsonObject{{QStringLiteral("id"), id}}, false);
        return true;
    }
    return false;
}

bool FakeBackend::deleteRow(const QString& table, const QString& id) {
    auto& list = tables_[table];
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].value(QStringLiteral("id")).toString() != id) continue;
        list.removeAt(i);
        emitChange(table, QStringLiteral("DELETE"), {}, QJsonObject{{QStringLiteral("id"), id}}, false);
        return true;
    }
    return false;
}

QJsonArray FakeBackend::rows(const QString& table) const {
    QJsonArray out;
    for (const auto& r : tables_.value(table)) out.append(r);
    return out;
}

std::optional<QJsonObject> FakeBackend::row(const QString& table, const QString& id) const {
    for (const auto& r : tables_.value(table))
        if (r.value(QStringLiteral("id")).toString() == id) return r;
    return std::nullopt;
}

QJsonArray FakeBackend::searchRecordings(const QString& q, const QString& uid) const {
    QJsonArray out;
    const QString needle = q.trimmed();
    for (const auto& r : tables_.value(QStringLiteral("recordings"))) {
        if (!visible(QStringLiteral("recordings"), r, uid) || !r.value(QStringLiteral("deleted_at")).isNull()) continue;
        bool hit = r.value(QStringLiteral("title")).toString().contains(needle, Qt::CaseInsensitive);
        const QString id = r.value(QStringLiteral("id")).toString();
        for (const auto& s : tables_.value(QStringLiteral("summaries")))
            if (!hit && s.value(QStringLiteral("recording_id")).toString() == id)
                hit = textOf(s).contains(needle, Qt::CaseInsensitive);
        for (const auto& s : tables_.value(QStringLiteral("segments")))
            if (!hit && s.value(QStringLiteral("recording_id")).toString() == id)
                hit = s.value(QStringLiteral("text")).toString().contains(needle, Qt::CaseInsensitive);
        if (hit) out.append(r);
    }
    return out;
}

void FakeBackend::handleRest(Exchange& ex, const QString& sub, const Caller& who) {
    if (who.invalid) return ex.json(401, pgError(QStringLiteral("PGRST301"), QStringLiteral("JWT invalid")));
    if (who.expired) return ex.json(401, pgError(QStringLiteral("PGRST303"), QStringLiteral("JWT expired")));
    const QString uid = who.uid;

    if (sub.startsWith(QLatin1String("rpc/"))) {
        const QString fn = sub.mid(4);
        const QJsonObject args = QJsonDocument::fromJson(ex.body).object();
        if (fn == QLatin1String("search_recordings"))
            return ex.json(200, searchRecordings(args.value(QStringLiteral("q")).toString(), uid));
        return ex.json(404, pgError(QStringLiteral("PGRST202"), QStringLiteral("Could not find the function public.%1").arg(fn)));
    }

    const QString table = sub;
    Select sel;
    QStringList order;
    int offset = 0, limit = -1;
    QString onConflict;
    QList<QPair<QString, QString>> filters;  // column (maybe "embedded.column"), expression
    for (const auto& [k, v] : rawParams(ex.rawQuery)) {
        if (k == QLatin1String("select")) sel = parseSelect(v);
        else if (k == QLatin1String("order")) order = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (k == QLatin1String("offset")) offset = v.toInt();
        else if (k == QLatin1String("limit")) limit = v.toInt();
        else if (k == QLatin1String("on_conflict")) onConflict = v;
        else if (k == QLatin1String("columns")) continue;
        else filters.append({k, v});
    }
    const QByteArray range = ex.header("range");
    if (!range.isEmpty()) {
        const auto parts = range.split('-');
        offset = parts.value(0).toInt();
        if (parts.size() > 1 && !parts[1].isEmpty()) limit = parts[1].toInt() - offset + 1;
    }
    const bool wantObject = ex.header("accept").contains("application/vnd.pgrst.object+json");
    const QByteArray prefer = ex.header("prefer");
    const bool representation = prefer.contains("return=representation");

    // Rows visible to the caller that pass the filters, each with its embedded rows.
    auto select = [&](bool forWrite) {
        QList<int> idx;
        const auto& list = tables_.value(table);
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject& r = list[i];
            if (!visible(table, r, uid)) continue;
            bool ok = true;
            for (const auto& [col, expr] : filters) {
                if (col.contains(QLatin1Char('.'))) continue;
                if (!matchFilter(r.value(col), expr)) ok = false;
            }
            if (!ok) continue;
            if (!forWrite) {
                for (const auto& e : sel.embeds) {
                    std::optional<QJsonObject> child;
                    const QString fk = r.value(foreignKey(e.table)).toString();
                    for (const auto& c : tables_.value(e.table))
                        if (c.value(QStringLiteral("id")).toString() == fk && visible(e.table, c, uid)) child = c;
                    if (child)
                        for (const auto& [col, expr] : filters)
                            if (col.startsWith(e.table + QLatin1Char('.')) &&
                                !matchFilter(child->value(col.mid(e.table.size() + 1)), expr))
                                child.reset();
                    if (!child && e.inner) ok = false;
                }
            }
            if (ok) idx << i;
        }
        return idx;
    };
    auto shape = [&](const QJsonObject& r) {
        QJsonObject out = project(r, sel.columns);
        for (const auto& e : sel.embeds) {
            const QString fk = r.value(foreignKey(e.table)).toString();
            QJsonValue child;
            for (const auto& c : tables_.value(e.table))
                if (c.value(QStringLiteral("id")).toString() == fk && visible(e.table, c, uid)) child = project(c, e.columns);
            if (child.isObject())
                for (const auto& [col, expr] : filters)
                    if (col.startsWith(e.table + QLatin1Char('.')) &&
                        !matchFilter(child.toObject().value(col.mid(e.table.size() + 1)), expr))
                        child = QJsonValue();
            out.insert(e.table, child);
        }
        return out;
    };
    auto answerRows = [&](int status, QList<QJsonObject> list) {
        if (wantObject) {
            if (list.size() != 1)
                return ex.json(406, pgError(QStringLiteral("PGRST116"),
                                            QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                                            QStringLiteral("The result contains %1 rows").arg(list.size())));
            return ex.json(status, list.first());
        }
        QJsonArray arr;
        for (const auto& o : list) arr.append(o);
        ex.json(status, arr);
    };

    if (ex.method == "GET" || ex.method == "HEAD") {
        QList<QJsonObject> list;
        for (int i : select(false)) list << tables_.value(table)[i];
        std::stable_sort(list.begin(), list.end(), [&order](const QJsonObject& a, const QJsonObject& b) {
            for (const auto& o : order) {
                const QString col = o.section(QLatin1Char('.'), 0, 0);
                const bool desc = o.section(QLatin1Char('.'), 1, 1) == QLatin1String("desc");
                const QJsonValue x = a.value(col), y = b.value(col);
                const bool xn = x.isNull() || x.isUndefined(), yn = y.isNull() || y.isUndefined();
                int c;
                if (xn || yn) c = xn == yn ? 0 : (xn ? 1 : -1);
                else if (x.isDouble() && y.isDouble()) c = x.toDouble() < y.toDouble() ? -1 : (x.toDouble() > y.toDouble() ? 1 : 0);
                else c = QString::compare(textOf(x), textOf(y));
                if (desc) c = -c;
                if (c != 0) return c < 0;
            }
            return false;
        });
        const int total = int(list.size());
        list = list.mid(offset, limit < 0 ? -1 : limit);
        QList<QJsonObject> shaped;
        for (const auto& r : list) shaped << shape(r);
        const QByteArray contentRange = shaped.isEmpty() ? "*/" + QByteArray::number(total)
                                                         : QByteArray::number(offset) + '-' + QByteArray::number(offset + shaped.size() - 1) + '/' + QByteArray::number(total);
        if (wantObject) return answerRows(200, shaped);
        QJsonArray arr;
        for (const auto& o : shaped) arr.append(o);
        return ex.json(200, arr, {{"Content-Range", contentRange}});
    }

    if (uid.isEmpty())
        return ex.json(401, pgError(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table)));

    if (ex.method == "POST") {
        const auto doc = QJsonDocument::fromJson(ex.body);
        QList<QJsonObject> incoming;
        if (doc.isObject()) incoming << doc.object();
        else if (doc.isArray())
            for (const auto& v : doc.array()) incoming << v.toObject();
        else return ex.json(400, pgError(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json")));
        const bool merge = prefer.contains("resolution=merge-duplicates");
        const QStringList conflictCols = onConflict.isEmpty() ? QStringList{QStringLiteral("id")} : onConflict.split(QLatin1Char(','));
        QList<QJsonObject> written;
        auto& list = tables_[table];
        for (const auto& in : incoming) {
            QJsonObject row = withDefaults(table, in, uid);
            if (!visible(table, row, uid))
                return ex.json(403, pgError(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table)));
            int existing = -1;
            for (int i = 0; i < list.size(); ++i) {
                bool same = true;
                for (const auto& c : conflictCols)
                    if (!in.contains(c) || textOf(list[i].value(c)) != textOf(in.value(c))) same = false;
                if (same) existing = i;
            }
            if (existing >= 0 && !merge)
                return ex.json(409, pgError(QStringLiteral("23505"), QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(table)));
            if (existing >= 0) {
                if (!visible(table, list[existing], uid))
                    return ex.json(403, pgError(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy")));
                for (auto it = in.begin(); it != in.end(); ++it) list[existing].insert(it.key(), it.value());
                written << list[existing];
                emitChange(table, QStringLiteral("UPDATE"), list[existing], QJsonObject{{QStringLiteral("id"), list[existing].value(QStringLiteral("id"))}}, true);
            } else {
                list.append(row);
                written << row;
                emitChange(table, QStringLiteral("INSERT"), row, {}, true);
            }
        }
        if (!representation) return ex.reply(201);
        QList<QJsonObject> shaped;
        for (const auto& r : written) shaped << project(r, sel.columns);
        if (wantObject && shaped.size() == 1 && doc.isObject()) return ex.json(201, shaped.first());
        return answerRows(201, shaped);
    }

    if (ex.method == "PATCH") {
        const QJsonObject patch = QJsonDocument::fromJson(ex.body).object();
        QList<QJsonObject> written;
        auto& list = tables_[table];
        for (int i : select(true)) {
            for (auto it = patch.begin(); it != patch.end(); ++it) list[i].insert(it.key(), it.value());
            written << list[i];
            emitChange(table, QStringLiteral("UPDATE"), list[i], QJsonObject{{QStringLiteral("id"), list[i].value(QStringLiteral("id"))}}, true);
        }
        if (!representation) return ex.reply(204);
        return answerRows(200, written);
    }

    if (ex.method == "DELETE") {
        auto idx = select(true);
        std::sort(idx.begin(), idx.end(), std::greater<>());
        QList<QJsonObject> removed;
        auto& list = tables_[table];
        for (int i : idx) {
            removed.prepend(list[i]);
            const QJsonValue id = list[i].value(QStringLiteral("id"));
            list.removeAt(i);
            emitChange(table, QStringLiteral("DELETE"), {}, QJsonObject{{QStringLiteral("id"), id}}, true);
        }
        if (!representation) return ex.reply(204);
        return answerRows(200, removed);
    }
    ex.json(405, pgError(QStringLiteral("PGRST105"), QStringLiteral("method not allowed")));
}

// ---- storage ----

std::optional<QByteArray> FakeBackend::object(const QString& bucket, const QString& path) const {
    const auto it = objects_.find(bucket + QLatin1Char('/') + path);
    if (it == objects_.end()) return std::nullopt;
    return it->first;
}

void FakeBackend::putObject(const QString& bucket, const QString& path, const QByteArray& data, const QString& contentType) {
    objects_.insert(bucket + QLatin1Char('/') + path, {data, contentType});
    emit changed();
}

void FakeBackend::handleStorage(Exchange& ex, const QString& sub, const Caller& who) {
    // sub: "object/<bucket>/<path>", "object/sign/<bucket>/<path>"
    if (sub.startsWith(QLatin1String("object/sign/"))) {
        const QString key = sub.mid(12);
        if (ex.method == "GET") {
            const auto it = signed_.find(ex.query.queryItemValue(QStringLiteral("token")));
            if (it == signed_.end() || it->first != key || it->second < nowSecs())
                return ex.json(400, storageError(QStringLiteral("400"), QStringLiteral("InvalidSignature"), QStringLiteral("invalid signature")));
            const auto obj = objects_.find(key);
            if (obj == objects_.end())
                return ex.json(400, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Object not found")));
            return ex.reply(200, obj->first, {{"Content-Type", obj->second.toUtf8()}});
        }
        if (who.uid.isEmpty() || who.expired)
            return ex.json(400, storageError(QStringLiteral("403"), QStringLiteral("Unauthorized"), QStringLiteral("new row violates row-level security policy")));
        if (!objects_.contains(key) || key.section(QLatin1Char('/'), 1, 1) != who.uid)
            return ex.json(400, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Object not found")));
        const int expiresIn = QJsonDocument::fromJson(ex.body).object().value(QStringLiteral("expiresIn")).toInt(60);
        const QString t = token("st-");
        signed_.insert(t, {key, nowSecs() + expiresIn});
        QString encoded;
        for (const auto& seg : key.split(QLatin1Char('/'))) encoded += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(seg));
        return ex.json(200, QJsonObject{{QStringLiteral("signedURL"), QStringLiteral("/object/sign") + encoded + QStringLiteral("?token=") + t}});
    }
    if (!sub.startsWith(QLatin1String("object/")))
        return ex.json(404, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Not found")));
    const QString key = sub.mid(7);
    // Each user writes and reads below a folder named by their id.
    const bool own = !who.uid.isEmpty() && !who.expired && key.section(QLatin1Char('/'), 1, 1) == who.uid;
    if (ex.method == "POST" || ex.method == "PUT") {
        if (!own)
            return ex.json(400, storageError(QStringLiteral("403"), QStringLiteral("Unauthorized"), QStringLiteral("new row violates row-level security policy")));
        const bool upsert = ex.header("x-upsert") == "true" || ex.method == "PUT";
        if (objects_.contains(key) && !upsert)
            return ex.json(400, storageError(QStringLiteral("409"), QStringLiteral("Duplicate"), QStringLiteral("The resource already exists")));
        objects_.insert(key, {ex.body, QString::fromUtf8(ex.header("content-type"))});
        emit changed();
        return ex.json(200, QJsonObject{{QStringLiteral("Key"), key}, {QStringLiteral("Id"), uuid()}});
    }
    if (ex.method == "GET") {
        const auto obj = objects_.find(key);
        if (!own || obj == objects_.end())
            return ex.json(400, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Object not found")));
        return ex.reply(200, obj->first, {{"Content-Type", obj->second.toUtf8()}});
    }
    if (ex.method == "DELETE") {
        if (!own || !objects_.remove(key))
            return ex.json(400, storageError(QStringLiteral("404"), QStringLiteral("not_found"), QStringLiteral("Object not found")));
        emit changed();
        return ex.json(200, QJsonObject{{QStringLiteral("message"), QStringLiteral("Successfully deleted")}});
    }
    ex.json(405, storageError(QStringLiteral("405"), QStringLiteral("method"), QStringLiteral("method not allowed")));
}

// ---- tus ----

std::optional<QByteArray> FakeBackend::tusData(const QString& uploadId) const {
    const auto it = uploads_.find(uploadId);
    if (it == uploads_.end()) return std::nullopt;
    return it->data;
}

QStringList FakeBackend::tusUploads() const { return uploads_.keys(); }

void FakeBackend::handleTus(Exchange& ex, const QString& sub, const Caller& who) {
    const QList<QPair<QByteArray, QByteArray>> tusHeaders{{"Tus-Resumable", "1.0.0"}};
    if (ex.method == "OPTIONS")
        return ex.reply(204, {}, {{"Tus-Resumable", "1.0.0"}, {"Tus-Version", "1.0.0"}, {"Tus-Extension", "creation"}});
    if (ex.header("tus-resumable") != "1.0.0") return ex.reply(412, "Unsupported tus version", {{"Tus-Version", "1.0.0"}});
    if (who.uid.isEmpty() || who.expired)
        return ex.json(401, storageError(QStringLiteral("401"), QStringLiteral("Unauthorized"), QStringLiteral("invalid or expired token")), tusHeaders);
    const QString id = sub.startsWith(QLatin1Char('/')) ? sub.mid(1) : sub;
    if (ex.method == "POST" && id.isEmpty()) {
        bool ok = false;
        const qint64 length = ex.header("upload-length").toLongLong(&ok);
        if (!ok || length < 0) return ex.reply(400, "Upload-Length required", tusHeaders);
        Upload up;
        for (const QByteArray& pair : ex.header("upload-metadata").split(',')) {
            const auto kv = pair.trimmed().split(' ');
            const QString value = kv.size() > 1 ? QString::fromUtf8(QByteArray::fromBase64(kv[1])) : QString();
            if (kv[0] == "bucketName") up.bucket = value;
            else if (kv[0] == "objectName") up.object = value;
            else if (kv[0] == "contentType") up.contentType = value;
        }
        if (up.bucket.isEmpty() || up.object.isEmpty()) return ex.reply(400, "bucketName and objectName required", tusHeaders);
        if (up.object.section(QLatin1Char('/'), 0, 0) != who.uid)
            return ex.json(403, storageError(QStringLiteral("403"), QStringLiteral("Unauthorized"), QStringLiteral("new row violates row-level security policy")), tusHeaders);
        up.upsert = ex.header("x-upsert") == "true";
        if (objects_.contains(up.bucket + QLatin1Char('/') + up.object) && !up.upsert)
            return ex.json(409, storageError(QStringLiteral("409"), QStringLiteral("Duplicate"), QStringLiteral("The resource already exists")), tusHeaders);
        up.length = length;
        up.uid = who.uid;
        const QString uploadId = QString::fromLatin1(QByteArray(up.bucket.toUtf8() + '/' + up.object.toUtf8() + '/' + uuid().toUtf8())
                                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        uploads_.insert(uploadId, up);
        emit changed();
        return ex.reply(201, {}, {{"Tus-Resumable", "1.0.0"},
                                  {"Location", (ex.baseUrl + QStringLiteral("/storage/v1/upload/resumable/") + uploadId).toUtf8()},
                                  {"Upload-Offset", "0"}});
    }
    auto it = uploads_.find(id);
    if (it == uploads_.end() || it->uid != who.uid) return ex.reply(404, "Upload not found", tusHeaders);
    if (ex.method == "HEAD") {
        return ex.reply(200, {}, {{"Tus-Resumable", "1.0.0"},
                                  {"Upload-Offset", QByteArray::number(it->data.size())},
                                  {"Upload-Length", QByteArray::number(it->length)},
                                  {"Cache-Control", "no-store"}});
    }
    if (ex.method == "PATCH") {
        if (ex.header("content-type") != "application/offset+octet-stream") return ex.reply(415, "Wrong content type", tusHeaders);
        bool ok = false;
        const qint64 offset = ex.header("upload-offset").toLongLong(&ok);
        if (!ok || offset != it->data.size()) return ex.reply(409, "Upload-Offset mismatch", tusHeaders);
        if (offset + ex.body.size() > it->length) return ex.reply(413, "Upload exceeds its length", tusHeaders);
        it->data.append(ex.body);
        if (it->data.size() == it->length)
            objects_.insert(it->bucket + QLatin1Char('/') + it->object, {it->data, it->contentType});
        emit changed();
        return ex.reply(204, {}, {{"Tus-Resumable", "1.0.0"}, {"Upload-Offset", QByteArray::number(it->data.size())}});
    }
    if (ex.method == "DELETE") {
        uploads_.erase(it);
        return ex.reply(204, {}, tusHeaders);
    }
    ex.reply(405, {}, tusHeaders);
}

// ---- live feeds ----

int FakeBackend::liveChannelCount() const {
    int n = 0;
    for (const auto& s : sockets_) n += int(s.channels.size());
    return n;
}

void FakeBackend::onSocket(std::unique_ptr<QWebSocket> owned) {
    QWebSocket* ws = owned.release();
    ws->setParent(this);
    const QUrlQuery q(ws->requestUrl());
    if (q.queryItemValue(QStringLiteral("apikey")) != anonKey_) {
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid apikey"));
        ws->deleteLater();
        return;
    }
    sockets_.append(Socket{ws, {}});
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& t) { onSocketText(ws, t); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        sockets_.removeIf([ws](const Socket& s) { return s.ws == ws; });
        ws->deleteLater();
    });
}

void FakeBackend::sendWs(QWebSocket* ws, const QString& topic, const QString& event, const QJsonObject& payload,
                         const QJsonValue& ref, const QJsonValue& joinRef) {
    QJsonObject msg{{QStringLiteral("topic"), topic}, {QStringLiteral("event"), event},
                    {QStringLiteral("payload"), payload}, {QStringLiteral("ref"), ref}};
    if (!joinRef.isUndefined()) msg.insert(QStringLiteral("join_ref"), joinRef);
    ws->sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
}

void FakeBackend::onSocketText(QWebSocket* ws, const QString& text) {
    const auto msg = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = msg.value(QStringLiteral("topic")).toString();
    const QString event = msg.value(QStringLiteral("event")).toString();
    const QJsonValue ref = msg.value(QStringLiteral("ref"));
    const QJsonValue joinRef = msg.value(QStringLiteral("join_ref"));
    const QJsonObject payload = msg.value(QStringLiteral("payload")).toObject();
    auto sock = std::find_if(sockets_.begin(), sockets_.end(), [ws](const Socket& s) { return s.ws == ws; });
    if (sock == sockets_.end()) return;
    const auto ok = [](QJsonObject response = {}) {
        return QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("response"), response}};
    };

    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        if (heartbeatReplies_) sendWs(ws, topic, QStringLiteral("phx_reply"), ok(), ref);
        return;
    }
    if (event == QLatin1String("phx_join")) {
        for (int i = 0; i < faults_.size(); ++i) {
            if (faults_[i].prefix != QLatin1String("realtime:join")) continue;
            if (--faults_[i].times <= 0) faults_.removeAt(i);
            sendWs(ws, topic, QStringLiteral("phx_reply"),
                   QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                               {QStringLiteral("response"), QJsonObject{{QStringLiteral("reason"), QStringLiteral("fault")}}}},
                   ref, joinRef);
            return;
        }
        const QString accessToken = payload.value(QStringLiteral("access_token")).toString();
        QString uid;
        if (accessToken != anonKey_) {
            uid = userForToken(accessToken);
            if (uid.isEmpty()) {
                sendWs(ws, topic, QStringLiteral("phx_reply"),
                       QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                                   {QStringLiteral("response"), QJsonObject{{QStringLiteral("reason"), QStringLiteral("Invalid JWT Token")}}}},
                       ref, joinRef);
                return;
            }
        }
        const QJsonArray changes = payload.value(QStringLiteral("config")).toObject().value(QStringLiteral("postgres_changes")).toArray();
        Channel ch;
        ch.topic = topic;
        ch.joinRef = joinRef.toString();
        ch.uid = uid;
        QJsonArray ids;
        if (!changes.isEmpty()) {
            const QJsonObject c = changes.first().toObject();
            ch.table = c.value(QStringLiteral("table")).toString();
            const QString filter = c.value(QStringLiteral("filter")).toString();
            if (!filter.isEmpty()) {
                ch.filterColumn = filter.section(QLatin1Char('='), 0, 0);
                ch.filterValue = filter.section(QLatin1Char('='), 1).section(QLatin1Char('.'), 1);
            }
            QJsonObject withId = c;
            withId.insert(QStringLiteral("id"), qint64(++serial_));
            ids.append(withId);
        }
        sock->channels.insert(topic, ch);
        sendWs(ws, topic, QStringLiteral("phx_reply"), ok(QJsonObject{{QStringLiteral("postgres_changes"), ids}}), ref, joinRef);
        sendWs(ws, topic, QStringLiteral("system"),
               QJsonObject{{QStringLiteral("channel"), topic.section(QLatin1Char(':'), 1)},
                           {QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                           {QStringLiteral("message"), QStringLiteral("Subscribed to PostgreSQL")},
                           {QStringLiteral("status"), QStringLiteral("ok")}},
               QJsonValue(), joinRef);
        return;
    }
    auto ch = sock->channels.find(topic);
    if (ch == sock->channels.end()) return;
    if (event == QLatin1String("access_token")) {
        const QString t = payload.value(QStringLiteral("access_token")).toString();
        tokenSwitches_ << t;
        ch->uid = t == anonKey_ ? QString() : userForToken(t);
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        sendWs(ws, topic, QStringLiteral("phx_reply"), ok(), ref, joinRef);
        sock->channels.erase(ch);
        return;
    }
}

void FakeBackend::broadcast(const QString& table, const QString& type, const QJsonObject& record, const QJsonObject& old) {
    for (auto& s : sockets_) {
        for (const auto& ch : std::as_const(s.channels)) {
            if (ch.table != table) continue;
            if (type != QLatin1String("DELETE")) {
                if (!visible(table, record, ch.uid)) continue;
                if (!ch.filterColumn.isEmpty() && textOf(record.value(ch.filterColumn)) != ch.filterValue) continue;
            } else if (ch.uid.isEmpty()) {
                continue;
            }
            QJsonArray columns;
            QJsonValue errors;
            QJsonObject sent = type == QLatin1String("DELETE") ? QJsonObject() : record;
            if (truncateChanges_) {
                sent = QJsonObject{{QStringLiteral("id"), record.value(QStringLiteral("id"))}};
                errors = QJsonArray{QStringLiteral("Error 413: Payload Too Large")};
            }
            QJsonObject data{{QStringLiteral("type"), type},
                             {QStringLiteral("schema"), QStringLiteral("public")},
                             {QStringLiteral("table"), table},
                             {QStringLiteral("commit_timestamp"), nowIso()},
                             {QStringLiteral("columns"), columns},
                             {QStringLiteral("errors"), errors},
                             {QStringLiteral("record"), sent},
                             {QStringLiteral("old_record"), old}};
            QJsonObject payload{{QStringLiteral("data"), data}, {QStringLiteral("ids"), QJsonArray{qint64(1)}}};
            sendWs(s.ws, ch.topic, QStringLiteral("postgres_changes"), payload, QJsonValue(), ch.joinRef);
        }
    }
}

void FakeBackend::dropLiveSockets() {
    const auto list = sockets_;
    for (const auto& s : list) s.ws->abort();
}

void FakeBackend::closeLiveChannels(bool close) {
    for (auto& s : sockets_) {
        for (const auto& ch : std::as_const(s.channels))
            sendWs(s.ws, ch.topic, close ? QStringLiteral("phx_close") : QStringLiteral("phx_error"), {}, QJsonValue(), ch.joinRef);
        s.channels.clear();
    }
}

// ---- state ----

QJsonObject FakeBackend::saveState() const {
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
    const auto objects = state.value(QStringLiteral("objects")).toObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const auto o = it.value().toObject();
        objects_.insert(it.key(), {QByteArray::fromBase64(o.value(QStringLiteral("data")).toString().toLatin1()),
                                   o.value(QStringLiteral("type")).toString()});
    }
}

}  // namespace fakes
