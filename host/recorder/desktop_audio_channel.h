#pragma once
#include "engine/method_channel.h"
#include "host/recorder-core/desktop_audio_recorder.h"

namespace kelvora {

inline constexpr const char* kDesktopAudioChannel = "kelvora/desktop_audio";

// Answers one call of the channel with the given recorder: "start", "stop", "pause", "resume" and "level"; any
// other name is not implemented. "start" answers once the capture thread has given its verdict, polled every
// 10 ms without blocking the event loop; calls that arrive meanwhile are handled after it, in order, one at a time.
// Once a capture has ended by itself, "level" answers the error "audio" with the message "disk" or "device" until
// the next "stop" or "start".
void handleDesktopAudioCall(DesktopAudioRecorder& recorder, const engine::MethodCall& call,
                            std::shared_ptr<engine::MethodResult> result);

}  // namespace kelvora
