#include "plugins/platform_plugins.h"

#include "engine/engine.h"
#include "plugins/audio_playback.h"
#include "plugins/file_selector.h"
#include "plugins/url_launcher.h"

namespace plugins {

// Until their features arrive these plugins publish nothing; the application treats a missing plugin as the
// facility being unavailable.
void registerDeepLinks(engine::PluginRegistrar*) {}

void registerPlugins(engine::Engine* engine) {
    using Fn = void (*)(engine::PluginRegistrar*);
    static constexpr Fn fns[] = {registerDeepLinks, registerAudioPlayback, registerFileSelector, registerPermissions,
                                 registerPrinting,  registerAudioRecording, registerSharing,     registerUrlLauncher};
    static_assert(std::size(fns) == std::size(kPluginOrder));
    for (size_t i = 0; i < std::size(fns); ++i) fns[i](engine->registrarForPlugin(QString::fromLatin1(kPluginOrder[i])));
}

}  // namespace plugins
