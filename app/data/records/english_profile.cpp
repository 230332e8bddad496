/*
 * Reads and writes the English-practice row: fromMap starts from the default-constructed profile
 * and overwrites each field the row carries, and toMap writes every field back with a fresh
 * timestamp.
 */
#include "app/data/records/english_profile.h"

#include "app/data/records/row_reading.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"

#include <cmath>

namespace app {

using namespace core::json;
using namespace records;

EnglishProfile::EnglishProfile(QList<int> weekdays) : days(std::move(weekdays)), time(QStringLiteral("19:00")) {}

// Starting from the default constructor, not the weekdays one, means a row without time reads as
// none rather than 19:00.
EnglishProfile EnglishProfile::fromMap(const QJsonObject& m) {
    EnglishProfile e;
    e.level = stringOr(m, QStringLiteral("level"), e.level);
    e.goal = stringOr(m, QStringLiteral("goal"), e.goal);
    e.interests = texts(m, QStringLiteral("interests"));
    for (const auto& v : arrayOr(m, QStringLiteral("days"))) {
        if (!v.isDouble()) throw core::Error(QStringLiteral("Поле «days»: ожидался список чисел"));
        // Each number is truncated toward zero, so 2.9 reads as 2; any entry that is not a number
        // aborts the whole read.
        e.days.append(static_cast<int>(std::trunc(v.toDouble())));
    }
    e.time = optString(m, QStringLiteral("time"));
    // An absent minutes keeps the default of 15.
    e.minutes = static_cast<int>(wholeNumber(m, QStringLiteral("minutes")).value_or(e.minutes));
    e.correction = stringOr(m, QStringLiteral("correction"), e.correction);
    e.explainLang = stringOr(m, QStringLiteral("explain_lang"), e.explainLang);
    return e;
}

QJsonObject EnglishProfile::toMap() const {
    QJsonArray dayList;
    for (int d : days) dayList.append(d);
    QJsonObject row;
    row.insert(QStringLiteral("level"), level);
    row.insert(QStringLiteral("goal"), goal);
    row.insert(QStringLiteral("interests"), QJsonArray::fromStringList(interests));
    row.insert(QStringLiteral("days"), dayList);
    // No time is written as an explicit null, so the key is always present.
    row.insert(QStringLiteral("time"), time ? QJsonValue(*time) : QJsonValue(QJsonValue::Null));
    row.insert(QStringLiteral("minutes"), minutes);
    row.insert(QStringLiteral("correction"), correction);
    row.insert(QStringLiteral("explain_lang"), explainLang);
    // Stamped with core::now() at each call, so two calls on one profile can differ.
    row.insert(QStringLiteral("updated_at"), isoUtc(core::now()));
    return row;
}

}  // namespace app
