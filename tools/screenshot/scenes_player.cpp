// The player bar at the bottom of a recording's page: at the start, before the file has told its length, and
// halfway through a long meeting, playing at one and a half times the speed.
#include "app/ui/player_bar.h"
#include "kit/kit.h"
#include "plugins/fake_audio_player.h"
#include "tools/screenshot/scene_registry.h"

#include <QVBoxLayout>

namespace {

using namespace kit;

const QString kFile = QStringLiteral("/home/anna/.local/share/Kelvora/recordings/strategy.m4a");

// A page with its title and a paragraph; the bar under it at the bottom.
QWidget* page(const std::function<void(plugins::FakeAudioPlayer*, app::AudioPlayerBar*)>& play) {
    auto playback = std::make_shared<plugins::FakeAudioPlayback>();
    engine::PluginRegistry::instance().set<plugins::AudioPlayback>(playback);
    auto* nav = new Navigator;
    auto* p = new Page;
    auto* box = new QVBoxLayout(p);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(new AppBar(QStringLiteral("Стратегическая сессия: бюджет на следующий год и запуск в регионах"),
                              AppBar::Back::Always));
    auto* body = new TextLabel(QStringLiteral("Обсудили бюджет отдела продаж на следующий год, план найма и сроки запуска "
                                              "в трёх регионах. Решили перенести запуск в Казани на март."),
                               kit::text(metrics::bodyPx, 400, Role::Text, 1.45));
    body->setContentsMargins(metrics::pagePadding, metrics::spacing, metrics::pagePadding, 0);
    box->addWidget(body);
    box->addStretch();
    auto* controller = new app::PlayerController(p);
    auto* bar = new app::AudioPlayerBar(kFile, controller);
    box->addWidget(bar);
    play(playback->last, bar);
    nav->setRoot(p);
    return nav;
}

SHOT_SCENE(player_start, {.build = [] { return page([](plugins::FakeAudioPlayer*, app::AudioPlayerBar*) {}); }});

SHOT_SCENE(player_playing, {.build = [] {
               return page([](plugins::FakeAudioPlayer* player, app::AudioPlayerBar* bar) {
                   player->reportDuration(2 * 3600'000 + 47 * 60'000 + 13'000);
                   player->reportPosition(58 * 60'000 + 21'000);
                   player->setState(plugins::AudioPlayer::State::Playing);
                   bar->speedButton()->click();
               });
           }});

}  // namespace
