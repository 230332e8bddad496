/*
 * Keeps one sink in an atomic function pointer that any thread may set, test or call.
 */
#include "host/recorder-core/recorder_log.h"

#include <atomic>

namespace kelvora {
namespace {

std::atomic<RecorderLogSink> gSink{nullptr};

}  // namespace

void setRecorderLogSink(RecorderLogSink sink) { gSink.store(sink); }

bool recorderLogSinkSet() { return gSink.load() != nullptr; }

void recorderLog(RecorderLogLevel level, const std::string& message) {
    // One load, so the sink that passed the null test is the one called, even if another thread
    // swaps it.
    if (const RecorderLogSink sink = gSink.load()) sink(level, message.c_str());
}

}  // namespace kelvora
