/*
 * Implements the reading helpers that the record readers call from their fromMap. Only pooled
 * keeps state: a per-thread set that holds at most 64 texts of up to 32 characters each, and after
 * that only hands out the values it already holds.
 */
#include "app/data/records/row_reading.h"

#include "app/data/records/local_time.h"
#include "core/error.h"
#include "core/json.h"

#include <QSet>

namespace app::records {

using namespace core::json;

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

QString pooled(QString text) {
    constexpr qsizetype kMostValues = 64;
    constexpr qsizetype kLongest = 32;
    thread_local QSet<QString> pool;
    // A text longer than 32 characters is returned as it is and never stored, so free text cannot
    // fill the pool.
    if (text.size() > kLongest) return text;
    if (const auto it = pool.constFind(text); it != pool.constEnd()) return *it;
    // Once 64 values are held, a new value is still returned, just not kept.
    if (pool.size() < kMostValues) pool.insert(text);
    return text;
}

std::optional<QString> pooled(std::optional<QString> text) {
    if (text) text = pooled(std::move(*text));
    return text;
}

QString textFormOr(const QJsonObject& m, const QString& key, const QString& fallback) {
    const auto v = m.value(key);
    return absent(v) ? fallback : textForm(v);
}

QJsonArray mapsOnly(const QJsonArray& list) {
    QJsonArray out;
    for (const auto& v : list)
        if (v.isObject()) out.append(v.toObject());
    return out;
}

QStringList textForms(const QJsonArray& list) {
    QStringList out;
    out.reserve(list.size());
    for (const auto& v : list) out.append(textForm(v));
    return out;
}

QStringList texts(const QJsonObject& m, const QString& key) {
    QStringList out;
    for (const auto& v : arrayOr(m, key)) {
        // One non-text entry, even a number, fails the whole row instead of being dropped.
        if (!v.isString()) throw core::Error(QStringLiteral("Поле «%1»: ожидался список текстов").arg(key));
        out.append(v.toString());
    }
    return out;
}

std::optional<QDateTime> optLocalTime(const QJsonObject& m, const QString& key) {
    auto t = optDateTime(m, key, Zone::AsWritten);
    return t ? std::optional<QDateTime>(localTime(*t)) : std::nullopt;
}

}  // namespace app::records
