#pragma once
// What the protocol parts of the fake backend share: the token and id makers and the clock.
#include <QString>

namespace fakes::detail {

// A random opaque token with a readable prefix ("at-", "rt-", "st-").
QString token(const char* prefix);
QString uuid();
qint64 nowSecs();
QString nowIso();

}  // namespace fakes::detail
