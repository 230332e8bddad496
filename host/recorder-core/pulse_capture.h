#pragma once
#include "host/recorder-core/capture_device.h"

#include <memory>

namespace kelvora {

// Capture through libpulse (PulseAudio, or PipeWire's pulse server) with its own main loop, run without blocking
// on the capture thread. The microphone is the default source, unless that source only mirrors an output; the
// system sound is the monitor of the default sink.
std::unique_ptr<CaptureBackend> makePulseBackend();

}  // namespace kelvora
