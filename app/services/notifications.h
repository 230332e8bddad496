#pragma once
#include <qcoro/qcorotask.h>

namespace app {

class Notifications {
public:
    // Sets up local notifications; may throw, and start-up ignores the failure.
    static QCoro::Task<> init();
};

}  // namespace app
