// Placeholder body of the player bar until playback is built in its own source.
#include "app/ui/player_bar.h"

namespace app {

PlayerController::PlayerController(QObject* parent) : QObject(parent) {}
PlayerController::~PlayerController() = default;
plugins::AudioPlayer* PlayerController::player() const { return nullptr; }
void PlayerController::seek(qint64) {}

struct AudioPlayerBar::Impl {};
AudioPlayerBar::AudioPlayerBar(QString, PlayerController*, QWidget* parent) : QWidget(parent), d(new Impl) {}
AudioPlayerBar::~AudioPlayerBar() { delete d; }

}  // namespace app
