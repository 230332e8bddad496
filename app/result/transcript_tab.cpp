// The transcript tab: the turns by speaker, or a short note when no speech was found.
#include "app/result/result_tabs.h"
#include "app/result/transcript_view.h"
#include "kit/text.h"

#include <QVBoxLayout>

namespace app {

namespace {
constexpr int kEmptyTop = 48;
}

struct TranscriptTab::Impl {
    TranscriptView* view = nullptr;
};

TranscriptTab::TranscriptTab(Recording recording, QList<Segment> segments, SeekFn onSeek, QWidget* parent)
    : QWidget(parent), d(new Impl) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    const QList<Turn> turns = groupTurns(segments);
    if (turns.isEmpty()) {
        auto* empty = new kit::TextLabel(QStringLiteral("Речь не найдена"),
                                         kit::text(kit::metrics::bodyPx, 400, kit::Role::Muted), this);
        empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        empty->setContentsMargins(kit::metrics::pagePadding, kEmptyTop, kit::metrics::pagePadding, kEmptyTop);
        box->addWidget(empty);
        return;
    }
    d->view = new TranscriptView(recording, turns, std::move(onSeek), this);
    box->addWidget(d->view);
}

TranscriptTab::~TranscriptTab() { delete d; }

void TranscriptTab::setRecording(const Recording& recording) {
    if (d->view) d->view->setRecording(recording);
}

}  // namespace app
