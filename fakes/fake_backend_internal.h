#pragma once
// What the protocol parts of the fake backend share: the token and id makers, the clock and the log category.
#include <QLoggingCategory>
#include <QString>

// What the fake backend turns away or drops, for a test run with QT_LOGGING_RULES="kelvora.fakes*=true".
Q_DECLARE_LOGGING_CATEGORY(lcFakeBackend)

namespace fakes::detail {

// A random opaque token with a readable prefix ("at-", "rt-", "st-").
QString token(const char* prefix);
QString uuid();
qint64 nowSecs();
QString nowIso();

}  // namespace fakes::detail
