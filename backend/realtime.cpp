/*
 * Implements Phoenix-protocol channels over one QWebSocket owned by RealtimeClient. A channel's
 * subscribe() asks the client to join: the client opens the socket on demand, registers the
 * channel by topic, and pushes phx_join; text pushed before the socket connects is queued and sent
 * in order on connect. Incoming messages are routed by topic to RealtimeChannel::handle, which
 * moves to Joined only after an ok reply to its join ref and then an ok system message, and from
 * then on forwards row changes. Every failure path goes through fail(), which removes the channel
 * from the client, and a queued closeIfIdle drops the socket once no channel is left. A heartbeat
 * timer aborts a socket whose last heartbeat went unanswered, and onDisconnected fails every
 * channel.
 */
#include "backend/realtime.h"

#include "backend/client.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace backend {

// ---- channel ----

RealtimeChannel::RealtimeChannel(RealtimeClient* owner, QString topic, QJsonObject changes, QObject* parent)
    : QObject(parent), owner_(owner), topic_(std::move(topic)), changes_(std::move(changes)) {
    // Started by subscribe() and stopped on joining, failing or leaving, so it fires only while a
    // join is still pending.
    joinTimer_.setSingleShot(true);
    connect(&joinTimer_, &QTimer::timeout, this, [this] { fail(QStringLiteral("join timed out")); });
}

// An active channel sends phx_leave on destruction, which can let the socket close when it was the
// last channel.
RealtimeChannel::~RealtimeChannel() { unsubscribe(); }

QJsonObject RealtimeChannel::joinPayload() const {
    QJsonObject broadcast{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}};
    QJsonObject presence{{QStringLiteral("key"), QString()}};
    QJsonObject config;
    config.insert(QStringLiteral("broadcast"), broadcast);
    config.insert(QStringLiteral("presence"), presence);
    // The single changes entry is wrapped in a one-element array. The token is the client's
    // current one, or empty once the client is gone.
    config.insert(QStringLiteral("postgres_changes"), QJsonArray{changes_});
    QJsonObject payload;
    payload.insert(QStringLiteral("config"), config);
    payload.insert(QStringLiteral("access_token"), owner_ ? owner_->currentToken() : QString());
    return payload;
}

void RealtimeChannel::subscribe() {
    // Only a Closed channel can subscribe, so a Failed one stays failed until unsubscribe() resets
    // it to Closed.
    if (!owner_ || state_ != State::Closed) return;
    state_ = State::Joining;
    replied_ = false;
    joinTimer_.start(owner_->client_->options().joinTimeoutMs);
    owner_->join(this);
}

void RealtimeChannel::unsubscribe() {
    joinTimer_.stop();
    // A Failed channel has already left in fail(), so only Joining or Joined send a leave. Setting
    // Closed first makes any later fail() return without a signal.
    const bool active = state_ == State::Joining || state_ == State::Joined;
    state_ = State::Closed;
    if (owner_ && active) owner_->leave(this);
}

void RealtimeChannel::fail(const QString& reason) {
    // Failing is once-only. The channel leaves before the signal, so handlers already find it gone
    // from the client.
    if (state_ == State::Failed || state_ == State::Closed) return;
    joinTimer_.stop();
    state_ = State::Failed;
    if (owner_) owner_->leave(this);
    emit failed(reason);
}

void RealtimeChannel::handle(const QString& event, const QJsonObject& payload, const QString& ref) {
    if (event == QLatin1String("phx_reply")) {
        // Replies to other refs, such as those for access_token pushes that use fresh refs, are
        // ignored.
        if (ref != joinRef_) return;
        if (payload.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
            fail(QStringLiteral("join refused"));
            return;
        }
        replied_ = true;
    } else if (event == QLatin1String("system")) {
        if (payload.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
            fail(payload.value(QStringLiteral("message")).toString(QStringLiteral("channel error")));
            return;
        }
        // Joined needs the join reply first; an ok system message that arrives before it changes
        // nothing.
        if (state_ == State::Joining && replied_) {
            joinTimer_.stop();
            state_ = State::Joined;
            emit subscribed();
        }
    } else if (event == QLatin1String("postgres_changes")) {
        // Changes that arrive before the channel is Joined are dropped.
        if (state_ == State::Joined) emit change(payload.value(QStringLiteral("data")).toObject());
    } else if (event == QLatin1String("phx_error")) {
        fail(QStringLiteral("channel error"));
    } else if (event == QLatin1String("phx_close")) {
        // We only ever leave by unsubscribe(), which stops listening first: a close now comes from the server.
        fail(QStringLiteral("channel closed by the server"));
    }
}

// ---- socket ----

RealtimeClient::RealtimeClient(Client* client) : client_(client) {
    // The timer repeats; it is started on connect and stopped when the socket closes or goes idle.
    connect(&heartbeat_, &QTimer::timeout, this, &RealtimeClient::heartbeat);
}

RealtimeClient::~RealtimeClient() {
    // Channels may outlive the client. Clearing owner_ stops them from calling back, and
    // disconnecting first keeps onDisconnected from running during destruction.
    for (const auto& ch : std::as_const(channels_))
        if (ch) ch->owner_ = nullptr;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
}

QString RealtimeClient::currentToken() const { return token_.isEmpty() ? client_->anonKey() : token_; }

bool RealtimeClient::isConnected() const { return socket_ && open_; }

RealtimeChannel* RealtimeClient::channel(const QString& name, const QJsonObject& changes, QObject* parent) {
    // The increasing serial gives every channel its own topic, which is the key of channels_: two
    // channels named "recordings" become "realtime:recordings-1" and "realtime:recordings-2".
    const QString topic = QStringLiteral("realtime:%1-%2").arg(name).arg(++serial_);
    return new RealtimeChannel(this, topic, changes, parent);
}

void RealtimeClient::setAuth(const QString& accessToken) {
    token_ = accessToken;
    const QString t = currentToken();
    // Only joined channels receive the push. Later joins carry the stored token in their join
    // payload.
    for (const auto& ch : std::as_const(channels_)) {
        if (!ch || !ch->isJoined()) continue;
        QJsonObject payload{{QStringLiteral("access_token"), t}};
        push(ch->topic(), QStringLiteral("access_token"), payload, nextRef(), ch->joinRef_);
    }
}

void RealtimeClient::push(const QString& topic, const QString& event, const QJsonObject& payload, const QString& ref,
                          const QString& joinRef) {
    QJsonObject msg;
    msg.insert(QStringLiteral("topic"), topic);
    msg.insert(QStringLiteral("event"), event);
    msg.insert(QStringLiteral("payload"), payload);
    // An empty ref is sent as JSON null, and join_ref is left out when empty, as it is for
    // heartbeats.
    msg.insert(QStringLiteral("ref"), ref.isEmpty() ? QJsonValue() : QJsonValue(ref));
    if (!joinRef.isEmpty()) msg.insert(QStringLiteral("join_ref"), joinRef);
    const QString text = QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact));
    if (open_) socket_->sendTextMessage(text);
    else queue_ << text;
}

void RealtimeClient::ensureSocket() {
    if (socket_) return;
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A change event carries one row; a message past what a list of rows may hold closes the feed, which then
    // starts again like after any failure.
    socket_->setMaxAllowedIncomingMessageSize(limits::kRows);
    // The frame limit matches the message limit, so a large message is refused whether or not it
    // arrives in fragments.
    socket_->setMaxAllowedIncomingFrameSize(limits::kRows);
    open_ = false;
    // A new socket starts with no heartbeat outstanding; otherwise a stale ref would abort it on
    // the first tick.
    pendingHeartbeat_.clear();
    connect(socket_, &QWebSocket::connected, this, [this] {
        open_ = true;
        // The queue is emptied before sending, so the send loop reads only the taken copy.
        const auto pending = std::exchange(queue_, {});
        for (const auto& text : pending) socket_->sendTextMessage(text);
        heartbeat_.start(client_->options().heartbeatMs);
    });
    connect(socket_, &QWebSocket::textMessageReceived, this, &RealtimeClient::onText);
    connect(socket_, &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
    socket_->open(client_->realtimeUrl());
}

void RealtimeClient::join(RealtimeChannel* ch) {
    ensureSocket();
    channels_.insert(ch->topic(), ch);
    // A fresh ref on each join means replies to an earlier join cannot match this one.
    ch->joinRef_ = nextRef();
    push(ch->topic(), QStringLiteral("phx_join"), ch->joinPayload(), ch->joinRef_, ch->joinRef_);
}

void RealtimeClient::leave(RealtimeChannel* ch) {
    // A topic that is no longer registered, for example after onDisconnected emptied the map, is
    // ignored, so no second leave goes out.
    if (!channels_.contains(ch->topic())) return;
    channels_.remove(ch->topic());
    if (socket_ && open_) push(ch->topic(), QStringLiteral("phx_leave"), {}, nextRef(), ch->joinRef_);
    // Leave after the failing channel has finished its own handling.
    QMetaObject::invokeMethod(this, &RealtimeClient::closeIfIdle, Qt::QueuedConnection);
}

void RealtimeClient::closeIfIdle() {
    // This runs queued, so a channel that joined in the meantime keeps the socket. Disconnecting
    // before close keeps this deliberate close out of onDisconnected.
    if (!channels_.isEmpty() || !socket_) return;
    heartbeat_.stop();
    auto* s = std::exchange(socket_, nullptr);
    open_ = false;
    queue_.clear();
    s->disconnect(this);
    s->close();
    s->deleteLater();
}

void RealtimeClient::disconnectSocket() {
    // The abort emits disconnected, and onDisconnected then fails every channel.
    if (socket_) socket_->abort();
}

void RealtimeClient::heartbeat() {
    if (!socket_ || !open_) return;
    // A matching reply clears pendingHeartbeat_ in onText, so the reply has to arrive within one
    // timer interval.
    if (!pendingHeartbeat_.isEmpty()) {
        // The last heartbeat went unanswered: the connection is dead even if the socket has not noticed.
        socket_->abort();
        return;
    }
    pendingHeartbeat_ = nextRef();
    push(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, pendingHeartbeat_);
}

void RealtimeClient::onText(const QString& text) {
    // Text that is not a JSON object gives empty fields, and since no channel has an empty topic
    // the message is dropped.
    const auto msg = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = msg.value(QStringLiteral("topic")).toString();
    const QString event = msg.value(QStringLiteral("event")).toString();
    const QString ref = msg.value(QStringLiteral("ref")).toString();
    if (topic == QLatin1String("phoenix")) {
        if (event == QLatin1String("phx_reply") && ref == pendingHeartbeat_) pendingHeartbeat_.clear();
        return;
    }
    // An unknown topic or a destroyed channel gives a null pointer here.
    const auto ch = channels_.value(topic);
    if (ch) ch->handle(event, msg.value(QStringLiteral("payload")).toObject(), ref);
}

void RealtimeClient::onDisconnected() {
    heartbeat_.stop();
    if (socket_) {
        socket_->disconnect(this);
        socket_->deleteLater();
        socket_ = nullptr;
    }
    open_ = false;
    queue_.clear();
    // The map is taken before failing, so each fail() call reaches a leave() that finds no entry
    // and pushes nothing.
    const auto lost = std::exchange(channels_, {});
    for (const auto& ch : lost)
        if (ch) ch->fail(QStringLiteral("connection lost"));
}

}  // namespace backend
