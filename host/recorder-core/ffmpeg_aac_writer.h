#pragma once
#include "host/recorder-core/capture_device.h"

#include <memory>

namespace kelvora {

// FFmpeg's own "aac" encoder into a fragmented MPEG-4 file: a fragment is flushed to disk every second, so a
// process that is killed while recording leaves a playable file that lacks at most the last second.
std::unique_ptr<AacFileWriter> makeFfmpegAacWriter();

}  // namespace kelvora
