/*
 * Fakes an HTTP API for tests. Mounted on an HttpFront under a path prefix, it logs each request,
 * applies its per-path delay and serves any canned reply first. After that it checks bearer tokens
 * when a checker is set and answers a fixed set of known paths with generated JSON that echoes the
 * request. With a backend attached, /support and /resummarize read and write its tables.
 */
#include "fakes/fake_api.h"
#include "fakes/fake_backend.h"

#include <QFile>
#include <QJsonArray>
#include <QDateTime>
#include <QJsonDocument>

namespace fakes {

FakeApi::FakeApi(QObject* parent) : QObject(parent) {}
FakeApi::~FakeApi() = default;

// Mounts at the root of a front of its own and returns what that front's listen reports.
quint16 FakeApi::listen(quint16 port) {
    own_ = std::make_unique<HttpFront>();
    mount(own_.get(), QString());
    return own_->listen(port);
}

// Empty until mounted.
QString FakeApi::url() const { return front_ ? front_->url() + prefix_ : QString(); }

void FakeApi::mount(HttpFront* front, const QString& prefix) {
    front_ = front;
    prefix_ = prefix;
    // Takes every path under the prefix: with prefix "/api" the front sends "/api/chat" here and
    // route strips the prefix, so it is handled as "/chat".
    front->addHandler(prefix.isEmpty() ? QStringLiteral("/") : prefix + QLatin1Char('/'),
                      [this](Exchange& ex) { route(ex); });
}

void FakeApi::setReply(const QString& path, int status, const QByteArray& body, int times) {
    // A new canned reply replaces any earlier one for the path; times counts the requests it
    // serves, and it always serves at least one.
    canned_.insert(path, Canned{status, body, times});
}

void FakeApi::setDelay(const QString& path, int ms) { delays_.insert(path, ms); }

// Queued delays are used one per request, ahead of the fixed delay: after queueDelays("/chat",
// {500, 0}) and setDelay("/chat", 100), requests wait 500, then 0, then 100 ms each.
void FakeApi::queueDelays(const QString& path, const QList<int>& ms) { queuedDelays_[path] += ms; }

// The checkers, backend, admin data and heard phrases stay as set.
void FakeApi::clear() {
    canned_.clear();
    delays_.clear();
    queuedDelays_.clear();
    log_.clear();
}

void FakeApi::route(Exchange& ex) {
    const QString path = ex.path.mid(prefix_.size());
    // Every request is logged before any reply, so canned, refused and unknown requests also
    // appear in bodies().
    log_.append({ex.method, path, ex.rawQuery, ex.headers, ex.body});
    auto queued = queuedDelays_.find(path);
    if (queued != queuedDelays_.end() && !queued->isEmpty()) {
        ex.delayMs = queued->takeFirst();
    } else {
        ex.delayMs = delays_.value(path, 0);
    }
    auto canned = canned_.find(path);
    if (canned != canned_.end()) {
        const Canned c = *canned;
        // The entry is copied before the decrement may erase it; times 2 serves two requests,
        // while 1, 0 or less serves one.
        if (--canned->times <= 0) canned_.erase(canned);
        // A canned reply skips the token check and path routing.
        return ex.reply(c.status, c.body, {{"Content-Type", "application/json"}});
    }
    const QByteArray auth = ex.header("authorization");
    // Only the exact prefix "Bearer " yields a token, and the 7 skipped bytes are that prefix.
    const QString bearer = auth.startsWith("Bearer ") ? QString::fromUtf8(auth.mid(7)) : QString();
    QString uid;
    // A token checker takes precedence over the backend; with neither, uid stays empty.
    if (tokenChecker) uid = tokenChecker(bearer);
    else if (backend_ && !bearer.isEmpty()) uid = backend_->userForToken(bearer);
    // Requests are refused here only when a token checker is set; with just a backend, an unknown
    // token passes and the backend paths refuse an empty uid themselves.
    if (tokenChecker) {
        if (uid.isEmpty()) return ex.json(401, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Нужен вход")}});
        if (path.startsWith(QLatin1String("/admin/")) && !(adminChecker && adminChecker(uid)))
            return ex.json(403, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Нет доступа")}});
    }
    const bool isGet = ex.method == "GET";
    // GET knows only the two admin paths and any other method the POST list, so GET /chat and PUT
    // /chat both get 404.
    const bool known = isGet ? (path == QLatin1String("/admin/stats") || path == QLatin1String("/admin/users"))
                             : QStringList{QStringLiteral("/chat"), QStringLiteral("/voice/stt"), QStringLiteral("/voice/turn"),
                                           QStringLiteral("/voice/end"), QStringLiteral("/english/finish"),
                                           QStringLiteral("/prepare"), QStringLiteral("/resummarize"),
                                           QStringLiteral("/spaces/learn"), QStringLiteral("/calendar/link"),
                                           QStringLiteral("/support")}
                                   .contains(path);
    if (!known || (ex.method != "GET" && ex.method != "POST"))
        return ex.json(404, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}});
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(ex.body, &err);
    // POST bodies must be JSON objects; a GET body is not checked and reads as an empty object.
    if (!isGet && (err.error != QJsonParseError::NoError || !doc.isObject()))
        return ex.json(422, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Тело запроса не JSON-объект")}});
    if (backend_ && path == QLatin1String("/support")) return storeSupport(ex, uid, doc.object());
    if (backend_ && path == QLatin1String("/resummarize")) return resummarize(ex, uid, doc.object());
    // Every other known path answers 200 with a generated body.
    ex.json(200, answer(path, doc.object(), ex));
}

namespace {

QJsonObject detailBody(const QString& text) { return QJsonObject{{QStringLiteral("detail"), text}}; }

}  // namespace

// Stores an incoming support message as a backend row and answers with the generic /support reply
// plus the new row's id.
void FakeApi::storeSupport(Exchange& ex, const QString& uid, const QJsonObject& body) {
    if (uid.isEmpty()) return ex.json(401, detailBody(QStringLiteral("Нужен вход")));
    const QJsonValue text = body.value(QStringLiteral("text"));
    // A missing, non-string or blank text is refused before any row is written.
    if (!text.isString() || text.toString().trimmed().isEmpty())
        return ex.json(422, detailBody(QStringLiteral("Пустое сообщение")));
    // The row is marked incoming and unread; app_version and device are copied as sent, and a
    // missing one stays out of the row.
    const QJsonObject row = backend_->insertRow(QStringLiteral("support_messages"),
                                                QJsonObject{{QStringLiteral("user_id"), uid},
                                                            {QStringLiteral("direction"), QStringLiteral("in")},
                                                            {QStringLiteral("text"), text},
                                                            {QStringLiteral("app_version"), body.value(QStringLiteral("app_version"))},
                                                            {QStringLiteral("device"), body.value(QStringLiteral("device"))},
                                                            {QStringLiteral("read_at"), QJsonValue()}});
    QJsonObject out = answer(QStringLiteral("/support"), body, ex);
    out.insert(QStringLiteral("id"), row.value(QStringLiteral("id")));
    ex.json(200, out);
}

void FakeApi::resummarize(Exchange& ex, const QString& uid, const QJsonObject& body) {
    if (uid.isEmpty()) return ex.json(401, detailBody(QStringLiteral("Нужен вход")));
    const QString id = body.value(QStringLiteral("recording_id")).toString();
    // A recording whose deleted_at is a non-empty string also counts as missing, and this is
    // checked before the mode.
    const auto recording = backend_->row(QStringLiteral("recordings"), id);
    // Another user's recording is as unknown as a missing one.
    if (!recording || recording->value(QStringLiteral("user_id")).toString() != uid ||
        !recording->value(QStringLiteral("deleted_at")).toString().isEmpty())
        return ex.json(404, detailBody(QStringLiteral("Запись не найдена")));
    const QString mode = body.value(QStringLiteral("mode")).toString();
    if (mode.isEmpty()) return ex.json(422, detailBody(QStringLiteral("Не указан тип записи")));
    // The mode is written before the signal, so a connected slot already sees the new mode in the
    // backend.
    backend_->updateRow(QStringLiteral("recordings"), id, QJsonObject{{QStringLiteral("mode"), mode}});
    emit resummarizeRequested(id);
    ex.json(200, answer(QStringLiteral("/resummarize"), body, ex));
}

QByteArray FakeApi::replyMp3() {
    // Read once from the compiled-in resource on the first call; the process aborts when the
    // resource cannot be opened.
    static const QByteArray mp3 = [] {
        QFile f(QStringLiteral(":/fakes/reply.mp3"));
        if (!f.open(QIODevice::ReadOnly)) qFatal("the fakes' reply.mp3 is not compiled in");
        return f.readAll();
    }();
    return mp3;
}

// Parses the logged bodies of one path in arrival order; the path is the one after the prefix, and
// a body that is not a JSON object gives an empty object.
QList<QJsonObject> FakeApi::bodies(const QString& path) const {
    QList<QJsonObject> out;
    for (const LoggedRequest& r : log_)
        if (r.path == path) out.append(QJsonDocument::fromJson(r.body).object());
    return out;
}

// A spoken turn as the server answers it: what it heard, its answer, the time each stage took and the answer's
// speech. The English free talk's opener ("<start>") hears nothing and greets.
QJsonObject FakeApi::voiceTurn(const QJsonObject& body) {
    const bool opener = body.value(QStringLiteral("text")).toString() == QLatin1String("<start>");
    const bool withAudio = !body.value(QStringLiteral("audio")).toString().isEmpty();
    QString said;
    // Each turn with audio takes the next queued phrase from heard, or kDefaultHeard once the
    // queue is empty; a turn without audio hears nothing.
    if (withAudio) said = heard.isEmpty() ? kDefaultHeard : heard.takeFirst();
    QString reply;
    // A turn that is neither the opener nor heard anything gets an empty reply and so no audio:
    // text "hello" without audio answers heard "", reply "" and 0 ms of stt.
    if (opener)
        reply = QStringLiteral("Hi! I'm Orvi. Let's just talk for a bit — how was your day?");
    else if (!said.isEmpty())
        reply = QStringLiteral("Вы сказали: «%1». Давайте разберём это подробнее.").arg(said);
    QJsonObject out{{QStringLiteral("heard"), said}, {QStringLiteral("reply"), reply}};
    // Only the stt time depends on audio; the llm and tts times are fixed.
    out.insert(QStringLiteral("ms"), QJsonObject{{QStringLiteral("stt"), withAudio ? 1230 : 0},
                                                 {QStringLiteral("llm"), 840},
                                                 {QStringLiteral("tts"), 460}});
    // Each spoken reply carries the same bundled MP3, base64-encoded in a Latin-1 string.
    if (!reply.isEmpty()) out.insert(QStringLiteral("audio"), QString::fromLatin1(replyMp3().toBase64()));
    return out;
}

// Builds the 200 body of a known path from the request, and every body ends with a "request" echo
// of the method, path, raw query, bearer presence and body.
QJsonObject FakeApi::answer(const QString& path, const QJsonObject& body, const Exchange& ex) {
    QJsonObject out;
    if (path == QLatin1String("/chat")) {
        out.insert(QStringLiteral("answer"), QStringLiteral("Ответ на вопрос: ") + body.value(QStringLiteral("question")).toString());
    } else if (path == QLatin1String("/voice/stt")) {
        // Reports the decoded size of the base64 audio: "AAAA" decodes to 3 bytes.
        out.insert(QStringLiteral("text"), QStringLiteral("Распознано %1 байт аудио")
                                               .arg(QByteArray::fromBase64(body.value(QStringLiteral("audio")).toString().toLatin1()).size()));
    } else if (path == QLatin1String("/voice/turn")) {
        out = voiceTurn(body);
    } else if (path == QLatin1String("/voice/end") || path == QLatin1String("/spaces/learn")) {
        out.insert(QStringLiteral("mistakes"), 1);
        out.insert(QStringLiteral("words"), 2);
    } else if (path == QLatin1String("/english/finish")) {
        out.insert(QStringLiteral("good"), QJsonArray{QStringLiteral("Вы говорили полными предложениями и не боялись пауз"),
                                                      QStringLiteral("Хорошо держали времена в рассказе о прошлом")});
        out.insert(QStringLiteral("mistakes"), QJsonArray{QJsonObject{{QStringLiteral("said"), QStringLiteral("I goed to the office")},
                                                                     {QStringLiteral("correct"), QStringLiteral("I went to the office")},
                                                                     {QStringLiteral("note"), QStringLiteral("Неправильный глагол: go — went — gone")}}});
        out.insert(QStringLiteral("words"), QJsonArray{QJsonObject{{QStringLiteral("word"), QStringLiteral("deadline")},
                                                                  {QStringLiteral("translation"), QStringLiteral("крайний срок")}}});
        out.insert(QStringLiteral("next"), QStringLiteral("В следующий раз поговорим о планах на выходные"));
    } else if (path == QLatin1String("/prepare")) {
        const QString kind = body.value(QStringLiteral("kind")).toString();
        // A missing or non-integer count gives 3, and anything below 1 gives 1.
        const int count = std::max(1, body.value(QStringLiteral("count")).toInt(3));
        QJsonArray items;
        for (int i = 1; i <= count; ++i) {
            QJsonObject item;
            // Quiz and drill items cycle the answer index, so a count of 4 gives answers 0, 1, 2,
            // 0.
            if (kind == QLatin1String("quiz") || kind == QLatin1String("drill")) {
                item.insert(QStringLiteral("q"), QStringLiteral("Вопрос %1").arg(i));
                item.insert(QStringLiteral("options"), QJsonArray{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В")});
                item.insert(QStringLiteral("answer"), (i - 1) % 3);
                item.insert(QStringLiteral("explain"), QStringLiteral("Объяснение %1").arg(i));
                item.insert(QStringLiteral("source"), QStringLiteral("Лекция %1, 00:00").arg(i));
            } else if (kind == QLatin1String("cards")) {
                item.insert(QStringLiteral("front"), QStringLiteral("Термин %1").arg(i));
                item.insert(QStringLiteral("back"), QStringLiteral("Определение %1").arg(i));
            } else {
                // Any kind other than quiz, drill or cards, a missing one included, makes tickets
                // in which every third is not found: a count of 4 gives found true, true, false,
                // true.
                item.insert(QStringLiteral("ticket"), QStringLiteral("Билет %1").arg(i));
                item.insert(QStringLiteral("answer"), QStringLiteral("Ответ %1").arg(i));
                item.insert(QStringLiteral("found"), i % 3 != 0);
                item.insert(QStringLiteral("sources"), QJsonArray{QStringLiteral("Лекция %1").arg(i)});
            }
            items.append(item);
        }
        out.insert(QStringLiteral("items"), items);
    } else if (path == QLatin1String("/calendar/link")) {
        // The feed URL follows the request's base URL and this API's prefix, and reset adds
        // "?v=2".
        out.insert(QStringLiteral("url"), ex.baseUrl + prefix_ + QStringLiteral("/calendar/feed.ics") +
                                              (body.value(QStringLiteral("reset")).toBool() ? QStringLiteral("?v=2") : QString()));
    } else if (path == QLatin1String("/resummarize") || path == QLatin1String("/support")) {
        out.insert(QStringLiteral("ok"), true);
    } else if (path == QLatin1String("/admin/stats")) {
        // adminStats, when set, takes the place of the generated statistics.
        out = adminStats ? *adminStats : defaultAdminStats();
    } else if (path == QLatin1String("/admin/users")) {
        // The query text arrives form-encoded: "+" is a space.
        QString q;
        // The last q= wins; "+" is replaced before percent-decoding, so an encoded "%2B" still
        // ends up as a plus.
        for (const QByteArray& part : ex.rawQuery.split('&'))
            if (part.startsWith("q=")) q = QUrl::fromPercentEncoding(QByteArray(part.mid(2)).replace('+', ' '));
        QJsonArray rows;
        for (const auto& row : adminUsers) {
            const QJsonObject o = row.toObject();
            // An empty query lists all adminUsers; otherwise a row matches when its email or
            // display name contains the query, ignoring case.
            if (q.isEmpty() || o.value(QStringLiteral("email")).toString().contains(q, Qt::CaseInsensitive) ||
                o.value(QStringLiteral("display_name")).toString().contains(q, Qt::CaseInsensitive))
                rows.append(o);
        }
        out.insert(QStringLiteral("users"), rows);
    }
    // "authorized" only records a Bearer-prefixed header, not whether the token was accepted.
    QJsonObject request{{QStringLiteral("method"), QString::fromLatin1(ex.method)},
                        {QStringLiteral("path"), path},
                        {QStringLiteral("query"), QString::fromUtf8(ex.rawQuery)},
                        {QStringLiteral("authorized"), ex.header("authorization").startsWith("Bearer ")},
                        {QStringLiteral("body"), body}};
    out.insert(QStringLiteral("request"), request);
    return out;
}

// The 30-day series runs oldest first and ends today, with n = 2 on days a multiple of seven back
// and 2 + back % 3 on the others: 29 days back gives 4, 1 gives 3, and 7 and 0 give 2. The other
// counts are fixed.
QJsonObject FakeApi::defaultAdminStats() {
    QJsonArray series;
    const QDate today = QDate::currentDate();
    for (int back = 29; back >= 0; --back)
        series.append(QJsonObject{{QStringLiteral("day"), today.addDays(-back).toString(Qt::ISODate)},
                                  {QStringLiteral("n"), 2 + (back % 7 == 0 ? 0 : back % 3)}});
    auto counts = [](std::initializer_list<std::pair<const char*, int>> pairs) {
        QJsonObject o;
        for (const auto& [key, n] : pairs) o.insert(QLatin1String(key), n);
        return o;
    };
    return QJsonObject{
        {QStringLiteral("active"), counts({{"dau", 2}, {"wau", 3}, {"mau", 3}})},
        {QStringLiteral("series"), series},
        {QStringLiteral("users"), counts({{"total", 3}, {"today", 0}, {"d7", 1}, {"d30", 3}})},
        {QStringLiteral("recordings"),
         counts({{"total", 12}, {"d7", 4}, {"minutes30", 340}, {"errors7", 0}, {"queue", 1}})},
        {QStringLiteral("support7"), 1},
        {QStringLiteral("modes"),
         QJsonArray{QJsonObject{{QStringLiteral("mode"), QStringLiteral("lecture")}, {QStringLiteral("n"), 7}},
                    QJsonObject{{QStringLiteral("mode"), QStringLiteral("meeting")}, {QStringLiteral("n"), 4}},
                    QJsonObject{{QStringLiteral("mode"), QJsonValue::Null}, {QStringLiteral("n"), 1}}}},
    };
}

// Three admin rows with timestamps relative to the current UTC time; the last has a null name, a
// null last-active time and zero counts.
QJsonArray FakeApi::defaultAdminUsers() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto row = [](const QString& email, const QJsonValue& name, const QJsonValue& lastActive, int recordings, int minutes) {
        return QJsonObject{{QStringLiteral("email"), email},
                           {QStringLiteral("display_name"), name},
                           {QStringLiteral("last_active"), lastActive},
                           {QStringLiteral("recordings"), recordings},
                           {QStringLiteral("minutes_month"), minutes}};
    };
    return QJsonArray{
        row(QStringLiteral("ivan.petrov@mail.test"), QStringLiteral("Иван Петров"),
            now.addDays(-1).toString(Qt::ISODateWithMs), 7, 210),
        row(QStringLiteral("anna.smirnova@mail.test"), QStringLiteral("Анна Смирнова"), now.toString(Qt::ISODateWithMs),
            5, 130),
        row(QStringLiteral("maxim@mail.test"), QJsonValue::Null, QJsonValue::Null, 0, 0),
    };
}

}  // namespace fakes
