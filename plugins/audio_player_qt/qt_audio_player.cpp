// The audio player over Qt Multimedia (GStreamer on Linux), as the library the audio-playback plugin loads at its
// first player.
#include "plugins/audio_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <memory>

namespace {

using State = plugins::AudioPlayer::State;

State stateOf(QMediaPlayer::PlaybackState s) {
    switch (s) {
    case QMediaPlayer::PlayingState: return State::Playing;
    case QMediaPlayer::PausedState: return State::Paused;
    case QMediaPlayer::StoppedState: break;
    }
    return State::Stopped;
}

// The media player is made at the first call that needs it, not with this object: making one starts the media
// framework (a fifth of a second here), which a screen whose recording has no file on this device never needs.
class QtAudioPlayer : public plugins::AudioPlayer {
public:
    using AudioPlayer::AudioPlayer;
    ~QtAudioPlayer() override {
        // Its last state change must not reach listeners of a half-destroyed object.
        if (player_) player_->disconnect(this);
    }

    void setSource(const QString& localPath) override {
        failed_ = false;
        media()->setSource(localPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(localPath));
    }
    void play() override { media()->play(); }
    void pause() override { media()->pause(); }
    void setPosition(qint64 ms) override { media()->setPosition(ms); }
    void setPlaybackRate(double rate) override { media()->setPlaybackRate(rate); }

    [[nodiscard]] qint64 position() const override { return player_ ? player_->position() : 0; }
    [[nodiscard]] qint64 duration() const override { return duration_; }
    [[nodiscard]] State state() const override { return player_ ? stateOf(player_->playbackState()) : State::Stopped; }

private:
    QMediaPlayer* media() {
        if (player_) return player_.get();
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setAudioOutput(output_.get());
        // The recorder writes fragmented MP4 (a killed recording still plays), which states no total length:
        // GStreamer reckons one from the fragment index, which ends where the last fragment begins, up to a second
        // short. Playback reaching past it lengthens the duration to where it reached, so the position never
        // stands beyond the length and, at the end, the length is the file's.
        connect(player_.get(), &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
            if (duration_ > 0 && ms > duration_) {
                duration_ = ms;
                emit durationChanged(ms);
            }
            emit positionChanged(ms);
        });
        connect(player_.get(), &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
            duration_ = ms;
            emit durationChanged(ms);
        });
        connect(player_.get(), &QMediaPlayer::playbackStateChanged, this,
                [this](QMediaPlayer::PlaybackState s) { emit stateChanged(stateOf(s)); });
        connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia) emit finished();
            else if (s == QMediaPlayer::InvalidMedia) fail(player_->errorString());
        });
        connect(player_.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error e, const QString& text) {
            if (e != QMediaPlayer::NoError) fail(text);
        });
        return player_.get();
    }

    // A file that cannot be played reports both an error and invalid media: listeners hear of it once.
    void fail(const QString& text) {
        if (failed_) return;
        failed_ = true;
        emit failed(text.isEmpty() ? QStringLiteral("the file cannot be played") : text);
    }

    // The output outlives the player that plays into it.
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    qint64 duration_ = 0;
    bool failed_ = false;  // reported for the current file
};

}  // namespace

extern "C" Q_DECL_EXPORT plugins::AudioPlayer* kelvora_audio_player_create(QObject* parent) {
    return new QtAudioPlayer(parent);
}
