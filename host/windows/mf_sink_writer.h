#pragma once
// The Media Foundation sink writer: AAC in an MPEG-4 file at 48 kHz from 16-bit PCM. Windows only. Kept apart from
// the capture source: the two sets of system headers clash in one translation unit.
#include "host/recorder-core/capture_device.h"

#include <memory>

namespace kelvora::win {

std::unique_ptr<AacFileWriter> makeMediaFoundationWriter();
// Media Foundation for the calling thread (the capture thread starts and ends it around a capture).
void startMediaFoundation();
void stopMediaFoundation();

}  // namespace kelvora::win
