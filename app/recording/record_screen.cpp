#include "app/recording/record_screen.h"

#include "app/data/delivery/recorder.h"
#include "app/data/modes/modes.h"
#include "app/data/records/durations.h"
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/device_storage.h"
#include "app/data/storage/local_files.h"
#include "app/recording/record_levels.h"
#include "app/recording/record_marks.h"
#include "app/recording/record_parts.h"
#include "app/recording/record_space.h"
#include "app/recording/record_style.h"
#include "app/recording/record_take.h"
#include "app/routes/routes.h"
#include "app/theme/theme.h"
#include "app/ui/discard_question.h"
#include "app/ui/folder_sheet.h"
#include "app/ui/mode_sheet.h"
#include "app/ui/orvi_orb.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/completion.h"
#include "kit/overlay.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "plugins/file_selector.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <chrono>

namespace app {

using namespace record_style;

namespace {

// The image types of a board photo.
const QStringList kPhotoTypes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                              QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("gif"),
                              QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("apng")};

std::function<void(const QString&)> logFailure(const char* what) {
    return [what](const QString& error) { qCWarning(lcRecordTake) << what << error; };
}

qint64 wholeSeconds(std::chrono::microseconds t) { return t.count() / 1000000; }

// The first list of the user's recordings, or none when the context goes first: without a connection the live
// stream may never deliver, and nothing should wait for it once the page has closed.
QCoro::Task<std::optional<QList<Recording>>> firstRecordings(QObject* context) {
    kit::Completion<std::optional<QList<Recording>>> done;
    QPointer<LiveSubscription> sub = Repo::recordings(context, [done](const QList<Recording>& list) { done.resolve(list); });
    if (sub) QObject::connect(sub, &QObject::destroyed, sub, [done] { done.resolve(std::nullopt); });
    const std::optional<QList<Recording>> list = co_await done;
    if (sub) sub->cancel();
    co_return list;
}

}  // namespace

RecordScreen::RecordScreen(QString mode_, std::optional<QString> folderId_, QWidget* parent)
    : kit::Page(QStringLiteral("Запись"), parent),
      mode(std::move(mode_)),
      folderId(std::move(folderId_)),
      mode_(mode),
      take_(new RecordTake),
      levels_(kBarCount, kBarStart) {
    setObjectName(QStringLiteral("recordScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(kPageMargins);
    box->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* collapse = new CollapseButton;
    collapse_ = collapse;
    top->addWidget(collapse_);
    state_ = new RecState;
    top->addWidget(state_, 1);
    top->addSpacing(kCollapseSize);  // balances the button, so the state stands in the middle
    box->addLayout(top);

    box->addSpacing(kChipGap);
    chip_ = new kit::Chip(QString(), kit::Chip::Kind::Action);
    chip_->setObjectName(QStringLiteral("recordMode"));
    box->addWidget(chip_, 0, Qt::AlignHCenter);
    box->addSpacing(kTimeGap);
    time_ = new RecordTime;
    box->addWidget(time_);

    orb_ = new OrviOrb(kOrbSize, {.glow = true});
    box->addWidget(new OrbArea(orb_), 1);
    bars_ = new LevelBars;
    box->addWidget(bars_, 0, Qt::AlignHCenter);
    // From the level bars down everything is the recording's own controls: messages stay above them, so no tap
    // on a mark button lands on a message instead.
    kit::keepClearOfSnacks(bars_);
    box->addSpacing(kStatusGap);
    status_ = new kit::TextLabel(QString(), kit::text(kStatusPx, 500, kit::Role::Muted));
    status_->setObjectName(QStringLiteral("recordStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setMaxLines(2);
    box->addWidget(status_);

    box->addSpacing(kMarksGap);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(kMarkSpacing);
    markButtons_ = {new MarkButton(QStringLiteral("photo_camera_rounded"), QStringLiteral("Фото доски"), kit::Role::Teal),
                    new MarkButton(QStringLiteral("star_rounded"), QStringLiteral("Важно!"), kit::Role::Warning),
                    new MarkButton(QStringLiteral("question_mark_rounded"), QStringLiteral("Не понял"), kit::Role::AccentText)};
    for (MarkButton* b : markButtons_) marks->addWidget(b, 1);
    box->addLayout(marks);

    box->addSpacing(kControlsGap);
    controls_ = new QWidget;
    controls_->setFixedHeight(kControlHeight);
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kControlSpacing);
    pause_ = new kit::Button(QString(), kit::Button::Kind::Outlined);
    pause_->setObjectName(QStringLiteral("recordPause"));
    pause_->setIconPx(kControlIcon);
    pause_->setHeight(kControlHeight);
    pause_->setFixedWidth(kControlHeight);
    row->addWidget(pause_);
    finish_ = new kit::Button(QStringLiteral("Завершить"), kit::Button::Kind::Inverse);
    finish_->setObjectName(QStringLiteral("recordFinish"));
    finish_->setIconName(QStringLiteral("stop_rounded"));
    finish_->setIconPx(kFinishIcon);
    finish_->setHeight(kControlHeight);
    finish_->setLabelFont(kFinishLabelPx, kit::metrics::buttonLabelWeight);
    row->addWidget(finish_, 1);
    progress_ = new kit::ProgressRing(kProgressSize, kProgressStroke);
    progress_->setObjectName(QStringLiteral("recordStopping"));
    row->addWidget(progress_, 1, Qt::AlignCenter);
    box->addWidget(controls_);

    connect(collapse_, &QAbstractButton::clicked, this, [this] { confirmDiscard(); });
    connect(chip_, &QAbstractButton::clicked, this, [this] {
        // The picked mode is the one handed over at the stop; the chip works in every state.
        QPointer<RecordScreen> self(this);
        showModeSheet(this, [self](const QString& picked) {
            if (!self) return;
            self->mode_ = picked;
            self->rebuildChip();
        });
    });
    connect(markButtons_[0], &QAbstractButton::clicked, this, [this] { addPhoto(); });
    connect(markButtons_[1], &QAbstractButton::clicked, this, [this] { mark(mark_type::kImportant); });
    connect(markButtons_[2], &QAbstractButton::clicked, this, [this] { mark(mark_type::kUnclear); });
    connect(pause_, &QAbstractButton::clicked, this, [this] { togglePause(); });
    connect(finish_, &QAbstractButton::clicked, this, [this] { stop(); });
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { rebuildChip(); });
    // Signing out never waits for the user: the recording stops at once and waits in the outbox for its own
    // account, so whoever signs in next neither hears nor receives it.
    connect(&Repo::account(), &AccountEvents::signedOut, this, [this] {
        if (started_ && !stopping_) stop(TakeStop::Keep);
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
    rebuildChip();
    rebuild();
}

RecordScreen::~RecordScreen() {
    // A stop that has begun goes on to its hand-over; otherwise the host's recorder is released.
    stopListening();
    if (take_) take_->release();
}

bool RecordScreen::paused() const {
    // A stopped recorder counts as paused too; the page is handing over then, not paused.
    return take_ && take_->recording() && take_->recorder() && take_->recorder()->isPaused();
}

std::optional<QString> RecordScreen::recordingPath() const {
    if (!take_ || !take_->recorder()) return std::nullopt;
    return take_->recorder()->path;
}

QString RecordScreen::timeText() const { return time_->text(); }
QString RecordScreen::stateText() const { return state_->text(); }
QString RecordScreen::statusText() const { return status_->text(); }
QString RecordScreen::chipText() const { return chipLabel_; }
QAbstractButton* RecordScreen::collapseButton() const { return collapse_; }
QAbstractButton* RecordScreen::modeChip() const { return chip_; }

void RecordScreen::showEvent(QShowEvent* e) {
    kit::Page::showEvent(e);
    if (opened_) return;
    opened_ = true;
    setFocus(Qt::OtherFocusReason);
    // On the next turn of the event loop: the page stands in its navigator by then, with its layout done, and
    // a page thrown away at once starts nothing.
    QTimer::singleShot(0, this, [this] { core::launch(this, start(this), logFailure("the record page did not start:")); });
}

void RecordScreen::keyPressEvent(QKeyEvent* e) {
    // The back gesture never pops the page by itself.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        confirmDiscard();
        e->accept();
        return;
    }
    kit::Page::keyPressEvent(e);
}

void RecordScreen::paintEvent(QPaintEvent* e) {
    kit::Page::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() * (0.5 - kGlowRise));
    const double radius = std::max(width(), height()) * kGlowRadius;
    const double alpha = isDark(this) ? kGlowAlphaDark : kGlowAlphaLight;
    QColor violet = QColor::fromRgba(kGlowViolet), teal = QColor::fromRgba(kGlowTeal), none = teal;
    violet.setAlphaF(alpha);
    teal.setAlphaF(alpha * kGlowTealAlpha);
    none.setAlphaF(0);
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, violet);
    glow.setColorAt(kGlowTealAt, teal);
    glow.setColorAt(1, none);
    p.fillRect(rect(), glow);
}

// ---- start ----

QCoro::Task<> RecordScreen::start(QPointer<RecordScreen> self) {
    co_await checkSpace(self);
    if (!self || !self->take_) co_return;
    QPointer<RecordTake> take = self->take_;
    const bool ok = co_await take->start();
    if (!self) co_return;
    if (!ok) {
        self->say(QStringLiteral("Нет доступа к микрофону"), kNoMicSnackMs);
        self->leave();
        co_return;
    }
    self->recordingBegan();
}

void RecordScreen::recordingBegan() {
    Recorder* rec = take_->recorder();
    levelSub_ = connect(rec, &Recorder::level, this, &RecordScreen::onLevel);
    connect(rec, &Recorder::captureEnded, this, &RecordScreen::endedByItself);
    tick_ = std::make_unique<QTimer>();
    tick_->setInterval(1000);
    connect(tick_.get(), &QTimer::timeout, this, &RecordScreen::onTick);
    tick_->start();
    started_ = true;
    rebuild();
    // Signed out while the host was starting: the sign-out found nothing to stop.
    if (Repo::signedInUid() != take_->owner()) stop(TakeStop::Keep);
}

void RecordScreen::onLevel(double dBFS) {
    pushLevel(levels_, recordLevel(dBFS));
    rebuild();
}

void RecordScreen::endedByItself(const QString& reason) {
    // The host's file is complete as far as it goes (a full disk, the sound gone): it is handed over as a stop.
    say(RecSession::endedNotice(reason), kit::metrics::snackDefaultMs);
    stop();
}

// ---- free space ----

QCoro::Task<> RecordScreen::checkSpace(QPointer<RecordScreen> self) {
    const std::optional<qint64> free = co_await DeviceStorage::freeBytes();
    if (!free || !self || !record_space::lowBeforeRecording(*free)) co_return;
    auto* dialog = new kit::Dialog(self, QStringLiteral("Мало памяти на телефоне"));
    dialog->setObjectName(QStringLiteral("lowSpaceDialog"));
    dialog->setText(record_space::lowSpaceText(*free));
    dialog->setDismissible(false);
    // One above the other: side by side, neither label fits a phone's width.
    auto* choices = new QWidget;
    auto* column = new QVBoxLayout(choices);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::metrics::spacing);
    const std::pair<QString, bool> options[] = {{QStringLiteral("Освободить место"), true},
                                                {QStringLiteral("Записывать"), false}};
    for (const auto& [label, clean] : options) {
        auto* b = new kit::Button(label, clean ? kit::Button::Kind::Filled : kit::Button::Kind::Outlined);
        b->setHeight(kit::metrics::buttonHeightSmall + kit::metrics::spacing);
        QObject::connect(b, &QAbstractButton::clicked, dialog, [dialog, clean = clean] { dialog->close(clean); });
        column->addWidget(b);
    }
    dialog->setBody(choices);
    dialog->open();
    const QVariant choice = co_await dialog->result();
    // The clean-up runs beside the recording: its list of recordings may be long in coming, or never come
    // without a connection, and the check never holds the recording back.
    if (self && choice.toBool()) core::launch(self, freeSpace(self), logFailure("space was not freed:"));
}

QCoro::Task<> RecordScreen::freeSpace(QPointer<RecordScreen> self) {
    const std::optional<QList<Recording>> list = co_await firstRecordings(self);
    if (!list) co_return;
    const qint64 freed = co_await DeviceStorage::cleanup(*list, 0);
    if (self) self->say(QStringLiteral("Освобождено ") + DeviceStorage::fmt(freed), kit::metrics::snackDefaultMs);
}

void RecordScreen::onTick() {
    rebuild();
    core::launch(this, watchSpace(this), logFailure("free space not watched:"));
}

QCoro::Task<> RecordScreen::watchSpace(QPointer<RecordScreen> self) {
    ++self->ticks_;
    if (self->ticks_ % record_space::kCheckEveryTicks != 0 || self->stopping_) co_return;
    const std::optional<qint64> free = co_await DeviceStorage::freeBytes();
    if (!free || !self || self->stopping_ || !record_space::runningOut(*free)) co_return;
    self->say(QStringLiteral("Память телефона заканчивается — Орви остановила и сохранила запись"), kSpaceEndSnackMs);
    self->stop();
}

// ---- pause and marks ----

void RecordScreen::togglePause() {
    if (!started_ || stopping_ || !take_ || !take_->recording()) return;
    core::launch(this, [](QPointer<RecordScreen> self, QPointer<Recorder> rec) -> QCoro::Task<> {
        if (rec->isPaused())
            co_await rec->resume();
        else
            co_await rec->pause();
        if (self) self->rebuild();
    }(this, take_->recorder()), logFailure("pausing or resuming failed:"));
    rebuild();
}

void RecordScreen::mark(const QString& type, const std::optional<QString>& path) {
    if (!started_ || stopping_ || !take_ || !take_->recorder()) return;
    // Paused, a mark carries the time at which the pause began.
    marks_.append(markAt(type, wholeSeconds(take_->recorder()->elapsed()), path));
    rebuild();
    if (markNotice_) markNotice_->dismiss();
    markNotice_ = say(markNotice(type), kMarkSnackMs);
}

void RecordScreen::addPhoto() {
    if (!started_ || stopping_) return;
    core::launch(this, photo(this), [this](const QString& error) { say(QStringLiteral("Не удалось сохранить: ") + error, kit::metrics::snackDefaultMs); });
}

QCoro::Task<> RecordScreen::photo(QPointer<RecordScreen> self) {
    const auto selector = plugins::fileSelector();
    if (!selector) co_return;
    plugins::OpenFileOptions o;
    o.title = QStringLiteral("Фото доски");
    o.types = {{QStringLiteral("Изображения"), kPhotoTypes}};
    const std::optional<QStringList> picked = co_await selector->openFiles(o);
    if (!picked || picked->isEmpty() || !self) co_return;
    const QString saved = co_await LocalPhotos::savePhoto(picked->first());
    if (self) self->mark(mark_type::kPhoto, saved);
}

// ---- stop ----

void RecordScreen::stop(TakeStop how) {
    // Nothing to stop before the start, during a stop or once a discard has begun.
    if (!started_ || stopping_ || !take_ || !(take_->recording() || take_->stoppedWithFile())) return;
    stopping_ = true;
    tick_.reset();
    stopListening();
    // A stop that begins by itself while the user is asked whether to discard answers the question: the
    // recording is kept.
    if (discardQuestion_) discardQuestion_->close();
    rebuild();
    // From here the stop owns the recorder, the marks and the photos: it runs to its hand-over whether or not
    // the page stays.
    core::launch(finishStop(this, take_, kit::SnackHost::of(this), {.marks = marks_, .mode = mode_, .folderId = folderId}, how),
                 logFailure("the recording was not handed over:"));
}

QCoro::Task<> RecordScreen::finishStop(QPointer<RecordScreen> self, QPointer<RecordTake> take,
                                       QPointer<kit::SnackHost> host, TakeDetails details, TakeStop how) {
    if (!take) co_return;
    const TakeEnd end = co_await take->stop(std::move(details), how);
    if (self) self->settleStop(end, host);
}

void RecordScreen::settleStop(const TakeEnd& end, QPointer<kit::SnackHost> host) {
    if (end.kept) {
        leave();
        return;
    }
    const StopOutcome& o = end.outcome;
    if (o.id) {
        replaceByRecording(*o.id);
    } else if (o.queuedPath) {
        leave();
        if (host)
            host->show({.text = QStringLiteral("Нет связи с сервером. Запись сохранена на устройстве и отправится сама, "
                                               "когда связь появится."),
                        .durationMs = kQueuedSnackMs});
    } else if (o.failure) {
        stopping_ = false;
        rebuild();
        say(QStringLiteral("Не удалось отправить запись: ") + *o.failure + QStringLiteral(". Файл сохранён на устройстве."),
            kit::metrics::snackDefaultMs);
    } else {
        leave();
        if (host) host->show({.text = QStringLiteral("Запись не сохранилась")});
    }
}

void RecordScreen::stopListening() {
    if (levelSub_) disconnect(levelSub_);
    levelSub_ = {};
}

// ---- leaving ----

void RecordScreen::confirmDiscard() {
    // During a stop the file may already be the outbox's: it is never deleted then.
    if (stopping_ || asking_) return;
    if (!started_) {
        leave();
        return;
    }
    asking_ = true;
    discardQuestion_ = kit::openConfirm(this, discardRecordingQuestion());
    // Answered as the dialog closes, not a turn later, so the page can be asked again at once.
    connect(discardQuestion_, &kit::Overlay::finished, this, [this](const QVariant& answer) {
        // A stop that began meanwhile (the space ran out, the sound went) has handed the file over.
        if (!answer.toBool() || stopping_) {
            asking_ = false;
            return;
        }
        // asking_ stays: the page is on its way out.
        tick_.reset();
        stopListening();
        core::launch(this, discard(this, take_), logFailure("the recording was not discarded:"));
    });
}

QCoro::Task<> RecordScreen::discard(QPointer<RecordScreen> self, QPointer<RecordTake> take) {
    if (take) co_await take->discard();
    if (self) self->leave();
}

void RecordScreen::leave() {
    if (auto* nav = kit::Navigator::of(this)) nav->popPage(this);
}

void RecordScreen::replaceByRecording(const QString& id) {
    // In the page's place, so going back from the recording leads to the screen before the record page.
    QPointer<kit::Navigator> nav = kit::Navigator::of(this);
    if (!nav) return;
    nav->popPage(this);
    routes::openRecording(nav, id);
}

// ---- view ----

kit::SnackBar* RecordScreen::say(const QString& text, int ms) {
    kit::SnackArgs a;
    a.text = text;
    a.durationMs = ms;
    return kit::showSnack(this, std::move(a));
}

void RecordScreen::rebuildChip() {
    const RecMode& m = modeById(mode_);
    chipLabel_ = m.title;
    if (const std::optional<Folder> shelf = folderById(folderId)) chipLabel_ += QStringLiteral(" · ") + shelf->name;
    chip_->setIconName(m.icon);
    chip_->setIconLook(kModeIcon, m.color);
    chip_->setAccessibleName(chipLabel_);
    fitChip();
}

void RecordScreen::fitChip() {
    // A long shelf name is cut to the page's width; the chip's own label would run past its edge.
    const QMargins m = layout()->contentsMargins();
    const int room = width() - m.left() - m.right() - 2 * kit::metrics::chipPaddingH - kModeIcon - kit::metrics::spacing;
    const QFontMetrics fm(kit::baseFont(kit::metrics::chipLabelPx, kit::metrics::buttonLabelWeight));
    chip_->setText(fm.elidedText(chipLabel_, Qt::ElideRight, std::max(room, 0)));
}

void RecordScreen::resizeEvent(QResizeEvent* e) {
    kit::Page::resizeEvent(e);
    fitChip();
}

void RecordScreen::rebuild() {
    const bool isPaused = paused();
    const qint64 seconds = take_ && take_->recorder() ? wholeSeconds(take_->recorder()->elapsed()) : 0;
    time_->setText(fmtDuration(seconds));
    state_->setPaused(isPaused);
    orb_->setLevel(isPaused ? std::nullopt : std::optional<double>(levels_.last()));
    bars_->setLevels(isPaused ? QList<double>(kBarCount, kBarPaused) : levels_);
    status_->setText(isPaused ? QStringLiteral("Запись на паузе") : QStringLiteral("Орви слушает — экран можно выключить"));
    markButtons_[0]->setCount(markCount(marks_, mark_type::kPhoto));
    markButtons_[1]->setCount(markCount(marks_, mark_type::kImportant));
    markButtons_[2]->setCount(markCount(marks_, mark_type::kUnclear));
    for (MarkButton* b : markButtons_) b->setEnabled(started_ && !stopping_);
    const bool canPause = started_ && take_ && take_->recording();
    pause_->setIconName(isPaused ? QStringLiteral("play_arrow_rounded") : QStringLiteral("pause_rounded"));
    pause_->setAccessibleName(isPaused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
    pause_->setToolTip(pause_->accessibleName());
    pause_->setEnabled(canPause);
    finish_->setEnabled(started_);
    pause_->setVisible(!stopping_);
    finish_->setVisible(!stopping_);
    progress_->setVisible(stopping_);
}

}  // namespace app
