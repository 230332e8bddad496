/*
 * Routes each message to the handler of its channel and returns the answer through a BinaryReply
 * whose sink posts the reply callback onto the event loop; a process-wide pointer names the main
 * messenger.
 */
#include "engine/messenger.h"

#include <QMetaObject>
#include <QPointer>

namespace engine {

namespace {
Messenger* mainMessenger = nullptr;
}

Messenger* Messenger::main() { return mainMessenger; }
void Messenger::setMain(Messenger* messenger) { mainMessenger = messenger; }

BinaryReply::BinaryReply(Sink sink) : sink_(std::move(sink)) {}

// A reply that is never answered answers empty when destroyed, which the caller reads as "not
// implemented".
BinaryReply::~BinaryReply() {
    if (sink_) send(QByteArray());
}

void BinaryReply::send(const QByteArray& reply) {
    if (!sink_) return;  // answered already: a second answer is dropped
    // The sink is taken out before it runs, so a send made from inside the sink finds it empty and
    // is dropped.
    auto sink = std::move(sink_);
    sink_ = nullptr;
    sink(reply);
}

void Messenger::setHandler(const QString& channel, Handler handler) {
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

bool Messenger::hasHandler(const QString& channel) const { return handlers_.contains(channel); }

void Messenger::send(const QString& channel, const QByteArray& message, ReplyCallback onReply) {
    QPointer<Messenger> self(this);
    // The guard drops an answer that comes after this messenger is destroyed; queuing keeps
    // onReply out of send even when the handler answers at once.
    auto deliver = [self, onReply = std::move(onReply)](const QByteArray& bytes) {
        if (!self || !onReply) return;
        QMetaObject::invokeMethod(self, [onReply, bytes] { onReply(bytes); }, Qt::QueuedConnection);
    };
    auto reply = std::make_shared<BinaryReply>(std::move(deliver));
    auto it = handlers_.constFind(channel);
    // A channel without a handler is answered empty here, and the caller still gets that answer on
    // a later turn.
    if (it == handlers_.constEnd()) {
        reply->send(QByteArray());
        return;
    }
    // Copy the handler: it may replace itself while it runs.
    Handler h = *it;
    h(message, std::move(reply));
}

}  // namespace engine
