#pragma once
#include <QLoggingCategory>
#include <qcoro/qcorotask.h>

namespace app {

// Start-up's category (kelvora.startup), silent unless switched on with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Backend client initialisation: address, anonymous key and the session stored by an earlier run, restored
// without network access so the first screen knows whether the user is signed in.
QCoro::Task<> startBackend();
// Whether the backend client has a current session.
bool hasSession();

}  // namespace app
