#pragma once
// A row of the table `tasks`: a task taken from a recording or made by the user.
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace app {

// One row of the table `tasks`.
struct TaskItem {
    QString id;
    std::optional<QString> recordingId;
    QString text;
    std::optional<QString> assignee;
    std::optional<QString> dueText;
    // As written: a plain date is local midnight, an offset is kept (no conversion to local time).
    std::optional<QDateTime> dueDate;
    bool forMe = false;
    bool done = false;

    static TaskItem fromMap(const QJsonObject& m);
};

}  // namespace app
