#pragma once
#include "core/error.h"

#include <QJsonValue>
#include <QString>

namespace backend {

// Why no whole answer came: the connection failed (refused, cut, an answer too large), or the deadline passed.
enum class NetworkFault { Failed, TimedOut };

// No answer came: the connection failed, was cut or ran past its deadline. A session is never dropped for this.
class NetworkError : public core::Error {
public:
    explicit NetworkError(const QString& message, NetworkFault fault = NetworkFault::Failed)
        : core::Error(message), fault_(fault) {}
    [[nodiscard]] bool timedOut() const { return fault_ == NetworkFault::TimedOut; }

private:
    NetworkFault fault_;
};

// The server answered with an error status. code is the service's own error code, when it gave one.
class HttpError : public core::Error {
public:
    HttpError(const QString& message, int status, QString code = {}, QJsonValue body = {})
        : core::Error(message), status_(status), code_(std::move(code)), body_(std::move(body)) {}
    [[nodiscard]] int status() const { return status_; }
    [[nodiscard]] const QString& code() const { return code_; }
    [[nodiscard]] const QJsonValue& body() const { return body_; }

private:
    int status_;
    QString code_;
    QJsonValue body_;
};

// A refusal of the authentication service; message() is its own text (msg, message or error_description).
class AuthError : public HttpError {
public:
    using HttpError::HttpError;
};

// A refusal of the REST service; message() is its "message".
class RestError : public HttpError {
public:
    using HttpError::HttpError;
};

}  // namespace backend
