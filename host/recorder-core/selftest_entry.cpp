// The audio self-test as a library of its own (data/selftest.so), free of Qt: the program loads it only for the
// self-test, so a start with a window never loads FFmpeg and PulseAudio, and the self-test never loads Qt.
#include "host/recorder-core/desktop_audio_recorder.h"

extern "C" __attribute__((visibility("default"))) int kelvora_audio_selftest(const char* path, const char* seconds) {
    return kelvora::runAudioSelfTest(path, seconds);
}
