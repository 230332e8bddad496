#include "plugins/permissions.h"

#include "plugins/platform_plugins.h"

namespace plugins {
namespace {

// Qt 6.4 has no way to ask for the microphone (its permission API came later), and a Linux desktop grants a
// user's programs the sound server's inputs without asking. A device that is missing or refused shows when a
// capture starts, which the application reports the same way.
class GrantedPermissions : public Permissions {
public:
    QCoro::Task<bool> requestMicrophone() override { co_return true; }
};

}  // namespace

void registerPermissions(engine::PluginRegistrar* registrar) {
    registrar->publish(std::static_pointer_cast<void>(std::make_shared<GrantedPermissions>()));
}

}  // namespace plugins
