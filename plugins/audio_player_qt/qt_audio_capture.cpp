// The microphone capture over Qt Multimedia (PulseAudio on Linux), in the library the audio-recording plugin loads
// at its first capture.
#include "plugins/audio_recording.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <memory>

namespace {

// Qt applies no gain control, echo cancellation or noise suppression to a source: the samples are the device's.
class QtAudioCapture : public plugins::AudioCapture {
public:
    using AudioCapture::AudioCapture;
    ~QtAudioCapture() override { stop(); }

    bool start() override {
        if (source_) return true;
        // The default input at this moment, so a device plugged in since the last capture is the one used.
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) return false;
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        auto source = std::make_unique<QAudioSource>(device, format);
        QIODevice* io = source->start();
        if (!io || (source->state() == QAudio::StoppedState && source->error() != QAudio::NoError)) return false;
        connect(io, &QIODevice::readyRead, this, [this, io] {
            const QByteArray pcm = io->readAll();
            if (!pcm.isEmpty()) emit samples(pcm);
        });
        connect(source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
                emit failed(QStringLiteral("the microphone stopped delivering (error %1)").arg(int(source_->error())));
        });
        source_ = std::move(source);
        io_ = io;
        return true;
    }

    void stop() override {
        if (!source_) return;
        // Taken first: the state change of its own stop is no failure, and nothing is delivered after this.
        const auto source = std::move(source_);
        source->disconnect(this);
        io_->disconnect(this);
        io_ = nullptr;
        source->stop();
    }

    [[nodiscard]] bool active() const override { return source_ != nullptr; }

private:
    std::unique_ptr<QAudioSource> source_;
    QIODevice* io_ = nullptr;  // the source's own
};

}  // namespace

extern "C" Q_DECL_EXPORT plugins::AudioCapture* kelvora_audio_capture_create(QObject* parent) {
    return new QtAudioCapture(parent);
}
