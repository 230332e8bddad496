#pragma once
// A row of the table `summaries` and its parts: sections, key points, board photos, dated events.
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct SummarySection {
    QString title;
    QStringList items;
};

struct KeyPoint {
    QString text;
    QString kind;
    std::optional<qint64> tSec;

    // The text loses a leading «Важно:» / «Типичная ошибка —» label; an empty result is dropped by Summary.
    static KeyPoint fromMap(const QJsonObject& m);
};

// A board photo placed in a summary.
struct Figure {
    std::optional<QString> key;
    std::optional<qint64> tSec;
    QString caption;
    std::optional<QString> section;

    static Figure fromMap(const QJsonObject& m);
};

// A dated event taken from a summary's events.
struct EventItem {
    QString recordingId;
    QString title;
    // The calendar day at local midnight.
    QDateTime date;
    // "H:MM" or "HH:MM" as given (hours and minutes are not range-checked), or none.
    std::optional<QString> time;
    QString kind;
    std::optional<QString> recordingTitle;

    static EventItem fromMap(const QJsonObject& m, const QString& recordingId,
                             const std::optional<QString>& recordingTitle = std::nullopt);

    // The day, or the day at the given wall-clock time; hours and minutes past their range roll over (24:30 is
    // the next day at 00:30).
    [[nodiscard]] QDateTime start() const;
};

// One row of the table `summaries`.
struct Summary {
    QString summary;
    QStringList decisions;
    QStringList openQuestions;
    // Map entries with "person" and "area".
    QJsonArray responsibilities;
    QList<KeyPoint> keyPoints;
    QList<SummarySection> sections;
    // Map entries with "topic", "t_sec" and "answer".
    QJsonArray explanations;
    QList<EventItem> events;
    QList<Figure> figures;

    static Summary fromMap(const QJsonObject& m);
};

}  // namespace app
