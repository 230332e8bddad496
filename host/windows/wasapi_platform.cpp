/*
 * Makes WASAPI capture and the Media Foundation writer the default platform.
 */
#include "host/windows/mf_sink_writer.h"
#include "host/windows/wasapi_capture.h"

namespace kelvora {

CapturePlatform defaultCapturePlatform() { return {win::makeWasapiBackend, win::makeMediaFoundationWriter}; }

}  // namespace kelvora
