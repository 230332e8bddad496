#pragma once
// A row of the table `support_messages`: one message of the support chat.
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace app {

// One row of the table `support_messages`.
struct SupportMsg {
    QString id;
    // Written by the user (direction "in"); anything else is the support staff's.
    bool mine = false;
    QString text;
    QDateTime createdAt;
    std::optional<QDateTime> readAt;

    static SupportMsg fromMap(const QJsonObject& m);
};

}  // namespace app
