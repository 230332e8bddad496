/*
 * Builds the recording page as an app bar over a stacked body, and switches that body between a
 * waiting page, a processing view and a result view as the row's live stream hands values to
 * showRecording. The result view's app-bar actions are lent to the bar's action row only while
 * that view is current. takeBackActions returns them before another body shows, before the result
 * view is dropped, and in the destructor. A result view is kept while the row's processedAt stays
 * the same and is rebuilt otherwise.
 */
#include "app/result/recording_screen.h"

#include "app/data/repo/repo.h"
#include "app/result/processing_view.h"
#include "app/result/ready_view.h"
#include "kit/app_bar.h"
#include "kit/progress.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {
namespace {
constexpr int kTitlePx = 17;
constexpr int kTitleWeight = 700;
const QString kReady = QStringLiteral("ready");
}  // namespace

RecordingScreen::RecordingScreen(QString recordingId, QWidget* parent)
    : kit::Page({}, parent),
      id_(std::move(recordingId)),
      bar_(new kit::AppBar),
      actions_(new QWidget),
      actionsRow_(new QHBoxLayout(actions_)),
      body_(new QStackedWidget),
      waiting_(new QWidget) {
    setObjectName(QStringLiteral("recordingScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    bar_->setTitleStyle(kit::text(kTitlePx, kTitleWeight));
    actionsRow_->setContentsMargins(0, 0, 0, 0);
    actionsRow_->setSpacing(0);
    bar_->addAction(actions_);
    box->addWidget(bar_);
    box->addWidget(body_, 1);

    waiting_->setObjectName(QStringLiteral("recordingWaiting"));
    auto* wb = new QVBoxLayout(waiting_);
    wb->addStretch();
    wb->addWidget(new kit::ProgressRing, 0, Qt::AlignHCenter);
    wb->addStretch();
    body_->addWidget(waiting_);

    // Each value of the row's stream goes to showRecording, including none while the row does not
    // exist.
    stream_ = Repo::recording(id_, this, [this](const std::optional<Recording>& r) { showRecording(r); });
}

RecordingScreen::~RecordingScreen() {
    // The result view's actions live in the app bar, which goes first; hand them back so they go with their view.
    takeBackActions();
}

bool RecordingScreen::waiting() const { return body_->currentWidget() == waiting_; }
ProcessingView* RecordingScreen::processingView() const {
    return body_->currentWidget() == processing_ ? processing_ : nullptr;
}
// ready_ is a QPointer, so a result view that is already deleted reads as null here.
ReadyView* RecordingScreen::readyView() const { return ready_ && body_->currentWidget() == ready_ ? ready_.data() : nullptr; }

void RecordingScreen::showRecording(const std::optional<Recording>& recording) {
    if (!recording) {
        bar_->setTitle({});
        showBody(waiting_);
        return;
    }
    setTitle(recording->title);
    if (recording->status == kReady) {
        // An equal processedAt means the same result, so the view is updated in place and keeps
        // its tab and scroll; another processing time builds a fresh view.
        if (ready_ && ready_->recording().processedAt == recording->processedAt) {
            ready_->setRecording(*recording);
        } else {
            dropReady();
            ready_ = new ReadyView(*recording);
            body_->addWidget(ready_);
        }
        // The result view's header carries the title.
        bar_->setTitle({});
        showBody(ready_);
        return;
    }
    // Processing again (a new mode, added photos): the old result goes, with its player.
    dropReady();
    if (!processing_) {
        processing_ = new ProcessingView(*recording);
        body_->addWidget(processing_);
    } else {
        processing_->setRecording(*recording);
    }
    bar_->setTitle(recording->title);
    showBody(processing_);
}

void RecordingScreen::showBody(QWidget* body) {
    if (body != ready_) takeBackActions();
    body_->setCurrentWidget(body);
    // placed_ stays non-empty while the actions sit in the bar, so repeated values for the same
    // shown view do not add them twice.
    if (body != ready_ || !placed_.isEmpty()) return;
    for (QWidget* w : ready_->appBarActions()) {
        if (!w) continue;
        actionsRow_->addWidget(w);
        w->show();
        placed_ << w;
    }
}

void RecordingScreen::takeBackActions() {
    for (const QPointer<QWidget>& w : std::as_const(placed_)) {
        if (!w) continue;
        actionsRow_->removeWidget(w);
        w->hide();
        // While the result view lives, the actions are reparented into it so they go with it;
        // without it nothing else owns them, so they are deleted.
        if (ready_)
            w->setParent(ready_);
        else
            w->deleteLater();
    }
    placed_.clear();
}

void RecordingScreen::dropReady() {
    if (!ready_) return;
    takeBackActions();
    body_->removeWidget(ready_);
    // Deletion waits for the event loop, so the view is taken out of the stack and hidden at once.
    ready_->hide();
    ready_->deleteLater();
    ready_ = nullptr;
}

}  // namespace app
