#pragma once
#include <QString>
#include <exception>
#include <stdexcept>

namespace core {

// The failure type of every asynchronous operation: its text is what the screens show after their own prefix.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    [[nodiscard]] const QString& message() const { return message_; }

private:
    QString message_;
};

// The text of a caught failure: an Error's message, another exception's what(), or a fixed text for the rest.
QString errorText(std::exception_ptr e);

}  // namespace core
