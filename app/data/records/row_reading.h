#pragma once
// The reading rules that several records share: a value that is absent, a text form with a fallback, lists of
// maps or texts, local times, and the one copy of a text from a small set of values.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace app::records {

// Missing or null.
bool absent(const QJsonValue& v);
// A text of a small set of values (a recording's mode, its status, its stage) is one of the same few in thousands of
// rows: each row takes the one copy of its value instead of a copy of its own. Per thread, as rows may be read on
// a worker; the pool keeps only short values, and only the first few it meets.
QString pooled(QString text);
std::optional<QString> pooled(std::optional<QString> text);
// The text form of a value, or the fallback when the key is missing or null.
QString textFormOr(const QJsonObject& m, const QString& key, const QString& fallback = {});
// Only the map entries of a list, each copied.
QJsonArray mapsOnly(const QJsonArray& list);
// The text form of every entry.
QStringList textForms(const QJsonArray& list);
// A list of texts: every entry must be a text.
QStringList texts(const QJsonObject& m, const QString& key);
// A time read as written, in local time; none when missing or null.
std::optional<QDateTime> optLocalTime(const QJsonObject& m, const QString& key);

}  // namespace app::records
