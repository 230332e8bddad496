#pragma once
// Capture through Windows Core Audio in shared mode: the default microphone, and the default output through
// render-endpoint loopback, kept delivering by a second render client that plays silence. Windows only.
#include "host/recorder-core/capture_device.h"

#include <memory>

namespace kelvora::win {

std::unique_ptr<CaptureBackend> makeWasapiBackend();

}  // namespace kelvora::win
