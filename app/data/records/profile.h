#pragma once
// The user's row of the table `profiles`: name, roles, onboarding and the admin right.
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// The user's row of the table `profiles`.
struct Profile {
    std::optional<QString> displayName;
    QStringList nameAliases;
    QStringList roles;
    std::optional<qint64> grade;
    bool onboarded = false;
    bool isAdmin = false;

    static Profile fromMap(const QJsonObject& m);
};

}  // namespace app
