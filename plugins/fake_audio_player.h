#pragma once
// The audio-playback plugin for tests and the screenshot tool: a player that plays nothing and does what it is
// told at once, and whose reports (length, position) the test gives.
#include "plugins/audio_playback.h"

#include <QList>
#include <QPointer>

namespace plugins {

class FakeAudioPlayer : public AudioPlayer {
public:
    using AudioPlayer::AudioPlayer;

    void setSource(const QString& localPath) override { source = localPath; }
    void play() override { setState(State::Playing); }
    void pause() override { setState(State::Paused); }
    void setPosition(qint64 ms) override {
        seeks.append(ms);
        reportPosition(ms);
    }
    void setPlaybackRate(double r) override { rate = r; }
    [[nodiscard]] qint64 position() const override { return position_; }
    [[nodiscard]] qint64 duration() const override { return duration_; }
    [[nodiscard]] State state() const override { return state_; }

    // What the media framework would report.
    void reportPosition(qint64 ms) {
        position_ = ms;
        emit positionChanged(ms);
    }
    void reportDuration(qint64 ms) {
        duration_ = ms;
        emit durationChanged(ms);
    }
    void reportFinished() {
        setState(State::Stopped);
        emit finished();
    }
    void reportFailure(const QString& message) {
        setState(State::Stopped);
        emit failed(message);
    }
    void setState(State s) {
        if (s == state_) return;
        state_ = s;
        emit stateChanged(s);
    }

    QString source;
    QList<qint64> seeks;  // every setPosition, in order
    double rate = 1.0;

private:
    qint64 position_ = 0;
    qint64 duration_ = 0;
    State state_ = State::Stopped;
};

class FakeAudioPlayback : public AudioPlayback {
public:
    AudioPlayer* createPlayer(QObject* parent) override {
        last = new FakeAudioPlayer(parent);
        ++created;
        return last;
    }
    // The player made last, while it lives.
    QPointer<FakeAudioPlayer> last;
    int created = 0;
};

}  // namespace plugins
