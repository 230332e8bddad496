/*
 * Reads a space_items row into SpaceItem: id and type are required, text falls back to empty, and
 * the optional fields stay none when missing.
 */
#include "app/data/records/space_item.h"

#include "app/data/records/row_reading.h"
#include "core/json.h"

namespace app {

using namespace core::json;
using namespace records;

SpaceItem SpaceItem::fromMap(const QJsonObject& m) {
    SpaceItem s;
    s.id = reqString(m, QStringLiteral("id"));
    s.type = reqString(m, QStringLiteral("type"));
    s.text = stringOr(m, QStringLiteral("text"), QString());
    s.fix = optString(m, QStringLiteral("fix"));
    s.note = optString(m, QStringLiteral("note"));
    s.example = optString(m, QStringLiteral("example"));
    s.recordingId = optString(m, QStringLiteral("recording_id"));
    s.tSec = optInt(m, QStringLiteral("t_sec"));
    // A count the row leaves out reads as 1, the same as the field's default.
    s.times = optInt(m, QStringLiteral("times")).value_or(1);
    s.learned = boolOr(m, QStringLiteral("learned"), false);
    return s;
}

}  // namespace app
