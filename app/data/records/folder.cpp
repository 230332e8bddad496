/*
 * Reads one folder row: id and name are required, color and kind fall back to the struct's
 * defaults, and the other texts stay none when absent; isTutor holds only when space is exactly
 * "tutor", so a missing space is never a tutor.
 */
#include "app/data/records/folder.h"

#include "app/data/records/row_reading.h"
#include "core/json.h"

namespace app {

using namespace core::json;
using namespace records;

Folder Folder::fromMap(const QJsonObject& m) {
    Folder f;
    f.id = reqString(m, QStringLiteral("id"));
    f.name = reqString(m, QStringLiteral("name"));
    f.color = stringOr(m, QStringLiteral("color"), f.color);
    f.kind = stringOr(m, QStringLiteral("kind"), f.kind);
    f.space = optString(m, QStringLiteral("space"));
    f.persona = optString(m, QStringLiteral("persona"));
    f.targetLang = optString(m, QStringLiteral("target_lang"));
    return f;
}

bool Folder::isTutor() const { return space == QStringLiteral("tutor"); }

}  // namespace app
