#pragma once
// The transcript: rows of the table `segments` and the speakers' turns they make.
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace app {

// One row of the table `segments`.
struct Segment {
    qint64 id = 0;
    int speaker = 0;
    qint64 startMs = 0;
    QString text;

    static Segment fromMap(const QJsonObject& m);
};

// Consecutive segments of one speaker.
struct Turn {
    int speaker = 0;
    qint64 startMs = 0;
    QStringList texts;
};

QList<Turn> groupTurns(const QList<Segment>& segments);

}  // namespace app
