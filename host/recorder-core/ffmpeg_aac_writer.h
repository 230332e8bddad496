#pragma once
#include "host/recorder-core/capture_device.h"

#include <memory>

namespace kelvora {

// FFmpeg's own "aac" encoder into a fragmented MPEG-4 file: each fragment (just under a second) reaches the disk
// in one write, so a process that is killed while recording leaves a playable file that lacks less than its last
// second.
std::unique_ptr<AacFileWriter> makeFfmpegAacWriter();

}  // namespace kelvora
