#pragma once
// Recording of short utterances from the default microphone for the assistant's voice input, through the
// platform's own audio input (not the host's recorder). Like playback, the implementation over Qt Multimedia lives
// in the library beside the application library (audio_player.so) and is loaded at the first capture made.
#include "engine/plugin_registry.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace plugins {

// One capture from the default input: 16,000 samples per second, one channel, signed 16-bit little-endian, with
// no gain control, echo cancellation or noise suppression.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens the default input and starts delivering samples; false when there is no input device or it cannot be
    // opened. Starting a started capture changes nothing and gives true.
    virtual bool start() = 0;
    // Stops delivering; the samples already delivered are all there are.
    virtual void stop() = 0;
    [[nodiscard]] virtual bool active() const = 0;

signals:
    // The next samples, in order, as they arrive from the device.
    void samples(const QByteArray& pcm);
    // The device stopped delivering by itself (unplugged, taken away); stop() is still to be called.
    void failed(const QString& message);
};

// What the application asks the registry for: a maker of captures.
class AudioRecording {
public:
    static constexpr const char* kName = "audio_recording";
    virtual ~AudioRecording() = default;
    // A new capture, a child of parent; none when the platform cannot record (its library is missing).
    virtual AudioCapture* createCapture(QObject* parent) = 0;
};

inline std::shared_ptr<AudioRecording> audioRecording() { return engine::PluginRegistry::instance().get<AudioRecording>(); }

inline constexpr const char* kAudioCaptureCreateEntry = "kelvora_audio_capture_create";
using AudioCaptureCreate = AudioCapture* (*)(QObject* parent);

}  // namespace plugins
