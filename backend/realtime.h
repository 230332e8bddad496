#pragma once
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWebSocket>

namespace backend {

class Client;
class RealtimeClient;

// One channel of the live-feed socket, following the row changes of one table (Phoenix channel protocol).
// A channel that the server closes, errors, times out or loses its socket reports failed() once and is done.
class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    // changes: one postgres_changes entry, e.g. {event:"*", schema:"public", table:"recordings", filter:"id=eq.7"}.
    RealtimeChannel(RealtimeClient* owner, QString topic, QJsonObject changes, QObject* parent = nullptr);
    ~RealtimeChannel() override;

    [[nodiscard]] const QString& topic() const { return topic_; }
    [[nodiscard]] bool isJoined() const { return state_ == State::Joined; }
    void subscribe();
    // Leaves the channel; no signal follows.
    void unsubscribe();

signals:
    void subscribed();
    // payload.data of a postgres_changes message: type, record, old_record, columns, errors, ...
    void change(const QJsonObject& data);
    void failed(const QString& reason);

private:
    friend class RealtimeClient;
    enum class State { Closed, Joining, Joined, Failed };
    void handle(const QString& event, const QJsonObject& payload, const QString& ref);
    void fail(const QString& reason);
    QJsonObject joinPayload() const;

    QPointer<RealtimeClient> owner_;
    QString topic_;
    QJsonObject changes_;
    QString joinRef_;
    State state_ = State::Closed;
    bool replied_ = false;
    QTimer joinTimer_;
};

// The one WebSocket of the live feeds, shared by every channel. It connects when the first channel joins and
// closes when the last one leaves.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    explicit RealtimeClient(Client* client);
    ~RealtimeClient() override;

    // A new channel (owned by parent) for one postgres_changes entry; call subscribe() on it.
    RealtimeChannel* channel(const QString& name, const QJsonObject& changes, QObject* parent);
    // Switches every joined channel to this access token; empty means the anonymous key.
    void setAuth(const QString& accessToken);
    [[nodiscard]] QString currentToken() const;
    [[nodiscard]] bool isConnected() const;
    // Drops the socket: every channel fails.
    void disconnectSocket();

private:
    friend class RealtimeChannel;
    QString nextRef() { return QString::number(++ref_); }
    void push(const QString& topic, const QString& event, const QJsonObject& payload, const QString& ref,
              const QString& joinRef = {});
    void join(RealtimeChannel* ch);
    void leave(RealtimeChannel* ch);
    void ensureSocket();
    void onText(const QString& text);
    void onDisconnected();
    void heartbeat();
    void closeIfIdle();

    Client* client_;
    QString token_;
    QWebSocket* socket_ = nullptr;
    bool open_ = false;
    QStringList queue_;
    QHash<QString, QPointer<RealtimeChannel>> channels_;
    QTimer heartbeat_;
    QString pendingHeartbeat_;
    quint64 ref_ = 0;
    quint64 serial_ = 0;
};

}  // namespace backend
