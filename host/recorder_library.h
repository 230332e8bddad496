#pragma once
// The native recorder lives in a library of its own, recorder.so beside the application library, that the host
// loads at the first call that needs it: FFmpeg and PulseAudio, with the hundred-odd libraries they bring, then
// cost a start of the program neither time nor memory until something is recorded.
#include "engine/method_channel.h"

#include <QString>
#include <memory>

namespace kelvora {

// What the host asks of the recorder.
class RecorderModule {
public:
    virtual ~RecorderModule() = default;
    // One call of the desktop audio channel.
    virtual void handle(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) = 0;
    // Ends any running capture; its file is finished when this returns.
    virtual void stop() = 0;
};

// The library's entries, found by name.
inline constexpr const char* kRecorderCreateEntry = "kelvora_recorder_create";
using RecorderCreate = RecorderModule* (*)();

// The recorder library in the folder of the application library at appLibraryPath.
QString recorderLibraryBeside(const QString& appLibraryPath);
// A recorder from the library at path (loaded once, never unloaded: its capture thread and statics outlive any
// safe point); none, with the reason in *error, when the library or its entry is missing.
std::unique_ptr<RecorderModule> loadRecorder(const QString& path, QString* error = nullptr);

}  // namespace kelvora
