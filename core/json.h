#pragma once
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace core::json {

// Reading rules shared by every record read from a backend row. A reading failure throws core::Error.
// "text form": any value as text (an integral number without ".0", other numbers in shortest form, booleans as
// true/false, lists and maps as compact JSON, null as the empty text).
QString textForm(const QJsonValue& v);
// A required text: missing, null or not a text fails.
QString reqString(const QJsonObject& o, const QString& key);
// An optional text: missing or null gives none, another type fails.
std::optional<QString> optString(const QJsonObject& o, const QString& key);
QString stringOr(const QJsonObject& o, const QString& key, const QString& fallback);
bool boolOr(const QJsonObject& o, const QString& key, bool fallback);
// Integers: a number without a fraction part; a fraction fails (use wholeNumber to truncate).
qint64 reqInt(const QJsonObject& o, const QString& key);
std::optional<qint64> optInt(const QJsonObject& o, const QString& key);
// "a number made whole": any number truncated toward zero; missing or null gives none, another type fails.
std::optional<qint64> wholeNumber(const QJsonObject& o, const QString& key);
// ISO-8601 date-time; empty or invalid text fails. In local time, or with the offset the text was written with.
enum class Zone { Local, AsWritten };
QDateTime parseIso(const QString& text, Zone zone = Zone::Local);
QDateTime reqDateTime(const QJsonObject& o, const QString& key, Zone zone = Zone::Local);
std::optional<QDateTime> optDateTime(const QJsonObject& o, const QString& key, Zone zone = Zone::Local);
// Lists: missing or null gives the empty list, another type than a list fails.
QJsonArray arrayOr(const QJsonObject& o, const QString& key);
QJsonObject objectOr(const QJsonObject& o, const QString& key);
// UTC ISO-8601 with milliseconds and "Z", as the backend expects.
QString isoUtc(const QDateTime& t);

}  // namespace core::json
