// The live-feed WebSocket of the fake backend: channel joins, heartbeats, row change events, token switches.
#include "fakes/fake_backend.h"
#include "fakes/fake_backend_internal.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <algorithm>

namespace fakes {

using namespace detail;

// ---- live feeds ----

int FakeBackend::liveChannelCount() const {
    // Sums the joined channels of every socket still in sockets_, so a socket that joined two
    // topics adds 2; a socket leaves the list once it disconnects, taking its channels with it.
    int n = 0;
    for (const auto& s : sockets_) n += int(s.channels.size());
    return n;
}

void FakeBackend::onSocket(std::unique_ptr<QWebSocket> owned) {
    // Ownership moves from the unique_ptr to Qt parenting, so the socket is freed either by its
    // own deleteLater or together with this backend.
    QWebSocket* ws = owned.release();
    ws->setParent(this);
    const QUrlQuery q(ws->requestUrl());
    // The apikey query parameter must equal anonKey_ exactly; a refused socket is closed with a
    // policy-violation code and never enters sockets_, so no handler ever sees its messages.
    if (q.queryItemValue(QStringLiteral("apikey")) != anonKey_) {
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid apikey"));
        ws->deleteLater();
        return;
    }
    // The service speaks both serializers, the older one when none is named.
    const QString vsn = q.queryItemValue(QStringLiteral("vsn"));
    // An absent or empty vsn is accepted and gets the object frames; any value other than "1.0.0"
    // or "2.0.0" is refused like a bad key.
    if (!vsn.isEmpty() && vsn != QLatin1String("1.0.0") && vsn != QLatin1String("2.0.0")) {
        qCDebug(lcFakeBackend) << "live feed: refused serializer" << vsn;
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unsupported serializer"));
        ws->deleteLater();
        return;
    }
    // The third field is true only for "2.0.0"; readFrame and sendWs both read it to pick the
    // array frame layout per socket.
    sockets_.append(Socket{ws, {}, vsn == QLatin1String("2.0.0")});
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& t) { onSocketText(ws, t); });
    // Removing the entry here stops broadcast and closeLiveChannels from writing to a closed
    // socket; deleteLater is used because the socket is still emitting this signal.
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        sockets_.removeIf([ws](const Socket& s) { return s.ws == ws; });
        ws->deleteLater();
    });
}

void FakeBackend::sendWs(QWebSocket* ws, const QString& topic, const QString& event, const QJsonObject& payload,
                         const QJsonValue& ref, const QJsonValue& joinRef) {
    // A socket missing from sockets_ falls back to the object form.
    const auto sock = std::find_if(sockets_.cbegin(), sockets_.cend(), [ws](const Socket& s) { return s.ws == ws; });
    if (sock != sockets_.cend() && sock->arrays) {
        // Array frames are ordered join_ref, ref, topic, event, payload, and an undefined joinRef
        // becomes null so the frame always has five elements, e.g. a heartbeat reply
        // [null,"3","phoenix","phx_reply",{...}].
        const QJsonArray frame{joinRef.isUndefined() ? QJsonValue() : joinRef, ref, topic, event, payload};
        ws->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        return;
    }
    QJsonObject msg{{QStringLiteral("topic"), topic}, {QStringLiteral("event"), event},
                    {QStringLiteral("payload"), payload}, {QStringLiteral("ref"), ref}};
    // In object form an undefined join_ref is left out rather than sent as null.
    if (!joinRef.isUndefined()) msg.insert(QStringLiteral("join_ref"), joinRef);
    ws->sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
}

// Both serializers come out as one object with the keys join_ref, ref, topic, event and payload,
// so onSocketText reads them alike.
std::optional<QJsonObject> FakeBackend::readFrame(const Socket& sock, const QString& text) {
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (sock.arrays) {
        const QJsonArray a = doc.array();
        // Only topic and event are type-checked; a payload that is not an object later reads as an
        // empty object.
        if (!doc.isArray() || a.size() != 5 || !a.at(2).isString() || !a.at(3).isString()) {
            // Only the length: a message may carry an access token.
            qCDebug(lcFakeBackend) << "live feed: dropped a message that is no 2.0.0 frame," << text.size() << "characters";
            return std::nullopt;
        }
        QJsonObject msg{{QStringLiteral("join_ref"), a.at(0)}, {QStringLiteral("ref"), a.at(1)},
                        {QStringLiteral("topic"), a.at(2)}, {QStringLiteral("event"), a.at(3)},
                        {QStringLiteral("payload"), a.at(4)}};
        return msg;
    }
    // Only the parser's error text and the length are logged, never the message itself.
    if (!doc.isObject()) {
        qCDebug(lcFakeBackend) << "live feed: dropped a message that is no JSON object," << text.size() << "characters:"
                               << error.errorString();
        return std::nullopt;
    }
    return doc.object();
}

void FakeBackend::onSocketText(QWebSocket* ws, const QString& text) {
    auto sock = std::find_if(sockets_.begin(), sockets_.end(), [ws](const Socket& s) { return s.ws == ws; });
    // Text from a socket no longer tracked is ignored.
    if (sock == sockets_.end()) return;
    const auto frame = readFrame(*sock, text);
    if (!frame) return;
    const QJsonObject& msg = *frame;
    const QString topic = msg.value(QStringLiteral("topic")).toString();
    const QString event = msg.value(QStringLiteral("event")).toString();
    const QJsonValue ref = msg.value(QStringLiteral("ref"));
    const QJsonValue joinRef = msg.value(QStringLiteral("join_ref"));
    const QJsonObject payload = msg.value(QStringLiteral("payload")).toObject();
    const auto ok = [](QJsonObject response = {}) {
        return QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("response"), response}};
    };
    // The refusal reuses the join's ref and join_ref so the client can pair it with its own join.
    const auto refuseJoin = [&](const QString& reason) {
        sendWs(ws, topic, QStringLiteral("phx_reply"),
               QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                           {QStringLiteral("response"), QJsonObject{{QStringLiteral("reason"), reason}}}},
               ref, joinRef);
    };

    // Heartbeats on the "phoenix" topic get a reply carrying only ref, and get no reply at all
    // while heartbeatReplies_ is off.
    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        if (heartbeatReplies_) sendWs(ws, topic, QStringLiteral("phx_reply"), ok(), ref);
        return;
    }
    if (event == QLatin1String("phx_join")) {
        // Only the first queued fault with prefix "realtime:join" applies; its times counts down
        // per refused join and it is removed at zero, so times 2 refuses the next two joins.
        for (int i = 0; i < faults_.size(); ++i) {
            if (faults_[i].prefix != QLatin1String("realtime:join")) continue;
            if (--faults_[i].times <= 0) faults_.removeAt(i);
            return refuseJoin(QStringLiteral("fault"));
        }
        const QString accessToken = payload.value(QStringLiteral("access_token")).toString();
        QString uid;
        // Joining with the anon key keeps uid empty, which visible() treats as seeing no rows; any
        // other token must resolve to a user or the join is refused.
        if (accessToken != anonKey_) {
            uid = userForToken(accessToken);
            if (uid.isEmpty()) return refuseJoin(QStringLiteral("Invalid JWT Token"));
        }
        // Only the first postgres_changes entry is read, and only it gets an id in the reply.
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
            // The feed's filter is written as a REST filter: "column=op.value".
            if (!filter.isEmpty()) {
                QString error;
                // The filter is split at '=' into column and REST filter, e.g.
                // "recording_id=eq.r1" becomes column "recording_id" and filter "eq.r1".
                ch.filter = rest::parseFilter(filter.section(QLatin1Char('='), 0, 0), filter.section(QLatin1Char('='), 1), &error);
                if (!ch.filter) {
                    qCDebug(lcFakeBackend) << "live feed: refused a join of" << topic << ":" << error;
                    return refuseJoin(error);
                }
            }
            QJsonObject withId = c;
            // Each acknowledged entry gets the next serial_ value as its id.
            withId.insert(QStringLiteral("id"), qint64(++serial_));
            ids.append(withId);
        }
        // Inserting over an existing topic replaces that channel, so a rejoin resets its table,
        // filter and uid.
        sock->channels.insert(topic, ch);
        sendWs(ws, topic, QStringLiteral("phx_reply"), ok(QJsonObject{{QStringLiteral("postgres_changes"), ids}}), ref, joinRef);
        // The system message names the channel by the text after the first ':', e.g.
        // "realtime:rec-1" gives "rec-1", and carries a null ref.
        sendWs(ws, topic, QStringLiteral("system"),
               QJsonObject{{QStringLiteral("channel"), topic.section(QLatin1Char(':'), 1)},
                           {QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                           {QStringLiteral("message"), QStringLiteral("Subscribed to PostgreSQL")},
                           {QStringLiteral("status"), QStringLiteral("ok")}},
               QJsonValue(), joinRef);
        return;
    }
    // All further events need the topic to be joined on this socket.
    auto ch = sock->channels.find(topic);
    if (ch == sock->channels.end()) {
        qCDebug(lcFakeBackend) << "live feed: dropped" << event << "for" << topic << "which is not joined";
        return;
    }
    // Every token is recorded in tokenSwitches_, even one that resolves to no user; the channel's
    // uid is re-derived and no reply is sent.
    if (event == QLatin1String("access_token")) {
        const QString t = payload.value(QStringLiteral("access_token")).toString();
        tokenSwitches_ << t;
        ch->uid = t == anonKey_ ? QString() : userForToken(t);
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        // The reply goes out before erasing, and erasing takes the channel out of broadcast; any
        // other event on a joined topic is ignored.
        sendWs(ws, topic, QStringLiteral("phx_reply"), ok(), ref, joinRef);
        sock->channels.erase(ch);
        return;
    }
}

void FakeBackend::broadcast(const QString& table, const QString& type, const QJsonObject& record, const QJsonObject& old) {
    for (auto& s : sockets_) {
        for (const auto& ch : std::as_const(s.channels)) {
            // A channel gets INSERT and UPDATE only for rows its uid may see that pass its filter;
            // DELETE carries no row, so it goes to every channel on the table that has a user.
            if (ch.table != table) continue;
            if (type != QLatin1String("DELETE")) {
                if (!visible(table, record, ch.uid)) continue;
                if (ch.filter && !ch.filter->matches(record.value(ch.filter->column))) continue;
            } else if (ch.uid.isEmpty()) {
                continue;
            }
            QJsonArray columns;
            QJsonValue errors;
            QJsonObject sent = type == QLatin1String("DELETE") ? QJsonObject() : record;
            // With truncateChanges_ the record keeps only the id and errors carries a 413 message;
            // otherwise columns is empty and errors null.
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
            // Change events carry the channel's join_ref, a null ref and an ids list of [1].
            sendWs(s.ws, ch.topic, QStringLiteral("postgres_changes"), payload, QJsonValue(), ch.joinRef);
        }
    }
}

void FakeBackend::dropLiveSockets() {
    // Iterating a copy keeps the loop valid if abort runs the disconnected handler, which removes
    // entries from sockets_.
    const auto list = sockets_;
    for (const auto& s : list) s.ws->abort();
}

void FakeBackend::closeLiveChannels(ChannelEnd end) {
    const QString event = end == ChannelEnd::Closed ? QStringLiteral("phx_close") : QStringLiteral("phx_error");
    for (auto& s : sockets_) {
        // Each channel gets phx_close or phx_error and is forgotten, while the socket itself stays
        // open.
        for (const auto& ch : std::as_const(s.channels)) sendWs(s.ws, ch.topic, event, {}, QJsonValue(), ch.joinRef);
        s.channels.clear();
    }
}

}  // namespace fakes
