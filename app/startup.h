#pragma once
#include <qcoro/qcorotask.h>

namespace app {

// Backend client initialisation: address, anonymous key and the session stored by an earlier run, restored
// without network access so the first screen knows whether the user is signed in.
QCoro::Task<> startBackend();
// Whether the backend client has a current session.
bool hasSession();

}  // namespace app
