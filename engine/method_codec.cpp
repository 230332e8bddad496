/*
 * Encodes and decodes method calls and replies as CBOR arrays; decodeReply tells the reply forms
 * apart by emptiness and array length alone.
 */
#include "engine/method_codec.h"

#include <QCborArray>

namespace engine {

QByteArray MethodCodec::encodeCall(const QString& method, const QCborValue& arguments) {
    return QCborValue(QCborArray{method, arguments}).toCbor();
}

std::optional<MethodCall> MethodCodec::decodeCall(const QByteArray& bytes) {
    QCborParserError err;
    const auto v = QCborValue::fromCbor(bytes, &err);
    // Bytes that fail to parse or are not an array give no call, which the channel answers with a
    // "codec" error.
    if (err.error != QCborError::NoError || !v.isArray()) return std::nullopt;
    const auto a = v.toArray();
    if (a.size() != 2 || !a.at(0).isString()) return std::nullopt;
    return MethodCall{a.at(0).toString(), a.at(1)};
}

QByteArray MethodCodec::encodeSuccess(const QCborValue& value) { return QCborValue(QCborArray{value}).toCbor(); }

QByteArray MethodCodec::encodeError(const QString& code, const QString& message, const QCborValue& details) {
    return QCborValue(QCborArray{code, message, details}).toCbor();
}

MethodReply MethodCodec::decodeReply(const QByteArray& bytes) {
    MethodReply r;
    // Empty bytes keep the default kind, NotImplemented.
    if (bytes.isEmpty()) return r;
    QCborParserError err;
    const auto v = QCborValue::fromCbor(bytes, &err);
    const auto a = v.toArray();
    // One element is a success whatever its type, e.g. [null] is a success with a null value.
    if (err.error == QCborError::NoError && v.isArray() && a.size() == 1) {
        r.kind = MethodReply::Kind::Success;
        r.value = a.at(0);
        return r;
    }
    r.kind = MethodReply::Kind::Error;
    // Anything else is an error: a three-element array with a string code keeps its parts, while
    // e.g. a two-element encoded call becomes the "codec" error "malformed reply".
    if (err.error == QCborError::NoError && v.isArray() && a.size() == 3 && a.at(0).isString()) {
        r.code = a.at(0).toString();
        r.message = a.at(1).toString();
        r.details = a.at(2);
    } else {
        r.code = QStringLiteral("codec");
        r.message = QStringLiteral("malformed reply");
    }
    return r;
}

}  // namespace engine
