#pragma once

namespace engine { class PluginRegistrar; class Engine; }

namespace plugins {

// Registration functions of the plugins whose implementation arrives with the feature that first uses them.
void registerDeepLinks(engine::PluginRegistrar* registrar);
void registerPermissions(engine::PluginRegistrar* registrar);
void registerPrinting(engine::PluginRegistrar* registrar);
void registerAudioRecording(engine::PluginRegistrar* registrar);
void registerSharing(engine::PluginRegistrar* registrar);

// The registrar names, in the fixed order in which the host registers the plugins.
inline constexpr const char* kPluginOrder[] = {"deep_links", "audio_playback", "file_selector", "permissions",
                                               "printing",   "audio_recording", "sharing",      "url_launcher"};

// Registers all eight plugins with the engine, in that order.
void registerPlugins(engine::Engine* engine);

}  // namespace plugins
