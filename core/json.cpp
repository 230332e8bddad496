/*
 * Typed readers over JSON objects that treat a missing key and a JSON null alike: the opt readers
 * return nothing, the Or readers return the fallback, and the req readers raise an Error naming
 * the key. A present value of the wrong kind makes each keyed reader raise an Error naming the key
 * and the expected kind. The date readers go through parseIso, which accepts the ISO forms and the
 * backend's space-separated form, and isoUtc writes times back in UTC with milliseconds.
 */
#include "core/json.h"

#include "core/error.h"

#include <QJsonDocument>
#include <cmath>

namespace core::json {
namespace {

[[noreturn]] void wrongType(const QString& key, const char* expected) {
    throw Error(QStringLiteral("Поле «%1»: ожидалось %2").arg(key, QString::fromUtf8(expected)));
}

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

}  // namespace

QString textForm(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 9e15 in magnitude, within a double's exact integer range, print
        // without a decimal point, so 3.0 gives "3"; anything else, such as 2.5 or 1e20, takes the
        // shortest round-trip form.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined give an empty string.
    default:
        return QString();
    }
}

std::optional<QString> optString(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (absent(v)) return std::nullopt;
    if (!v.isString()) wrongType(key, "текст");
    return v.toString();
}

QString reqString(const QJsonObject& o, const QString& key) {
    auto s = optString(o, key);
    if (!s) throw Error(QStringLiteral("Нет поля «%1»").arg(key));
    return *s;
}

QString stringOr(const QJsonObject& o, const QString& key, const QString& fallback) {
    return optString(o, key).value_or(fallback);
}

bool boolOr(const QJsonObject& o, const QString& key, bool fallback) {
    const auto v = o.value(key);
    if (absent(v)) return fallback;
    if (!v.isBool()) wrongType(key, "логическое значение");
    return v.toBool();
}

std::optional<qint64> optInt(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (absent(v)) return std::nullopt;
    const double d = v.toDouble(std::nan(""));
    // A fraction such as 2.5 raises here, since trunc gives 2; wholeNumber instead cuts it to 2.
    if (!v.isDouble() || d != std::trunc(d)) wrongType(key, "целое число");
    return static_cast<qint64>(d);
}

qint64 reqInt(const QJsonObject& o, const QString& key) {
    auto i = optInt(o, key);
    if (!i) throw Error(QStringLiteral("Нет поля «%1»").arg(key));
    return *i;
}

std::optional<qint64> wholeNumber(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (absent(v)) return std::nullopt;
    if (!v.isDouble()) wrongType(key, "число");
    // Truncates toward zero, so -2.7 gives -2.
    return static_cast<qint64>(std::trunc(v.toDouble()));
}

QDateTime parseIso(const QString& text, Zone zone) {
    QDateTime t;
    if (!text.isEmpty()) {
        // The form with milliseconds is tried first, then the plain ISO form.
        t = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
        // The backend writes "2025-03-01 10:00:00+00" as well as the T form.
        if (!t.isValid() && text.size() > 10 && text.at(10) == QLatin1Char(' ')) {
            QString fixed = text;
            fixed[10] = QLatin1Char('T');
            // An offset of hours only gets minutes added so the ISO parser reads it: a text ending
            // in "+00" then ends in "+00:00".
            if (fixed.size() >= 3 && (fixed.at(fixed.size() - 3) == QLatin1Char('+') || fixed.at(fixed.size() - 3) == QLatin1Char('-')))
                fixed += QStringLiteral(":00");
            t = QDateTime::fromString(fixed, Qt::ISODateWithMs);
        }
    }
    // Empty text reaches here still invalid and raises too.
    if (!t.isValid()) throw Error(QStringLiteral("Неверная дата: «%1»").arg(text));
    // Zone::Local converts to local time; otherwise the parsed offset is kept.
    return zone == Zone::Local ? t.toLocalTime() : t;
}

std::optional<QDateTime> optDateTime(const QJsonObject& o, const QString& key, Zone zone) {
    auto s = optString(o, key);
    if (!s) return std::nullopt;
    return parseIso(*s, zone);
}

QDateTime reqDateTime(const QJsonObject& o, const QString& key, Zone zone) {
    return parseIso(reqString(o, key), zone);
}

QJsonArray arrayOr(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    // An absent or null key gives an empty array, so callers can loop over the result without a
    // check.
    if (absent(v)) return {};
    if (!v.isArray()) wrongType(key, "список");
    return v.toArray();
}

QJsonObject objectOr(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (absent(v)) return {};
    if (!v.isObject()) wrongType(key, "объект");
    return v.toObject();
}

QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace core::json
