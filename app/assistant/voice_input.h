#pragma once
// One spoken utterance from the microphone, as WAV (16 kHz, mono, 16-bit) in a private temporary file; the end
// of the utterance is decided by the input level. And the playback of a spoken reply that arrives as Base64 MP3.
// Both work through the platform plugins (audio recording, audio playback, permissions), not the host's recorder.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// The folder of the utterance and reply files: made for this process, only this user can enter it, and it is
// removed when the process ends. Empty when it cannot be made.
QString voiceFolder();

class VoiceInput : public QObject {
    Q_OBJECT
public:
    explicit VoiceInput(QObject* parent = nullptr);
    ~VoiceInput() override;

    // Starts an utterance; onEnd is called once when its end is detected or the device stops delivering
    // (recording goes on until stop), from the event loop, never from inside a call of this object. True when an
    // utterance is being recorded already; false without the microphone permission; throws core::Error when the
    // device cannot start.
    QCoro::Task<bool> start(std::function<void()> onEnd);
    // Ends the utterance: its WAV as Base64 when speech was heard, else none (also for a stop that finds no
    // utterance, such as a second one); the file is gone in either case.
    QCoro::Task<std::optional<QString>> stop();
    // stop, dropping the result.
    QCoro::Task<> cancel();
    // cancel, then releases the recorder.
    QCoro::Task<> dispose();

    [[nodiscard]] bool recording() const;
    // The input level in [0, 1], at every level event (each 100 ms of audio); 0 when the utterance stops.
    std::function<void(double level)> onLevel;

private:
    static QCoro::Task<bool> startIn(QPointer<VoiceInput> self, std::function<void()> onEnd);

    struct Impl;
    Impl* d;
};

class VoicePlayer : public QObject {
    Q_OBJECT
public:
    explicit VoicePlayer(QObject* parent = nullptr);
    ~VoicePlayer() override;

    // Plays the reply; completes when playback ends or is stopped (a later play stops this one, and so does the
    // player's destruction). Throws core::Error when the text is not strict Base64 or the player cannot play it;
    // no file is left either way.
    QCoro::Task<> play(QString base64Mp3);
    QCoro::Task<> stop();
    QCoro::Task<> dispose();

private:
    static QCoro::Task<> playIn(QPointer<VoicePlayer> self, QString base64Mp3);

    struct Impl;
    Impl* d;
};

}  // namespace app
