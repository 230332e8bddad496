#include "plugins/audio_recording.h"
#include "plugins/platform_plugins.h"

namespace plugins {

void registerAudioRecording(engine::PluginRegistrar*) {}

}  // namespace plugins
