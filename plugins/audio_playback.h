#pragma once
// Playback of a local audio file. The implementation over Qt Multimedia lives in a library of its own beside the
// application library (audio_player.so), which the registered factory loads at the first player it makes: Qt
// Multimedia and GStreamer, with the libraries they bring, then cost a start of the program nothing, and a screen
// that never plays anything never loads them.
#include "engine/plugin_registry.h"

#include <QObject>
#include <QString>
#include <memory>

namespace plugins {

// One player of one file. Position and duration are in milliseconds; the duration is 0 until the file has been read.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused };
    Q_ENUM(State)

    using QObject::QObject;
    // Without waiting for the file and without starting playback.
    virtual void setSource(const QString& localPath) = 0;
    // From the current position.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual void setPlaybackRate(double rate) = 0;

    [[nodiscard]] virtual qint64 position() const = 0;
    [[nodiscard]] virtual qint64 duration() const = 0;
    [[nodiscard]] virtual State state() const = 0;
    [[nodiscard]] bool playing() const { return state() == State::Playing; }

signals:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void stateChanged(plugins::AudioPlayer::State state);
    // Playback reached the end of the file (the state then goes to Stopped).
    void finished();
    // The file could not be read or played; nothing more will be played of it.
    void failed(const QString& message);
};

// What the application asks the registry for: a maker of players.
class AudioPlayback {
public:
    static constexpr const char* kName = "audio_playback";
    virtual ~AudioPlayback() = default;
    // A new player, a child of parent; none when the platform cannot play (its library is missing).
    virtual AudioPlayer* createPlayer(QObject* parent) = 0;
};

// The registered implementation (a fake under tests); none before the host has registered it.
inline std::shared_ptr<AudioPlayback> audioPlayback() { return engine::PluginRegistry::instance().get<AudioPlayback>(); }
// Publishes the factory that loads the implementation from beside the engine's application library.
void registerAudioPlayback(engine::PluginRegistrar* registrar);

// The implementation's library, without its platform suffix, and its one entry.
inline constexpr const char* kAudioPlayerLibrary = "audio_player";
inline constexpr const char* kAudioPlayerCreateEntry = "kelvora_audio_player_create";
using AudioPlayerCreate = AudioPlayer* (*)(QObject* parent);

}  // namespace plugins
