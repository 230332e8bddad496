// The transcript tab of a three-hour recording (3,000 segments, made up in memory), beside a bare QTextEdit given
// the same text, each in a window of the same size, offscreen:
//   open    from construction until the window's first frame has been painted (rounds alternate the two;
//           medians);
//   scroll  every frame while the view is scrolled programmatically from top to bottom one viewport at a time
//           (median and maximum over the run);
//   jump    the one frame that scrolls straight to the end right after opening, before the idle measuring of the
//           turns has gone far (the worst case of the transcript's lazy layout).
#include "app/result/result_tabs.h"
#include "app/theme/theme.h"
#include "kit/style.h"
#include "tests/result/long_transcript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr QSize kWindow(900, 820);
constexpr int kRounds = 9;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms(qint64 ns) { return double(ns) / 1e6; }

// A window that notes when its frames are painted and how long each one took.
class Window : public QWidget {
public:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::UpdateRequest) return QWidget::event(e);
        QElapsedTimer t;
        t.start();
        const bool r = QWidget::event(e);
        frames.push_back(t.nsecsElapsed());
        return r;
    }
    std::vector<qint64> frames;
};

void fail(const char* what) {
    std::fprintf(stderr, "bench_result_transcript: %s\n", what);
    std::exit(1);
}

void spinUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 30000) fail("no frame within 30 s");
        // One pass at a time, so that nothing the frame itself queued runs before it is noted.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The window with the view in it, shown; the view's scroll bar.
using Build = std::function<QScrollBar*(Window*)>;

// Nanoseconds from before building until the first frame was painted.
qint64 open(const Build& build, std::unique_ptr<Window>* keep = nullptr, QScrollBar** bar = nullptr) {
    QElapsedTimer t;
    t.start();
    auto w = std::make_unique<Window>();
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->resize(kWindow);
    QScrollBar* b = build(w.get());
    w->show();
    spinUntil([&] { return !w->frames.empty(); });
    const qint64 took = t.nsecsElapsed();
    if (keep) *keep = std::move(w);
    if (bar) *bar = b;
    return took;
}

// Every frame while scrolling one viewport at a time from the top to the end.
std::vector<double> scrollFrames(Window* w, QScrollBar* bar) {
    std::vector<double> out;
    for (int v = bar->pageStep(); bar->value() < bar->maximum(); v += bar->pageStep()) {
        w->frames.clear();
        bar->setValue(v);
        spinUntil([&] { return !w->frames.empty(); });
        for (qint64 f : w->frames) out.push_back(ms(f));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    kit::motion().scale = 0;
    app::ThemeController::install();

    const QList<app::Segment> segments = testing::longTranscript();
    app::Recording recording;
    recording.id = QStringLiteral("r1");
    recording.speakerNames = QJsonObject{{"1", "Анна"}, {"2", "Борис"}};
    // The editor gets the same turns as text: the speaker line, then what was said.
    QString plain;
    const QList<app::Turn> turns = app::groupTurns(segments);
    for (const app::Turn& t : turns)
        plain += recording.speakerName(t.speaker) + QStringLiteral("  ") + app::fmtMs(t.startMs) + QLatin1Char('\n') +
                 t.texts.join(QLatin1Char(' ')) + QStringLiteral("\n\n");

    const Build tab = [&](Window* w) {
        auto* box = new QVBoxLayout(w);
        box->setContentsMargins(0, 0, 0, 0);
        auto* area = new QScrollArea(w);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(new app::TranscriptTab(recording, segments, [](qint64) {}));
        box->addWidget(area);
        return area->verticalScrollBar();
    };
    const Build editor = [&](Window* w) {
        auto* box = new QVBoxLayout(w);
        box->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QTextEdit(w);
        edit->setFrameShape(QFrame::NoFrame);
        edit->setReadOnly(true);
        edit->setFont(kit::baseFont(kit::metrics::bodyPx));
        edit->setPlainText(plain);
        box->addWidget(edit);
        return edit->verticalScrollBar();
    };

    std::vector<double> tabOpen, editorOpen;
    for (int r = 0; r < kRounds; ++r) {
        if (r % 2 == 0) {
            tabOpen.push_back(ms(open(tab)));
            editorOpen.push_back(ms(open(editor)));
        } else {
            editorOpen.push_back(ms(open(editor)));
            tabOpen.push_back(ms(open(tab)));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<Window> w;
    QScrollBar* bar = nullptr;
    open(tab, &w, &bar);
    const std::vector<double> tabScroll = scrollFrames(w.get(), bar);
    open(editor, &w, &bar);
    const std::vector<double> editorScroll = scrollFrames(w.get(), bar);

    open(tab, &w, &bar);
    w->frames.clear();
    bar->setValue(bar->maximum());
    spinUntil([&] { return !w->frames.empty(); });
    const double tabJump = ms(w->frames.front());
    open(editor, &w, &bar);
    w->frames.clear();
    bar->setValue(bar->maximum());
    spinUntil([&] { return !w->frames.empty(); });
    const double editorJump = ms(w->frames.front());
    w.reset();

    if (tabScroll.empty() || editorScroll.empty()) fail("nothing was scrolled");
    std::printf("transcript of %lld segments (%lld turns, %lld characters), window %dx%d, offscreen\n",
                qlonglong(segments.size()), qlonglong(turns.size()), qlonglong(plain.size()), kWindow.width(),
                kWindow.height());
    std::printf("open to first frame, median of %d: transcript tab %.1f ms, bare QTextEdit %.1f ms (ratio %.2f)\n",
                kRounds, median(tabOpen), median(editorOpen), median(tabOpen) / median(editorOpen));
    std::printf("scroll frames, one viewport at a time: transcript tab median %.2f ms, max %.2f ms (%zu frames); "
                "bare QTextEdit median %.2f ms, max %.2f ms (%zu frames)\n",
                median(tabScroll), *std::max_element(tabScroll.begin(), tabScroll.end()), tabScroll.size(),
                median(editorScroll), *std::max_element(editorScroll.begin(), editorScroll.end()),
                editorScroll.size());
    std::printf("jump to the end right after opening: transcript tab %.1f ms, bare QTextEdit %.1f ms\n", tabJump,
                editorJump);
    return 0;
}
