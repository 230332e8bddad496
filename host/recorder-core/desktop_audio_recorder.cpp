/*
 * Runs one capture at a time on its own thread and reports how it went. launch resets the shared
 * state and starts captureThreadMain; start polls until that thread gives a verdict, and settle
 * either accepts a running capture or tears the attempt down and removes any file it made. stop
 * records when it was asked, sets stopRequested and joins, so the thread can still take what the
 * sources owe up to that instant. runAudioSelfTest drives the same recorder for a given number of
 * seconds.
 */
#include "host/recorder-core/desktop_audio_recorder.h"

#include "host/recorder-core/recorder_log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvora {
namespace {

void removeFile(const std::string& path) {
#ifdef _WIN32
    // The first call measures the UTF-16 length including the terminator; a failed conversion
    // deletes nothing.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    ::DeleteFileW(wide.c_str());
#else
    std::remove(path.c_str());
#endif
}

}  // namespace

DesktopAudioRecorder::DesktopAudioRecorder(CapturePlatform platform) : platform_(std::move(platform)) {}

DesktopAudioRecorder::~DesktopAudioRecorder() {
    attachment.reset();
    stop();
}

void DesktopAudioRecorder::stop() {
    // The stop instant is stored before the request, so the thread sees it once it sees
    // stopRequested.
    stoppedAt.store(std::chrono::steady_clock::now().time_since_epoch().count());
    stopRequested.store(true);
    if (thread.joinable()) thread.join();
    // A fresh thread object is not joinable, so later stop or settle calls skip the join.
    thread = std::thread();
    levelDb.store(-160.0);
    // After a stop endedBy gives null again, so a caller must read it before stopping.
    ended.store(CaptureEnd::none);
}

// Null while the capture has not ended on its own, so callers can test the result as a flag.
const char* DesktopAudioRecorder::endedBy() const {
    switch (ended.load()) {
    case CaptureEnd::disk:
        return "disk";
    case CaptureEnd::device:
        return "device";
    case CaptureEnd::none:
        break;
    }
    return nullptr;
}

bool DesktopAudioRecorder::launch(const std::string& path, SystemSound systemSound, std::string* reason) {
    // The previous thread is joined before the shared fields are reset under it.
    stop();
    stopRequested.store(false);
    // Zero tells the capture thread to take the moment it sees the stop as the stop instant.
    stoppedAt.store(0);
    paused.store(false);
    state.store(CaptureState::starting);
    ended.store(CaptureEnd::none);
    error.clear();
    // The capture thread sets this once its writer created the file; settle relies on it to remove
    // that file.
    createdFile = false;
    path_ = path;
    try {
        // The thread holds the recorder by reference; the destructor's stop joins it before the
        // recorder goes.
        thread = std::thread(captureThreadMain, std::ref(*this), path, systemSound);
    } catch (const std::system_error& e) {
        recorderLog(RecorderLogLevel::warning, std::string("capture did not start (start): no capture thread: ") +
                                                   e.what() + " (code " + std::to_string(e.code().value()) + ")");
        if (reason) *reason = "start";
        return false;
    }
    return true;
}

// Returns true only while the thread still runs and reports capturing; any other state ends the
// attempt.
bool DesktopAudioRecorder::settle(std::string* reason) {
    // A thread already joined (the owner stopped while the verdict was awaited) is no running capture.
    if (thread.joinable() && state.load() == CaptureState::capturing) return true;
    // Tells a stop that came during the wait apart from a start that ran out of time, for the log
    // line.
    const bool stoppedMeanwhile = !thread.joinable();
    stopRequested.store(true);
    if (thread.joinable()) thread.join();
    thread = std::thread();
    levelDb.store(-160.0);
    // A start that ran out of time may have created the file already; a stray file would later pass for a
    // recording.
    if (createdFile && !path_.empty()) removeFile(path_);
    createdFile = false;
    // A failing capture thread has said why; without its word the start was stopped or ran out of time.
    if (error.empty())
        recorderLog(RecorderLogLevel::warning, std::string("capture did not start (start): ") +
                                                   (stoppedMeanwhile ? "stopped before its verdict" : "no verdict in time"));
    // The thread's own code, such as "no_mic" or "file", when it gave one.
    if (reason) *reason = error.empty() ? std::string("start") : error;
    return false;
}

bool DesktopAudioRecorder::start(const std::string& path, SystemSound systemSound, std::string* reason) {
    if (!launch(path, systemSound, reason)) return false;
    // At most 500 polls of 10 ms: about 5 s for the verdict.
    for (int polls = 0; polls < 500 && verdictPending(); ++polls)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return settle(reason);
}

std::optional<int> selfTestSeconds(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        digits = true;
        // Digits stop accumulating above 2147483, so the value cannot overflow; such a number
        // stays above the limit and is rejected.
        if (value <= 2147483) value = value * 10 + (text[i] - '0');
    }
    if (!digits) return std::nullopt;
    // "-0" is accepted as 0; every other negative value is refused.
    if (negative && value != 0) return std::nullopt;
    // The limit keeps seconds × 1000 within an int.
    if (value > 2147483) return std::nullopt;
    return static_cast<int>(value);
}

int runAudioSelfTest(const std::string& path, const std::string& seconds) {
    return runAudioSelfTest(path, seconds, defaultCapturePlatform());
}

int runAudioSelfTest(const std::string& path, const std::string& seconds, CapturePlatform platform) {
    // The seconds are checked before anything is recorded, so a bad argument leaves no file behind.
    const auto secs = selfTestSeconds(seconds);
    if (!secs) return 1;
    DesktopAudioRecorder recorder(std::move(platform));
    std::string reason;
    if (!recorder.start(path, SystemSound::recorded, &reason)) return 1;
    // Woken a few times a second to see whether the capture ended early; the deadline does not drift.
    using Clock = std::chrono::steady_clock;
    // One deadline from the start, so wake-ups do not add drift.
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(*secs) * 1000);
    while (!recorder.endedBy()) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_until(std::min(deadline, now + std::chrono::milliseconds(250)));
    }
    // Read before stop, which clears how the capture ended; a disk or device end makes the
    // self-test fail.
    const bool endedEarly = recorder.endedBy() != nullptr;
    recorder.stop();
    return endedEarly ? 1 : 0;
}

}  // namespace kelvora
