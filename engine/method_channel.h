#pragma once
#include "engine/messenger.h"
#include "engine/method_codec.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace engine {

// The answer to one method call; it may be kept and answered later. Only the first answer counts; one that is
// never given answers "not implemented" when the last copy goes away.
class MethodResult {
public:
    explicit MethodResult(std::shared_ptr<BinaryReply> reply) : reply_(std::move(reply)) {}
    void success(const QCborValue& value = {}) { reply_->send(MethodCodec::encodeSuccess(value)); }
    void error(const QString& code, const QString& message, const QCborValue& details = {}) {
        reply_->send(MethodCodec::encodeError(code, message, details));
    }
    void notImplemented() { reply_->send(QByteArray()); }
    [[nodiscard]] bool answered() const { return reply_->answered(); }

private:
    std::shared_ptr<BinaryReply> reply_;
};

// The failure of an invoked method: an error reply (its code and message) or "not implemented".
class MethodError : public std::runtime_error {
public:
    MethodError(QString code, QString message, QCborValue details = {});
    QString code;
    QString message;
    QCborValue details;
    [[nodiscard]] bool notImplemented() const { return code == QLatin1String("notImplemented"); }
};

class MethodChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const MethodCall& call, std::shared_ptr<MethodResult> result)>;
    MethodChannel(Messenger* messenger, QString name, QObject* parent = nullptr);
    ~MethodChannel() override;

    [[nodiscard]] const QString& name() const { return name_; }
    // Installs (or with an empty handler removes) the handler of incoming calls. A message that is not a call
    // is answered as an error with code "codec".
    void setMethodCallHandler(Handler handler);

    // Sends a call; the value of a success reply, or throws MethodError.
    QCoro::Task<QCborValue> invoke(QString method, QCborValue arguments = {});
    // The same with a callback, for code that is not a coroutine.
    void invoke(const QString& method, const QCborValue& arguments, std::function<void(const MethodReply&)> onReply);

private:
    QPointer<Messenger> messenger_;
    QString name_;
    bool handling_ = false;
};

}  // namespace engine
