/*
 * Carries method calls over a messenger channel: incoming bytes are decoded into calls for the
 * installed handler, and outgoing calls are encoded and their replies decoded, either into a
 * callback or into a coroutine that returns the success value or throws MethodError.
 */
#include "engine/method_channel.h"

#include <qcoro/qcorosignal.h>

namespace engine {

// what() reads "code: message", e.g. "codec: malformed reply".
MethodError::MethodError(QString c, QString m, QCborValue d)
    : std::runtime_error((c + QStringLiteral(": ") + m).toStdString()),
      code(std::move(c)),
      message(std::move(m)),
      details(std::move(d)) {}

MethodChannel::MethodChannel(Messenger* messenger, QString name, QObject* parent)
    : QObject(parent), messenger_(messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
    // The handler is removed only when this channel installed one and its messenger still exists.
    if (handling_ && messenger_) messenger_->setHandler(name_, {});
}

void MethodChannel::setMethodCallHandler(Handler handler) {
    if (!messenger_) return;
    handling_ = static_cast<bool>(handler);
    if (!handler) {
        messenger_->setHandler(name_, {});
        return;
    }
    messenger_->setHandler(name_, [handler = std::move(handler)](const QByteArray& msg, std::shared_ptr<BinaryReply> reply) {
        auto call = MethodCodec::decodeCall(msg);
        if (!call) {
            reply->send(MethodCodec::encodeError(QStringLiteral("codec"), QStringLiteral("malformed call")));
            return;
        }
        // The result shares the reply, so the handler may keep it and answer later; if no copy
        // answers, releasing the last one answers "not implemented".
        handler(*call, std::make_shared<MethodResult>(std::move(reply)));
    });
}

void MethodChannel::invoke(const QString& method, const QCborValue& arguments,
                           std::function<void(const MethodReply&)> onReply) {
    if (!messenger_) {
        // Without a messenger the callback runs at once with a default reply, whose kind is
        // NotImplemented.
        if (onReply) onReply(MethodReply{});
        return;
    }
    messenger_->send(name_, MethodCodec::encodeCall(method, arguments), [onReply = std::move(onReply)](const QByteArray& bytes) {
        if (onReply) onReply(MethodCodec::decodeReply(bytes));
    });
}

namespace {
// Carries one reply from the callback into the awaiting coroutine.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    MethodReply reply;
signals:
    void done();
};
}  // namespace

QCoro::Task<QCborValue> MethodChannel::invoke(QString method, QCborValue arguments) {
    auto waiter = std::make_shared<ReplyWaiter>();
    bool finished = false;
    // finished becomes true only when the callback runs inside invoke, as it does without a
    // messenger; otherwise the reply arrives on a later turn of the event loop and the coroutine
    // waits for done.
    invoke(method, arguments, [waiter, &finished](const MethodReply& r) {
        waiter->reply = r;
        finished = true;
        emit waiter->done();
    });
    if (!finished) co_await qCoro(waiter.get(), &ReplyWaiter::done);
    const MethodReply& r = waiter->reply;
    switch (r.kind) {
    case MethodReply::Kind::Success:
        co_return r.value;
    case MethodReply::Kind::Error:
        throw MethodError(r.code, r.message, r.details);
    case MethodReply::Kind::NotImplemented:
        break;
    }
    // A missing handler surfaces as a MethodError with code "notImplemented" and the method as its
    // message.
    throw MethodError(QStringLiteral("notImplemented"), method);
}

}  // namespace engine

#include "method_channel.moc"
