#pragma once
// The audio plugins as the host registers them: Qt Multimedia loaded from its library beside the application
// library (KELVORA_APP_LIBRARY), reaching the sound server named by PULSE_SERVER.
#include "engine/engine.h"
#include "plugins/audio_playback.h"
#include "plugins/platform_plugins.h"

#include <QtGlobal>

namespace testing {

inline void registerHostAudio() {
    engine::Project project;
    project.appLibraryPath = qEnvironmentVariable("KELVORA_APP_LIBRARY");
    engine::Engine eng(project);
    plugins::registerAudioPlayback(eng.registrarForPlugin(QStringLiteral("audio_playback")));
    plugins::registerPermissions(eng.registrarForPlugin(QStringLiteral("permissions")));
    plugins::registerAudioRecording(eng.registrarForPlugin(QStringLiteral("audio_recording")));
}

}  // namespace testing
