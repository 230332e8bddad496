#pragma once
#include "engine/method_channel.h"
#include "host/recorder-core/desktop_audio_recorder.h"

namespace kelvora {

inline constexpr const char* kDesktopAudioChannel = "kelvora/desktop_audio";

// Answers one call of the channel with the given recorder.
void handleDesktopAudioCall(DesktopAudioRecorder& recorder, const engine::MethodCall& call,
                            std::shared_ptr<engine::MethodResult> result);

}  // namespace kelvora
