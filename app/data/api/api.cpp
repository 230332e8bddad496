/*
 * Sends JSON requests to the configured API server and turns each reply into a JSON object or a
 * thrown core::Error. Each endpoint builds a body and goes through get or post, and both of those
 * end in call. call adds the bearer token when a session exists, picks the deadline by whether a
 * body is present, caps the reply size, and maps network failures, non-object replies and non-200
 * statuses to error texts. The deadlines are file-level variables shared by all calls and changed
 * through setDeadlines. Several endpoints then check that a required field has the expected JSON
 * type.
 */
#include "app/data/api/api.h"

#include "app/data/repo/repo.h"
#include "backend/transport.h"
#include "core/config.h"
#include "core/error.h"
#include "core/json.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrl>

namespace app {

namespace {

std::chrono::milliseconds gGetDeadline{30000};
std::chrono::milliseconds gPostDeadline{300000};

QNetworkAccessManager* network() {
    // Created on first use and never freed; every call shares this one manager.
    static QNetworkAccessManager* nam = new QNetworkAccessManager;
    return nam;
}

// Each thrown text carries the prefix that withoutExceptionPrefix removes again for display.
[[noreturn]] void fail(const QString& message) { throw core::Error(QStringLiteral("Exception: ") + message); }

QString currentToken() {
    // Without a backend client the request goes out with no Authorization header.
    if (!Repo::hasClient()) return {};
    return Repo::sb().accessToken();
}

QCoro::Task<QJsonObject> call(QByteArray verb, QString path, std::optional<QJsonObject> body, qint64 maxBytes) {
    // The path is joined to the base URL as text, so it carries its own leading slash and any
    // query already encoded; TolerantMode accepts stray characters instead of rejecting the URL.
    const QUrl url(core::config().apiUrl + path, QUrl::TolerantMode);
    QNetworkRequest req(url);
    const QString token = currentToken();
    // Only a request that would carry a token is checked for a secure or loopback address; an
    // anonymous request may use any scheme.
    if (!token.isEmpty()) {
        // The token never travels in the clear to another machine.
        if (!backend::isSecureOrLoopback(url)) fail(QStringLiteral("Адрес сервера должен начинаться с https://"));
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    QByteArray data;
    if (body) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Content-Type is set only when a body exists, so a GET sends none.
        data = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    const backend::Reply r =
        co_await backend::send(network(), verb, req, data, body ? gPostDeadline : gGetDeadline, maxBytes);
    // The order matters: too large wins over timed out, and any other unanswered request is
    // reported as no connection.
    if (!r.answered()) {
        if (r.tooLarge) fail(backend::tooLargeText());
        if (r.timedOut) fail(QStringLiteral("Сервер не ответил вовремя"));
        fail(QStringLiteral("Нет соединения с сервером"));
    }
    const QJsonValue doc = r.json();
    const bool isObject = doc.isObject();
    // Only status 200 counts as success; any other 2xx status is treated as an error.
    if (r.status == 200) {
        if (!isObject) fail(QStringLiteral("Ответ сервера не JSON-объект"));
        co_return doc.toObject();
    }
    // A non-null detail of any JSON type becomes the message through textForm; e.g. a 404 with
    // {"detail":"x"} throws "Exception: x", while {"detail":null} falls through to the status
    // text.
    if (isObject) {
        const QJsonValue detail = doc.toObject().value(QStringLiteral("detail"));
        if (!detail.isNull() && !detail.isUndefined()) fail(core::json::textForm(detail));
    }
    fail(QStringLiteral("Ошибка сервера %1").arg(r.status));
}

void putOptional(QJsonObject& o, const char* key, const std::optional<QString>& v) {
    // An absent optional omits the key instead of sending null.
    if (v) o.insert(QLatin1String(key), *v);
}

// One non-object item fails the whole list instead of being skipped; an empty array comes back
// empty.
QJsonArray requiredObjects(const QJsonObject& reply, const char* key) {
    const QJsonValue v = reply.value(QLatin1String(key));
    if (!v.isArray()) fail(QStringLiteral("В ответе нет списка «%1»").arg(QLatin1String(key)));
    QJsonArray out;
    for (const auto& item : v.toArray()) {
        if (!item.isObject()) fail(QStringLiteral("В списке «%1» не объект").arg(QLatin1String(key)));
        out.append(item.toObject());
    }
    return out;
}

QString requiredText(const QJsonObject& reply, const char* key) {
    const QJsonValue v = reply.value(QLatin1String(key));
    if (!v.isString()) fail(QStringLiteral("В ответе нет текста «%1»").arg(QLatin1String(key)));
    return v.toString();
}

}  // namespace

// This affects calls started afterwards, for every caller in the process.
void Api::setDeadlines(std::chrono::milliseconds get, std::chrono::milliseconds post) {
    gGetDeadline = get;
    gPostDeadline = post;
}

QCoro::Task<QJsonObject> Api::get(QString path, qint64 maxBytes) {
    return call("GET", std::move(path), std::nullopt, maxBytes);
}
QCoro::Task<QJsonObject> Api::post(QString path, QJsonObject body, qint64 maxBytes) {
    return call("POST", std::move(path), std::move(body), maxBytes);
}

QCoro::Task<QString> Api::chat(std::optional<QString> recordingId, std::optional<QString> folderId, QString question,
                               QJsonArray history) {
    QJsonObject body;
    putOptional(body, "recording_id", recordingId);
    putOptional(body, "folder_id", folderId);
    body.insert(QStringLiteral("question"), question);
    body.insert(QStringLiteral("history"), history);
    const QJsonObject reply = co_await post(QStringLiteral("/chat"), body);
    co_return requiredText(reply, "answer");
}

QCoro::Task<QString> Api::voiceStt(QString audioBase64, QString lang) {
    QJsonObject body;
    body.insert(QStringLiteral("audio"), audioBase64);
    body.insert(QStringLiteral("lang"), lang);
    const QJsonObject reply = co_await post(QStringLiteral("/voice/stt"), body);
    const QJsonValue text = reply.value(QStringLiteral("text"));
    // A missing or null text gives an empty string; any other JSON value is turned into text, so a
    // number is not an error.
    co_return text.isNull() || text.isUndefined() ? QString() : core::json::textForm(text);
}

QCoro::Task<QJsonObject> Api::voiceTurn(VoiceTurn turn) {
    QJsonObject body;
    // english is inserted only when set, while audio and lang are always sent, even when empty.
    if (turn.english) body.insert(QStringLiteral("english"), *turn.english);
    body.insert(QStringLiteral("audio"), turn.audio);
    putOptional(body, "text", turn.text);
    body.insert(QStringLiteral("lang"), turn.lang);
    body.insert(QStringLiteral("history"), turn.history);
    putOptional(body, "recording_id", turn.recordingId);
    putOptional(body, "folder_id", turn.folderId);
    body.insert(QStringLiteral("practice"), turn.practice);
    // A spoken reply gets the larger audio limit instead of the text default.
    co_return co_await post(QStringLiteral("/voice/turn"), body, backend::limits::kAudio);
}

QCoro::Task<QJsonObject> Api::voiceEnd(QString folderId, QJsonArray history) {
    QJsonObject body;
    body.insert(QStringLiteral("folder_id"), folderId);
    body.insert(QStringLiteral("history"), history);
    co_return co_await post(QStringLiteral("/voice/end"), body);
}

QCoro::Task<QJsonObject> Api::englishFinish(QJsonArray history, qint64 seconds) {
    QJsonObject body;
    body.insert(QStringLiteral("mode"), QStringLiteral("talk"));
    body.insert(QStringLiteral("history"), history);
    body.insert(QStringLiteral("seconds"), seconds);
    co_return co_await post(QStringLiteral("/english/finish"), body);
}

QCoro::Task<QJsonArray> Api::prepare(QString kind, std::optional<QString> recordingId, std::optional<QString> folderId,
                                     QString tickets, int count) {
    QJsonObject body;
    body.insert(QStringLiteral("kind"), kind);
    putOptional(body, "recording_id", recordingId);
    putOptional(body, "folder_id", folderId);
    body.insert(QStringLiteral("tickets"), tickets);
    body.insert(QStringLiteral("count"), count);
    // List replies get the list size limit, and the reply must hold an items array of objects.
    const QJsonObject reply = co_await post(QStringLiteral("/prepare"), body, backend::limits::kList);
    co_return requiredObjects(reply, "items");
}

QCoro::Task<QJsonObject> Api::resummarize(QString recordingId, QString mode) {
    QJsonObject body;
    body.insert(QStringLiteral("recording_id"), recordingId);
    body.insert(QStringLiteral("mode"), mode);
    co_return co_await post(QStringLiteral("/resummarize"), body);
}

QCoro::Task<QJsonObject> Api::spacesLearn(QString recordingId) {
    QJsonObject body;
    body.insert(QStringLiteral("recording_id"), recordingId);
    co_return co_await post(QStringLiteral("/spaces/learn"), body);
}

QCoro::Task<QString> Api::calendarLink(CalendarLink which) {
    QJsonObject body;
    // reset is always sent, as false for Current.
    body.insert(QStringLiteral("reset"), which == CalendarLink::Reset);
    const QJsonObject reply = co_await post(QStringLiteral("/calendar/link"), body);
    co_return requiredText(reply, "url");
}

QString withoutExceptionPrefix(QString text) {
    const QString prefix = QStringLiteral("Exception: ");
    // Only the first occurrence is removed, wherever it stands; e.g. "Error: Exception: x" becomes
    // "Error: x".
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0) text.remove(at, prefix.size());
    return text;
}

QCoro::Task<QJsonObject> Api::support(QString text, QString device) {
    QJsonObject body;
    body.insert(QStringLiteral("text"), text);
    // The app version comes from the configuration, not from the caller.
    body.insert(QStringLiteral("app_version"), core::config().appVersion);
    body.insert(QStringLiteral("device"), device);
    co_return co_await post(QStringLiteral("/support"), body);
}

QCoro::Task<QJsonObject> Api::adminStats() { return get(QStringLiteral("/admin/stats")); }

QString Api::encodeQuery(const QString& text) {
    // Form encoding by hand: QUrlQuery would write a space as %20.
    QByteArray out;
    // Works byte by byte on UTF-8, so a non-ASCII letter becomes several escapes; e.g. "a b/ё"
    // gives "a+b%2F%D1%91".
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ') out += '+';
        else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~')
            out += c;
        else out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return QString::fromLatin1(out);
}

QCoro::Task<QJsonArray> Api::adminUsers(QString query) {
    // The query is encoded here, so callers pass the raw search text.
    const QJsonObject reply = co_await get(QStringLiteral("/admin/users?q=") + encodeQuery(query), backend::limits::kList);
    co_return requiredObjects(reply, "users");
}

}  // namespace app
