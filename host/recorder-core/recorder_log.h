#pragma once
// Why the recorder failed, in the sound system's or the encoder's own words. The channel answers only with a
// code ("no_mic", "file", "start"); the reason behind it goes here, and whoever owns the process decides where it
// ends up: the window hands it to its log, while the self-test and the Windows console program set nothing, so
// it goes nowhere and they print nothing. Free of Qt.
#include <string>

namespace kelvora {

enum class RecorderLogLevel { debug, info, warning };

using RecorderLogSink = void (*)(RecorderLogLevel level, const char* message);

// Where the recorder's lines go from now on; null (the start) drops them. Any thread may log.
void setRecorderLogSink(RecorderLogSink sink);
[[nodiscard]] bool recorderLogSinkSet();
void recorderLog(RecorderLogLevel level, const std::string& message);

// A failure that may repeat on every pass (a full disk, a stream gone wrong) leaves one line, not a flood: the
// first time it is told, until it is reset.
class FirstFailure {
public:
    void tell(const std::string& message) {
        if (told_) return;
        told_ = true;
        recorderLog(RecorderLogLevel::warning, message);
    }
    void reset() { told_ = false; }

private:
    bool told_ = false;
};

}  // namespace kelvora
