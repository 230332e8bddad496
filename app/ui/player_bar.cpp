#include "app/ui/player_bar.h"

#include "app/data/records/durations.h"
#include "app/theme/theme.h"
#include "core/clock.h"
#include "core/launch.h"
#include "kit/kit.h"
#include "plugins/audio_playback.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace app {
namespace {

// The bar: its padding and the gap between the slider and its time text.
constexpr QMargins kBarMargins{12, 8, 8, 8};
constexpr int kTimeGap = 2;
// The slider: its height, its track, and its handle at rest and while held.
constexpr int kSliderHeight = 24;
constexpr int kSliderMinWidth = 120;
constexpr double kTrackHeight = 4;
constexpr double kHandleRadius = 7;
constexpr double kHandleRadiusHeld = 9;
// The unplayed track: the secondary text colour, faint (the line colour all but vanishes on the dark bar).
constexpr double kTrackAlpha = 0.3;
// Keys move the position by these steps.
constexpr int kKeyStepMs = 5000;
constexpr int kPageStepMs = 15000;
constexpr double kDisabledOpacity = 0.4;

QString playIcon(bool playing) { return playing ? QStringLiteral("pause_rounded") : QStringLiteral("play_arrow_rounded"); }
QString playTip(bool playing) { return playing ? QStringLiteral("Пауза") : QStringLiteral("Слушать"); }

// The position slider, painted from the palette. A press anywhere on it puts the position there (not a page step
// towards it) and drags from there; the wheel is left to the page, so scrolling past the bar never seeks.
class PositionSlider : public QSlider {
public:
    PositionSlider() : QSlider(Qt::Horizontal) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kSliderHeight);
        setMinimumWidth(kSliderMinWidth);
        setSingleStep(kKeyStepMs);
        setPageStep(kPageStepMs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Kv& k = kv(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(kDisabledOpacity);
        const double cy = height() / 2.0;
        const QRectF track(kHandleRadiusHeld, cy - kTrackHeight / 2, width() - 2 * kHandleRadiusHeld, kTrackHeight);
        const double span = maximum() - minimum();
        const double share = span > 0 ? double(sliderPosition() - minimum()) / span : 0;
        const double x = track.left() + share * track.width();
        p.setPen(Qt::NoPen);
        QColor rest = k.muted;
        rest.setAlphaF(kTrackAlpha);
        p.setBrush(rest);
        p.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
        p.setBrush(k.accent);
        p.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), track.height()), kTrackHeight / 2,
                          kTrackHeight / 2);
        const double r = isSliderDown() ? kHandleRadiusHeld : kHandleRadius;
        p.drawEllipse(QPointF(x, cy), r, r);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !isEnabled()) return QSlider::mousePressEvent(e);
        setSliderDown(true);
        setSliderPosition(valueAt(e->position().x()));
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!isSliderDown()) return QSlider::mouseMoveEvent(e);
        setSliderPosition(valueAt(e->position().x()));
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !isSliderDown()) return QSlider::mouseReleaseEvent(e);
        setSliderDown(false);
        update();
        e->accept();
    }
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }
#endif

private:
    [[nodiscard]] int valueAt(double x) const {
        const int span = width() - 2 * int(kHandleRadiusHeld);
        return QStyle::sliderValueFromPosition(minimum(), maximum(), int(x - kHandleRadiusHeld), std::max(1, span));
    }
};

}  // namespace

// --- The controller ---------------------------------------------------------------------------------------------

PlayerController::PlayerController(QObject* parent) : QObject(parent) {
    if (const auto playback = plugins::audioPlayback()) player_ = playback->createPlayer(this);
}

PlayerController::~PlayerController() = default;

// The controller only ever holds a player.
plugins::AudioPlayer* PlayerController::player() const { return static_cast<plugins::AudioPlayer*>(player_.data()); }

plugins::AudioPlayer* PlayerController::renew(QObject* owner) {
    const auto playback = plugins::audioPlayback();
    plugins::AudioPlayer* fresh = playback ? playback->createPlayer(owner) : nullptr;
    player_ = fresh;
    return fresh;
}

void PlayerController::seek(qint64 ms) {
    plugins::AudioPlayer* p = player();
    if (!p) return;
    p->setPosition(std::max<qint64>(0, ms));
    p->play();
}

// --- The bar ------------------------------------------------------------------------------------------------------

struct AudioPlayerBar::Impl {
    QString path;
    QPointer<PlayerController> controller;
    QPointer<plugins::AudioPlayer> player;
    kit::IconButton* play = nullptr;
    PositionSlider* slider = nullptr;
    kit::TextLabel* time = nullptr;
    kit::Button* speed = nullptr;
    qint64 position = 0;
    qint64 length = 0;
    qint64 known = 0;
    bool playing = false;
    int speedIndex = 0;
    // The start of playing under watch: from which position, whether it has moved on since, and which round it is
    // (a pause, a seek or a new start begins another).
    qint64 watchFrom = 0;
    std::optional<qint64> seekedTo;
    bool moved = false;
    quint64 round = 0;
};

QString AudioPlayerBar::speedText(double speed) { return QString::number(speed) + QStringLiteral("×"); }

AudioPlayerBar::AudioPlayerBar(QString path, PlayerController* controller, QWidget* parent)
    : QWidget(parent), d(new Impl) {
    setObjectName(QStringLiteral("audioPlayerBar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kBarMargins);
    row->setSpacing(kit::metrics::spacing);

    d->play = new kit::IconButton(playIcon(false), playTip(false));
    d->play->setKind(kit::IconButton::Kind::Filled);
    row->addWidget(d->play);

    auto* column = new QVBoxLayout;
    column->setSpacing(kTimeGap);
    column->setContentsMargins(0, 0, 0, 0);
    d->slider = new PositionSlider;
    column->addWidget(d->slider);
    d->time = new kit::TextLabel({}, kit::text(kit::metrics::captionPx, 400, kit::Role::Muted));
    d->time->setMaxLines(1);
    // Under the track's start, not the slider's edge.
    d->time->setContentsMargins(int(kHandleRadiusHeld), 0, 0, 0);
    column->addWidget(d->time);
    row->addLayout(column, 1);

    d->speed = new kit::Button(speedText(kSpeeds[0]), kit::Button::Kind::Text);
    d->speed->setHeight(kit::metrics::buttonHeightSmall);
    d->speed->setToolTip(QStringLiteral("Скорость"));
    // As wide as its widest text, so the slider does not jump when the speed changes.
    int widest = 0;
    for (const double s : kSpeeds) {
        d->speed->setText(speedText(s));
        widest = std::max(widest, d->speed->sizeHint().width());
    }
    d->speed->setText(speedText(kSpeeds[0]));
    d->speed->setFixedWidth(widest);
    row->addWidget(d->speed);

    connect(d->play, &QAbstractButton::clicked, this, [this] {
        if (!d->player) return;
        if (d->player->playing())
            d->player->pause();
        else
            d->player->play();
    });
    connect(d->speed, &QAbstractButton::clicked, this, [this] {
        d->speedIndex = (d->speedIndex + 1) % int(std::size(kSpeeds));
        if (d->player) d->player->setPlaybackRate(kSpeeds[d->speedIndex]);
        refresh();
    });
    // Only the user's own moves seek (a drag, a press on the track, a key); the bar's mirroring of the player's
    // position sets the value, which triggers no action.
    connect(d->slider, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (!d->player) return;
        d->player->setPosition(d->slider->sliderPosition());
        if (d->playing) watchStart();
    });

    d->path = std::move(path);
    d->controller = controller;
    plugins::AudioPlayer* player = controller ? controller->player() : nullptr;
    if (player) {
        // A bar that held it before lets it go.
        if (auto* previous = qobject_cast<AudioPlayerBar*>(player->parent()); previous && previous != this)
            previous->releasePlayer();
        take(player);
    }
    // Without the platform's player there is nothing to press.
    d->play->setEnabled(player != nullptr);
    d->slider->setEnabled(player != nullptr);
    d->speed->setEnabled(player != nullptr);
    refresh();
}

void AudioPlayerBar::take(plugins::AudioPlayer* player) {
    player->setParent(this);
    d->player = player;
    d->position = player->position();
    d->length = player->duration();
    d->playing = player->playing();
    connect(player, &plugins::AudioPlayer::positionChanged, this, [this](qint64 ms) {
        d->position = ms;
        // The position a seek lands on is no sign of playing; one beyond it is.
        if (ms != d->seekedTo.value_or(-1) && ms > d->watchFrom) d->moved = true;
        refresh();
    });
    connect(player, &plugins::AudioPlayer::durationChanged, this, [this](qint64 ms) {
        d->length = ms;
        refresh();
    });
    connect(player, &plugins::AudioPlayer::stateChanged, this, [this](plugins::AudioPlayer::State s) {
        const bool was = d->playing;
        d->playing = s == plugins::AudioPlayer::State::Playing;
        if (d->playing && !was) watchStart();
        if (!d->playing) ++d->round;
        refresh();
    });
    player->setSource(d->path);
}

void AudioPlayerBar::setKnownLength(qint64 ms) {
    d->known = std::max<qint64>(0, ms);
    refresh();
}

QString AudioPlayerBar::stuckText() { return QStringLiteral("Запись не начала играть — нажмите «Слушать» ещё раз"); }

void AudioPlayerBar::watchStart() {
    d->watchFrom = d->position;
    d->seekedTo = d->position;
    d->moved = false;
    core::launch(this, watch(this, ++d->round), {});
}

QCoro::Task<> AudioPlayerBar::watch(QPointer<AudioPlayerBar> self, quint64 round) {
    co_await core::delay(std::chrono::milliseconds(kStartTimeoutMs));
    if (!self || self->d->round != round || !self->d->playing || self->d->moved) co_return;
    self->stuck();
}

void AudioPlayerBar::stuck() {
    ++d->round;
    kit::showSnack(this, stuckText());
    // The media framework's first pipeline of a run has been seen to hang there for good, while a new player of the
    // same file plays: the stuck one goes, and a fresh one takes the file, the speed and the place.
    const qint64 at = d->position;
    if (d->player) {
        d->player->disconnect(this);
        delete d->player.data();
    }
    d->playing = false;
    plugins::AudioPlayer* fresh = d->controller ? d->controller->renew(this) : nullptr;
    if (fresh) {
        take(fresh);
        fresh->setPlaybackRate(kSpeeds[d->speedIndex]);
        if (at > 0) fresh->setPosition(at);
    }
    d->play->setEnabled(fresh != nullptr);
    d->slider->setEnabled(fresh != nullptr);
    d->speed->setEnabled(fresh != nullptr);
    refresh();
}

AudioPlayerBar::~AudioPlayerBar() {
    // The player goes first, while the bar it reports to is whole; the controller's pointer to it clears with it.
    if (d->player) {
        d->player->disconnect(this);
        delete d->player.data();
    }
    delete d;
}

void AudioPlayerBar::releasePlayer() {
    if (d->player) d->player->disconnect(this);
    d->player = nullptr;
    d->controller = nullptr;
    d->playing = false;
    ++d->round;
    d->play->setEnabled(false);
    d->slider->setEnabled(false);
    d->speed->setEnabled(false);
}

void AudioPlayerBar::refresh() {
    const qint64 length = std::max<qint64>({0, d->length, d->known});
    const qint64 position = length > 0 ? std::clamp<qint64>(d->position, 0, length) : std::max<qint64>(0, d->position);
    {
        const QSignalBlocker quiet(d->slider);
        d->slider->setMaximum(length > 0 ? int(std::min<qint64>(length, INT_MAX)) : 1);
        // Under the user's finger the handle stays where it is held.
        if (!d->slider->isSliderDown()) d->slider->setValue(length > 0 ? int(std::min<qint64>(position, INT_MAX)) : 0);
    }
    d->time->setText(fmtMs(position) + QStringLiteral(" / ") + fmtMs(length));
    d->play->setIconName(playIcon(d->playing));
    d->play->setToolTip(playTip(d->playing));
    d->speed->setText(speedText(kSpeeds[d->speedIndex]));
}

void AudioPlayerBar::paintEvent(QPaintEvent* e) {
    const Kv& k = kv(this);
    QPainter p(this);
    p.fillRect(e->rect(), k.card);
    p.fillRect(QRect(0, 0, width(), 1), k.line);
}

kit::IconButton* AudioPlayerBar::playButton() const { return d->play; }
QSlider* AudioPlayerBar::slider() const { return d->slider; }
kit::Button* AudioPlayerBar::speedButton() const { return d->speed; }
QString AudioPlayerBar::timeText() const { return d->time->text(); }
double AudioPlayerBar::speed() const { return kSpeeds[d->speedIndex]; }

}  // namespace app
