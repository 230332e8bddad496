// The entry of the recorder library (see host/recorder_library.h): a recorder answering the desktop audio channel.
#include "host/recorder/desktop_audio_channel.h"
#include "host/recorder_library.h"

#include <QtGlobal>

namespace {

class ChannelRecorder final : public kelvora::RecorderModule {
public:
    void handle(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) override {
        kelvora::handleDesktopAudioCall(recorder_, call, std::move(result));
    }
    void stop() override { recorder_.stop(); }

private:
    kelvora::DesktopAudioRecorder recorder_;
};

}  // namespace

extern "C" Q_DECL_EXPORT kelvora::RecorderModule* kelvora_recorder_create() { return new ChannelRecorder; }
