/*
 * Reads a support_messages row into SupportMsg: id and created_at are required, the text falls
 * back to empty, and both times are read as written and then turned into local time.
 */
#include "app/data/records/support_message.h"

#include "app/data/records/local_time.h"
#include "app/data/records/row_reading.h"
#include "core/json.h"

namespace app {

using namespace core::json;
using namespace records;

SupportMsg SupportMsg::fromMap(const QJsonObject& m) {
    SupportMsg s;
    s.id = reqString(m, QStringLiteral("id"));
    s.mine = m.value(QStringLiteral("direction")) == QJsonValue(QStringLiteral("in"));
    s.text = textFormOr(m, QStringLiteral("text"));
    s.createdAt = localTime(reqDateTime(m, QStringLiteral("created_at"), Zone::AsWritten));
    s.readAt = optLocalTime(m, QStringLiteral("read_at"));
    return s;
}

}  // namespace app
