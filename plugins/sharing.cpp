#include "plugins/sharing.h"
#include "plugins/platform_plugins.h"

namespace plugins {

void registerSharing(engine::PluginRegistrar*) {}

}  // namespace plugins
