#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace engine {

// Answers one message exactly once, now or after the event loop has run. A reply that is dropped unanswered
// answers with the empty message ("not implemented"), so no caller waits for ever.
class BinaryReply {
public:
    using Sink = std::function<void(const QByteArray&)>;
    explicit BinaryReply(Sink sink);
    ~BinaryReply();
    BinaryReply(const BinaryReply&) = delete;
    BinaryReply& operator=(const BinaryReply&) = delete;
    void send(const QByteArray& reply);
    [[nodiscard]] bool answered() const { return !sink_; }

private:
    Sink sink_;
};

// Named channels between the host and the application, both on the UI thread. Replies are delivered on a later
// turn of the event loop, as a message from the other side would be.
class Messenger : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QByteArray& message, std::shared_ptr<BinaryReply> reply)>;
    using ReplyCallback = std::function<void(const QByteArray& reply)>;

    using QObject::QObject;
    // An empty handler removes the channel; messages to a channel without a handler are answered empty.
    void setHandler(const QString& channel, Handler handler);
    [[nodiscard]] bool hasHandler(const QString& channel) const;
    // onReply runs on the event loop once the handler answers (never inside send).
    void send(const QString& channel, const QByteArray& message, ReplyCallback onReply);

    // The messenger of the running engine (none outside a host): code that talks to the host over a channel finds
    // it here, without depending on the engine's view.
    static Messenger* main();
    static void setMain(Messenger* messenger);

private:
    QHash<QString, Handler> handlers_;
};

}  // namespace engine
