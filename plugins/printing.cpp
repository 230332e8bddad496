#include "plugins/printing.h"
#include "plugins/platform_plugins.h"

namespace plugins {

void registerPrinting(engine::PluginRegistrar*) {}

}  // namespace plugins
