#include "app/services/notifications.h"

namespace app {

// Placeholder until local notifications land.
QCoro::Task<> Notifications::init() { co_return; }

}  // namespace app
