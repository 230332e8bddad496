#pragma once
// Playback of a recording's local audio: one controller shared by the bar at the bottom of the result view and the
// time taps of its tabs. The bar owns the player and releases it when it goes away; a controller whose player is
// gone ignores every call, so a late time tap does nothing.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QSlider;
namespace kit {
class Button;
class IconButton;
}  // namespace kit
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
    // A fresh player in place of one that would not start (the caller deletes the old one); none without the plugin.
    plugins::AudioPlayer* renew(QObject* owner);
    QPointer<QObject> player_;
};

class AudioPlayerBar : public QWidget {
    Q_OBJECT
public:
    // path: the recording's local audio file, known to exist. The bar takes the controller's player.
    AudioPlayerBar(QString path, PlayerController* controller, QWidget* parent = nullptr);
    ~AudioPlayerBar() override;

    // The speeds the speed button steps through, in order, from the first.
    static constexpr double kSpeeds[] = {1.0, 1.5, 2.0};
    // "1×", "1.5×", "2×": a whole speed without decimals.
    static QString speedText(double speed);
    // How long playing may show no progress before the player counts as stuck.
    static constexpr int kStartTimeoutMs = 4000;
    static QString stuckText();

    // The recording's own length (what its header shows): the bar shows no shorter one, so that the length the
    // player reckons from a fragmented file, up to a second short, never stands beside another.
    void setKnownLength(qint64 ms);

    // Test API.
    [[nodiscard]] kit::IconButton* playButton() const;
    [[nodiscard]] QSlider* slider() const;
    [[nodiscard]] kit::Button* speedButton() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] double speed() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Takes the player: mirrors its reports and gives it the file.
    void take(plugins::AudioPlayer* player);
    // Lets go of the player that a newer bar of the same controller has taken.
    void releasePlayer();
    void refresh();
    void watchStart();
    static QCoro::Task<> watch(QPointer<AudioPlayerBar> self, quint64 round);
    // Playing showed no progress: the user is told, and a fresh player waits for the next press.
    void stuck();
    struct Impl;
    Impl* d;
};

}  // namespace app
