#pragma once
// Playback of a recording's local audio: one controller shared by the bar at the bottom of the result view and the
// time taps of its tabs. The bar owns the player and releases it when it goes away; a controller whose player is
// gone ignores every call, so a late time tap does nothing.
#include <QPointer>
#include <QString>
#include <QWidget>

namespace plugins { class AudioPlayer; }

namespace app {

class PlayerController : public QObject {
    Q_OBJECT
public:
    // Creates the platform's audio player (the audio-playback plugin), owned by the controller until a bar takes it.
    explicit PlayerController(QObject* parent = nullptr);
    ~PlayerController() override;

    // None once the bar holding it has gone.
    [[nodiscard]] plugins::AudioPlayer* player() const;
    // Seeks to the millisecond and plays; nothing once the player is gone.
    void seek(qint64 ms);

private:
    friend class AudioPlayerBar;
    QPointer<QObject> player_;
};

class AudioPlayerBar : public QWidget {
    Q_OBJECT
public:
    // path: the recording's local audio file, known to exist. The bar takes the controller's player.
    AudioPlayerBar(QString path, PlayerController* controller, QWidget* parent = nullptr);
    ~AudioPlayerBar() override;

private:
    struct Impl;
    Impl* d;
};

}  // namespace app
