#include "plugins/permissions.h"
#include "plugins/platform_plugins.h"

namespace plugins {

void registerPermissions(engine::PluginRegistrar*) {}

}  // namespace plugins
