#pragma once
#include <qcoro/qcorotask.h>

namespace app {

class DeviceStorage {
public:
    // Reads the stored audio retention days.
    static QCoro::Task<> load();
};

}  // namespace app
