#pragma once
// The user's English-practice settings (table `english_profile`, one row per user).
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// The user's English-practice settings (table `english_profile`, one row per user).
struct EnglishProfile {
    QString level = QStringLiteral("B1");
    QString goal = QStringLiteral("speak");
    QStringList interests;
    // Weekday numbers, 1 = Monday.
    QList<int> days;
    std::optional<QString> time;
    int minutes = 15;
    QString correction = QStringLiteral("end");
    QString explainLang = QStringLiteral("ru");

    // The defaults of a row read without values (no time).
    EnglishProfile() = default;
    // New settings for the given weekdays, practising at 19:00.
    explicit EnglishProfile(QList<int> weekdays);

    static EnglishProfile fromMap(const QJsonObject& m);
    // The row to write, stamped with the current time; the repository adds the user id.
    [[nodiscard]] QJsonObject toMap() const;
};

}  // namespace app
