/*
 * Reads a tasks row into TaskItem: id and text are required, the flags fall back to false, and the
 * due date is read as written but, unlike other records' times, is not turned into local time.
 */
#include "app/data/records/task_item.h"

#include "app/data/records/row_reading.h"
#include "core/json.h"

namespace app {

using namespace core::json;
using namespace records;

TaskItem TaskItem::fromMap(const QJsonObject& m) {
    TaskItem t;
    t.id = reqString(m, QStringLiteral("id"));
    t.recordingId = optString(m, QStringLiteral("recording_id"));
    t.text = reqString(m, QStringLiteral("text"));
    t.assignee = optString(m, QStringLiteral("assignee"));
    t.dueText = optString(m, QStringLiteral("due_text"));
    t.dueDate = optDateTime(m, QStringLiteral("due_date"), Zone::AsWritten);
    t.forMe = boolOr(m, QStringLiteral("for_me"), false);
    t.done = boolOr(m, QStringLiteral("done"), false);
    return t;
}

}  // namespace app
