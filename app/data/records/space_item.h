#pragma once
// A row of the table `space_items`: an entry of a shelf space's memory.
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QJsonObject>
#include <QString>
#include <optional>

namespace app {

// One row of the table `space_items`: an entry of a shelf space's memory.
struct SpaceItem {
    QString id;
    QString type;
    QString text;
    std::optional<QString> fix;
    std::optional<QString> note;
    std::optional<QString> example;
    std::optional<QString> recordingId;
    std::optional<qint64> tSec;
    qint64 times = 1;
    bool learned = false;

    static SpaceItem fromMap(const QJsonObject& m);
};

}  // namespace app
