/*
 * Reads a profiles row into Profile field by field; the alias and role lists go through texts, so
 * one non-text entry makes the whole row unreadable, and both flags fall back to false.
 */
#include "app/data/records/profile.h"

#include "app/data/records/row_reading.h"
#include "core/json.h"

namespace app {

using namespace core::json;
using namespace records;

Profile Profile::fromMap(const QJsonObject& m) {
    Profile p;
    p.displayName = optString(m, QStringLiteral("display_name"));
    p.nameAliases = texts(m, QStringLiteral("name_aliases"));
    p.roles = texts(m, QStringLiteral("roles"));
    p.grade = optInt(m, QStringLiteral("grade"));
    p.onboarded = boolOr(m, QStringLiteral("onboarded"), false);
    p.isAdmin = boolOr(m, QStringLiteral("is_admin"), false);
    return p;
}

}  // namespace app
