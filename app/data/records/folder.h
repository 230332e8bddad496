#pragma once
// A row of the table `folders`: a shelf.
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QJsonObject>
#include <QString>
#include <optional>

namespace app {

// One row of the table `folders`: a shelf.
struct Folder {
    QString id;
    QString name;
    QString color = QStringLiteral("#8B7CFF");
    QString kind = QStringLiteral("other");
    std::optional<QString> space;
    std::optional<QString> persona;
    std::optional<QString> targetLang;

    static Folder fromMap(const QJsonObject& m);
    [[nodiscard]] bool isTutor() const;
};

}  // namespace app
