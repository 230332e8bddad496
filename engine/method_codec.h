#pragma once
#include <QByteArray>
#include <QCborValue>
#include <QString>
#include <optional>

namespace engine {

struct MethodCall {
    QString method;
    QCborValue arguments;
};

// A reply as the caller sees it: success with a value, an error, or "not implemented".
struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QCborValue value;  // success
    QString code;      // error
    QString message;   // error
    QCborValue details;
};

// The engine's standard method codec: CBOR. A call is the array [method, arguments]; a success reply is [value],
// an error reply is [code, message, details], and "not implemented" is an empty byte array.
class MethodCodec {
public:
    static QByteArray encodeCall(const QString& method, const QCborValue& arguments);
    // None when the bytes are not a well-formed call.
    static std::optional<MethodCall> decodeCall(const QByteArray& bytes);
    static QByteArray encodeSuccess(const QCborValue& value);
    static QByteArray encodeError(const QString& code, const QString& message, const QCborValue& details = {});
    // Bytes that are neither form decode as an error with code "codec".
    static MethodReply decodeReply(const QByteArray& bytes);
};

}  // namespace engine
