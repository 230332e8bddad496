/*
 * Builds the screen shown while a recording uploads and is processed, plus the pure rules behind
 * it. processingSteps turns a status, stage, upload state and length into four step descriptions,
 * and refresh hands them to the StepCard widgets. ProcessingView builds an error card and a
 * progress column once. refresh then rereads the uploader's state for this recording, shows one of
 * the two blocks and fills in labels, step cards and busy buttons. refresh runs on construction,
 * on each new row via setRecording, on changes to this recording's upload, and before and after a
 * retry, which sends the local audio again through Repo::uploadAndQueue.
 */
#include "app/result/processing_view.h"

#include "app/data/repo/repo.h"
#include "app/data/storage/local_files.h"
#include "app/result/ready_style.h"
#include "app/ui/desk.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "app/ui/recording_tile.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

using namespace ready_style::processing_view;

namespace {

namespace m = kit::metrics;

// The row statuses the screen tells apart. Any other status counts as uploaded, with no step
// active.
const QString kUploading = QStringLiteral("uploading");
const QString kQueued = QStringLiteral("queued");
const QString kProcessing = QStringLiteral("processing");
const QString kError = QStringLiteral("error");

// A missing file is reported this long.
constexpr int kMissingFileMs = 4000;
// The processing run takes about this share of the recording's length, as whole minutes.
constexpr qint64 kSecondsPerEstimatedMinute = 200;  // 60 s / 0.3
// Bounds of the estimate in minutes, applied after rounding up: zero and negative lengths still
// show 1, and lengths above 24000 s show 120.
constexpr qint64 kMinEstimate = 1;
constexpr qint64 kMaxEstimate = 120;

// A label centred horizontally, used for the title, the hints, the upload error and the queued
// note.
kit::TextLabel* centred(const QString& text, kit::TextStyle style) {
    auto* l = new kit::TextLabel(text, std::move(style));
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

// Waiting breaks out to the shared return, so Waiting and any value outside the enum both get the
// empty circle.
QString iconOf(StepState s) {
    switch (s) {
    case StepState::Done: return QStringLiteral("check_circle");
    case StepState::Active: return QStringLiteral("radio_button_checked");
    case StepState::Waiting: break;
    }
    return QStringLiteral("radio_button_unchecked");
}

// Same fall-through as iconOf: anything that is not Done or Active is drawn muted.
kit::Role inkOf(StepState s) {
    switch (s) {
    case StepState::Done: return kit::Role::Success;
    case StepState::Active: return kit::Role::AccentText;
    case StepState::Waiting: break;
    }
    return kit::Role::Muted;
}

}  // namespace

// At 200 s per estimated minute, 450 s gives 2 whole minutes plus a remainder of 50, so 3. 400 s
// gives exactly 2. Zero or a negative length gives 0, raised to 1. 30000 s gives 150, capped at
// 120.
qint64 transcriptionMinutes(qint64 durationSec) {
    // Whole-number ceiling, so no length can overflow or round the wrong way.
    const qint64 d = std::max<qint64>(durationSec, 0);
    const qint64 up = d / kSecondsPerEstimatedMinute + (d % kSecondsPerEstimatedMinute != 0 ? 1 : 0);
    return std::clamp(up, kMinEstimate, kMaxEstimate);
}

QString transcriptionEstimate(qint64 durationSec) {
    return QStringLiteral("примерно %1 мин").arg(transcriptionMinutes(durationSec));
}

// Each step is Done, Active or Waiting, from flags derived in order. For "processing" with stage
// "diarizing": upload Done, transcription Done, speakers Active, summary Waiting. For "queued":
// upload Done, transcription Active with no estimate. For "uploading", only the upload step is
// Active. The last step is never Done here, because the state lambda always gets false for it.
QList<ProcessingStep> processingSteps(const QString& status, const std::optional<QString>& stage,
                                      const std::optional<UploadState>& upload, std::optional<qint64> durationSec) {
    const bool uploaded = status != kUploading;
    const bool processing = status == kProcessing;
    const bool speakers = processing && stage == QLatin1String("diarizing");
    const bool summary = processing && stage == QLatin1String("summarizing");
    const bool transcribed = speakers || summary;
    auto state = [](bool done, bool active) {
        return done ? StepState::Done : active ? StepState::Active : StepState::Waiting;
    };

    // The percentage shows whenever an upload state exists, even at 0. The bar value is set only
    // for non-zero progress, so at 0 it stays empty and the bar is indeterminate.
    ProcessingStep upload_{QStringLiteral("Загрузка"), state(uploaded, !uploaded), {}, {}};
    if (!uploaded && upload) upload_.trailing = QStringLiteral("%1%").arg(uploadPercent(upload->progress));
    if (!uploaded && upload && upload->progress != 0) upload_.bar = upload->progress;

    // The estimate appears only while transcription itself runs; a queued row gets the Active icon
    // but no time.
    const bool transcribing = processing && !transcribed;
    ProcessingStep text{QStringLiteral("Расшифровка"), state(transcribed, status == kQueued || transcribing), {}, {}};
    if (transcribing && durationSec) text.trailing = transcriptionEstimate(*durationSec);

    return {upload_, text, {QStringLiteral("Спикеры"), state(summary, speakers), {}, {}},
            {QStringLiteral("Итог и задачи"), state(false, summary), {}, {}}};
}

// The card starts in the Waiting look, with the bar and the trailing text hidden until setStep
// says otherwise.
StepCard::StepCard(QWidget* parent)
    : QWidget(parent),
      card_(new kit::Card(this, kit::Card::Kind::Outlined, m::cardRadiusMedium)),
      icon_(new kit::Icon(iconOf(StepState::Waiting), kStepIcon, kit::Role::Muted)),
      title_(new kit::TextLabel({}, kit::text(m::bodyPx, 700))),
      trailing_(new kit::TextLabel({}, kit::text(m::smallPx, 500, kit::Role::Muted))),
      bar_(new kit::ProgressBar) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card_);
    // The padding goes on the card so its outline encloses it; the inner layout then adds no
    // margins of its own.
    card_->setContentsMargins(kStepPaddingH, kStepPaddingV, kStepPaddingH, kStepPaddingV);
    auto* box = new QVBoxLayout(card_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kStepBarGap);
    auto* row = new QHBoxLayout;
    row->setSpacing(kStepRowGap);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    title_->setMaxLines(1);
    trailing_->setMaxLines(1);
    row->addWidget(title_, 1);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
    box->addLayout(row);
    box->addWidget(bar_);
    bar_->hide();
    trailing_->hide();
}

void StepCard::setStep(const ProcessingStep& step) {
    // The step is kept for step(). The trailing label is hidden when empty, so the title takes its
    // room.
    step_ = step;
    icon_->setName(iconOf(step.state));
    icon_->setInk(inkOf(step.state));
    title_->setText(step.title);
    trailing_->setText(step.trailing);
    trailing_->setVisible(!step.trailing.isEmpty());
    const bool active = step.state == StepState::Active;
    // Only the Active step shows a bar. A hidden bar keeps its last value until the step becomes
    // active again.
    bar_->setVisible(active);
    if (active) bar_->setValue(step.bar);
}

ProcessingView::ProcessingView(Recording recording, QWidget* parent) : QWidget(parent), recording_(std::move(recording)) {
    setObjectName(QStringLiteral("processingView"));
    // The desktop panel talks about the recording being processed, as about a ready one.
    shown_ = new DeskShown(this, recording_);
    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(m::pagePadding, m::spacing, m::pagePadding, m::pagePadding);
    auto* columnHost = new QWidget;
    columnHost->setMaximumWidth(kColumnMaxWidth);
    columnHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes all the width up to its cap; the stretches share only what is left beyond it.
    centring->addStretch(1);
    centring->addWidget(columnHost, 1000);
    centring->addStretch(1);
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The error card sits above the progress block. refresh shows one and hides the other, so
    // their order only affects layout.
    buildError(column);
    buildProgress(column);
    column->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageScroll(QStringLiteral("processingScroll"), content));

    // upload_ holds what the last refresh saw for this recording, so comparing against it skips
    // notifications that change nothing here. refresh then stores the new state.
    Uploader::state().subscribe(this, [this](const UploadStates&) {
        // Other recordings' uploads leave the view as it is.
        if (uploadStateOf(recording_.id) != upload_) refresh();
    });
    // Runs last, once every widget that refresh touches exists.
    refresh();
}

ProcessingView::~ProcessingView() = default;

void ProcessingView::buildProgress(QVBoxLayout* column) {
    progress_ = new QWidget;
    auto* box = new QVBoxLayout(progress_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* orb = new OrviOrb(kOrb, {.glow = true});
    orb->setObjectName(QStringLiteral("processingOrb"));
    box->addWidget(orb, 0, Qt::AlignHCenter);
    title_ = centred({}, kit::display(kTitlePx));
    title_->setObjectName(QStringLiteral("processingTitle"));
    box->addWidget(title_);
    box->addSpacing(m::spacing);
    hint_ = centred({}, kit::text(kHintPx, 500, kit::Role::Muted, kHintLine));
    hint_->setObjectName(QStringLiteral("processingHint"));
    box->addWidget(hint_);

    uploadBox_ = new QWidget;
    auto* ub = new QVBoxLayout(uploadBox_);
    ub->setContentsMargins(0, kSectionGap - m::spacing, 0, 0);
    ub->setSpacing(kUploadGap);
    uploadError_ = centred({}, kit::text(kHintPx, 600, kit::Role::Danger, kHintLine));
    uploadError_->setObjectName(QStringLiteral("uploadError"));
    ub->addWidget(uploadError_);
    uploadRetry_ = new kit::Button(QStringLiteral("Повторить загрузку"), kit::Button::Kind::Filled);
    uploadRetry_->setObjectName(QStringLiteral("uploadRetry"));
    uploadRetry_->setIconName(QStringLiteral("refresh"));
    // Both retry buttons lead to the same send; their busy state comes from retrying_ in refresh.
    connect(uploadRetry_, &QAbstractButton::clicked, this, &ProcessingView::retryClicked);
    ub->addWidget(uploadRetry_, 0, Qt::AlignHCenter);
    box->addWidget(uploadBox_);

    box->addSpacing(kSectionGap);
    // Four cards, to match the four steps processingSteps returns. refresh fills only as many as
    // both lists have.
    for (int i = 0; i < 4; ++i) {
        auto* card = new StepCard;
        card->setObjectName(QStringLiteral("step%1").arg(i));
        steps_ << card;
        if (i > 0) box->addSpacing(kStepGap);
        box->addWidget(card);
    }
    queued_ = centred(QStringLiteral("В очереди на обработку"), kit::text(kHintPx, 500, kit::Role::Muted, kHintLine));
    queued_->setObjectName(QStringLiteral("queuedNote"));
    queued_->setContentsMargins(0, kQueuedTop, 0, 0);
    box->addWidget(queued_);
    column->addWidget(progress_);
}

void ProcessingView::buildError(QVBoxLayout* column) {
    errorCard_ = new kit::Card(nullptr, kit::Card::Kind::Outlined, m::cardRadius);
    errorCard_->setObjectName(QStringLiteral("errorCard"));
    errorCard_->setContentsMargins(kErrorPadding, kErrorPadding, kErrorPadding, kErrorPadding);
    auto* box = new QVBoxLayout(errorCard_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kErrorGap);
    auto* heading = new kit::TextLabel(QStringLiteral("Не получилось обработать запись"), kit::display(kErrorHeadingPx));
    heading->setObjectName(QStringLiteral("errorHeading"));
    box->addWidget(heading);
    errorText_ = new kit::TextLabel({}, kit::text(kErrorTextPx, 500, kit::Role::Muted, kHintLine));
    errorText_->setObjectName(QStringLiteral("errorText"));
    box->addWidget(errorText_);
    errorUpload_ = new kit::TextLabel({}, kit::text(kErrorTextPx, 600, kit::Role::Danger, kHintLine));
    errorUpload_->setObjectName(QStringLiteral("errorUploadText"));
    box->addWidget(errorUpload_);
    box->addSpacing(m::spacing);
    errorRetry_ = new kit::Button(QStringLiteral("Попробовать снова"), kit::Button::Kind::Filled);
    errorRetry_->setObjectName(QStringLiteral("errorRetry"));
    connect(errorRetry_, &QAbstractButton::clicked, this, &ProcessingView::retryClicked);
    box->addWidget(errorRetry_);
    column->addWidget(errorCard_);
}

void ProcessingView::setRecording(const Recording& recording) {
    recording_ = recording;
    shown_->setRecording(recording);
    refresh();
}

// Reads the widget's own hidden flag rather than isVisible, so the answer holds even when the view
// itself is not on screen.
bool ProcessingView::showsErrorCard() const { return !errorCard_->isHidden(); }

void ProcessingView::refresh() {
    upload_ = uploadStateOf(recording_.id);
    const QString& status = recording_.status;
    // A failed row shows only the error card. The progress block is hidden, and its labels keep
    // whatever they last held.
    const bool failed = status == kError;
    errorCard_->setVisible(failed);
    progress_->setVisible(!failed);
    // An upload error can exist with any row status. It is shown in the error card for failed rows
    // and in the upload box otherwise.
    const bool uploadFailed = upload_ && upload_->error;
    // Busy state is set before the early return, so both buttons reflect a running retry in either
    // layout.
    uploadRetry_->setBusy(retrying_);
    errorRetry_->setBusy(retrying_);
    if (failed) {
        errorText_->setText(recording_.error.value_or(QString()));
        // An absent or empty error text hides the label instead of leaving a blank line.
        errorText_->setVisible(!errorText_->text().isEmpty());
        // A retry from here sends the audio again while the row stays "error": a send that fails says so here, or
        // the press would seem to have done nothing.
        errorUpload_->setText(uploadFailed ? *upload_->error : QString());
        errorUpload_->setVisible(uploadFailed);
        return;
    }
    const bool uploading = status == kUploading;
    title_->setText(uploading ? QStringLiteral("Загружаю запись") : QStringLiteral("Орви разбирает запись"));
    hint_->setText(uploading ? QStringLiteral("Не закрывайте приложение до окончания загрузки. Если связь пропадёт — "
                                              "загрузка продолжится сама.")
                             : QStringLiteral("Можно выйти из приложения — результат появится здесь."));
    uploadBox_->setVisible(uploadFailed);
    uploadError_->setText(uploadFailed ? *upload_->error : QString());
    const auto steps = processingSteps(status, recording_.stage, upload_, recording_.durationSec);
    for (int i = 0; i < steps_.size() && i < steps.size(); ++i) steps_[i]->setStep(steps[i]);
    // The queued note goes with the Active transcription step, which has no time estimate while
    // queued.
    queued_->setVisible(status == kQueued);
}

// Starts the coroutine with this view as context; the click handler returns at once.
void ProcessingView::retryClicked() { core::launch(this, retry(), {}); }

QCoro::Task<> ProcessingView::retry() { return sendAgain(this); }

// Static and given a guarded pointer, so the coroutine can outlive the view. After each suspension
// it checks self before touching members.
QCoro::Task<> ProcessingView::sendAgain(QPointer<ProcessingView> self) {
    if (!self) co_return;
    // A copy, so the id and file path used below stay fixed even if setRecording replaces the row
    // while the upload runs.
    const Recording r = self->recording_;
    // With no local file nothing is sent and retrying_ stays false, so the buttons never turn
    // busy.
    if (!LocalFiles::exists(r.localAudio)) {
        kit::showSnack(self, kit::SnackArgs{.text = QStringLiteral("Файл записи не найден на устройстве"),
                                            .durationMs = kMissingFileMs});
        co_return;
    }
    // Busy is turned on before the await. It is cleared only if the view still exists afterwards.
    self->retrying_ = true;
    self->refresh();
    co_await Repo::uploadAndQueue(r.id, *r.localAudio);
    // The view may have been destroyed while the upload ran; then there is nothing left to update.
    if (!self) co_return;
    self->retrying_ = false;
    self->refresh();
}

}  // namespace app
