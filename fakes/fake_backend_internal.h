#pragma once
// What the protocol parts of the fake backend share: the token and id makers, the clock and the text form of a
// JSON value.
#include <QJsonValue>
#include <QString>

namespace fakes::detail {

// A random opaque token with a readable prefix ("at-", "rt-", "st-").
QString token(const char* prefix);
QString uuid();
qint64 nowSecs();
QString nowIso();
// A column value as the REST service writes it in text: filters and feed filters compare these.
QString textOf(const QJsonValue& v);

}  // namespace fakes::detail
