#include "app/services/device_storage.h"

namespace app {

// Placeholder until device storage lands.
QCoro::Task<> DeviceStorage::load() { co_return; }

}  // namespace app
