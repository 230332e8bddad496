/*
 * The default capture platform pairs the PulseAudio capture backend with the FFmpeg AAC file
 * writer.
 */
#include "host/recorder-core/ffmpeg_aac_writer.h"
#include "host/recorder-core/pulse_capture.h"

namespace kelvora {

CapturePlatform defaultCapturePlatform() { return {makePulseBackend, makeFfmpegAacWriter}; }

}  // namespace kelvora
