// The transcript tab: the turns by speaker, or a short note when no speech was found. A transcript that is still
// arriving shows a spinner until its first turn, and then grows page by page below what is already shown.
#include "app/result/result_tabs.h"
#include "app/result/transcript_view.h"
#include "kit/progress.h"
#include "kit/text.h"

#include <QVBoxLayout>

namespace app {

namespace {
constexpr int kEmptyTop = 48;
}

struct TranscriptTab::Impl {
    TranscriptTab* q;
    Recording recording;
    SeekFn onSeek;
    QVBoxLayout* box = nullptr;
    TranscriptView* view = nullptr;
    QWidget* waiting = nullptr;
    bool complete = true;
    // The speaker of the last segment shown: a page that begins with them goes on with the last turn.
    std::optional<int> lastSpeaker;

    void take(const QList<Segment>& segments) {
        QList<Turn> turns = groupTurns(segments);
        if (turns.isEmpty()) return;
        const bool continues = view && lastSpeaker == segments.first().speaker;
        lastSpeaker = segments.last().speaker;
        if (view) {
            view->append(turns, continues);
            return;
        }
        dropWaiting();
        view = new TranscriptView(recording, turns, onSeek, q);
        box->addWidget(view);
    }

    void dropWaiting() {
        if (!waiting) return;
        box->removeWidget(waiting);
        delete waiting;
        waiting = nullptr;
    }

    void showWaiting() {
        auto* w = new QWidget(q);
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(kit::metrics::pagePadding, kEmptyTop, kit::metrics::pagePadding, kEmptyTop);
        col->addWidget(new kit::ProgressRing, 0, Qt::AlignHCenter | Qt::AlignTop);
        w->setObjectName(QStringLiteral("transcriptWaiting"));
        box->addWidget(w);
        waiting = w;
    }

    void showEmpty() {
        auto* empty = new kit::TextLabel(QStringLiteral("Речь не найдена"),
                                         kit::text(kit::metrics::bodyPx, 400, kit::Role::Muted), q);
        empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        empty->setContentsMargins(kit::metrics::pagePadding, kEmptyTop, kit::metrics::pagePadding, kEmptyTop);
        box->addWidget(empty);
    }
};

TranscriptTab::TranscriptTab(Recording recording, QList<Segment> segments, SeekFn onSeek, QWidget* parent, Pages pages)
    : QWidget(parent), d(new Impl{this, std::move(recording), std::move(onSeek)}) {
    d->box = new QVBoxLayout(this);
    d->box->setContentsMargins(0, 0, 0, 0);
    d->complete = pages == Pages::All;
    d->take(segments);
    if (d->view) return;
    if (d->complete)
        d->showEmpty();
    else
        d->showWaiting();
}

TranscriptTab::~TranscriptTab() { delete d; }

void TranscriptTab::setRecording(const Recording& recording) {
    d->recording = recording;
    if (d->view) d->view->setRecording(recording);
}

void TranscriptTab::append(const QList<Segment>& page) {
    if (!d->complete) d->take(page);
}

void TranscriptTab::finish() {
    if (d->complete) return;
    d->complete = true;
    if (d->view) return;
    d->dropWaiting();
    d->showEmpty();
}

bool TranscriptTab::complete() const { return d->complete; }

}  // namespace app
