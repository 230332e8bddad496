#include "app/startup.h"

namespace app {

// Placeholder until the backend client lands: no session, so the login screen shows.
QCoro::Task<> startBackend() { co_return; }
bool hasSession() { return false; }

}  // namespace app
