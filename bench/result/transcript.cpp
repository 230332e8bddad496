// The transcript tab of recordings of one, three and ten hours (a thousand segments an hour, the fake backend's
// fixture, made in memory), beside a bare QTextEdit given the same text, each in a window of the same size,
// offscreen:
//   open    from construction until the window's first frame has been painted;
//   scroll  every frame while the view is scrolled programmatically from top to bottom one viewport at a time
//           (median and maximum of each run);
//   jump    the one frame that scrolls straight to the end right after opening, before the idle measuring of the
//           turns has gone far (the worst case of the transcript's lazy layout).
// Rounds alternate the two; medians, and each ratio as the median of each round's tab ÷ editor. The growth rows
// give each open at ten hours over one hour beside the growth of the segments.
//
//   bench_result_transcript [ROUNDS]   (default 9; scroll and jump take a third as many runs, at least one)
#include "app/data/records/durations.h"
#include "app/result/result_tabs.h"
#include "app/theme/theme.h"
#include "kit/style.h"
#include "bench/common/measure.h"
#include "fakes/long_recording.h"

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

double median(const std::vector<double>& v) { return bench::median(QList<double>(v.begin(), v.end())); }

double maxOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Each round's tab ÷ editor, then the median.
double pairwise(const std::vector<double>& ours, const std::vector<double>& peer) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(ours.size(), peer.size()); ++i)
        if (peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
    return median(ratios);
}

void row(const QByteArray& measure, double ours, double peer, double ratio) {
    std::printf("%-44s %10.2f ms %10.2f ms %7.2f×\n", measure.constData(), ours, peer, ratio);
}

QList<app::Segment> segmentsOf(int hours) {
    const QJsonArray rows = fakes::longRecording(QStringLiteral("user"), QStringLiteral("r1"), hours).segments;
    QList<app::Segment> out;
    out.reserve(rows.size());
    for (const auto& v : rows) out.append(app::Segment::fromMap(v.toObject()));
    return out;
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

[[noreturn]] void fail(const char* what) {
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
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int runs = std::max(1, rounds / 3);
    kit::motion().scale = 0;
    app::ThemeController::install();

    app::Recording recording;
    recording.id = QStringLiteral("r1");
    recording.speakerNames = QJsonObject{{"1", "Анна"}, {"2", "Борис"}};
    std::printf("window %dx%d, offscreen, %d rounds (%d of scroll and jump), load average %s; ratios are each round's "
                "transcript tab ÷ bare QTextEdit, then the median\n",
                kWindow.width(), kWindow.height(), rounds, runs, bench::loadAverage().constData());
    std::printf("%-44s %13s %13s %8s\n", "measure", "tab", "QTextEdit", "ratio");
    struct Growth {
        int hours;
        qsizetype segments;
        double tab, editor;
    };
    std::vector<Growth> growth;
    for (const int hours : {1, 3, 10}) {
        const QList<app::Segment> segments = segmentsOf(hours);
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
        for (int r = 0; r < rounds; ++r) {
            if (r % 2 == 0) {
                tabOpen.push_back(ms(open(tab)));
                editorOpen.push_back(ms(open(editor)));
            } else {
                editorOpen.push_back(ms(open(editor)));
                tabOpen.push_back(ms(open(tab)));
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        std::vector<double> tabMedian, tabMax, editorMedian, editorMax, tabJump, editorJump;
        std::size_t frames = 0;
        const auto jump = [](const Build& build) {
            std::unique_ptr<Window> w;
            QScrollBar* bar = nullptr;
            open(build, &w, &bar);
            w->frames.clear();
            bar->setValue(bar->maximum());
            spinUntil([&] { return !w->frames.empty(); });
            return ms(w->frames.front());
        };
        for (int r = 0; r < runs; ++r) {
            std::unique_ptr<Window> w;
            QScrollBar* bar = nullptr;
            open(tab, &w, &bar);
            const std::vector<double> a = scrollFrames(w.get(), bar);
            if (a.empty()) fail("nothing was scrolled");
            frames = a.size();
            tabMedian.push_back(median(a));
            tabMax.push_back(maxOf(a));
            open(editor, &w, &bar);
            const std::vector<double> b = scrollFrames(w.get(), bar);
            w.reset();
            if (b.empty()) fail("nothing was scrolled");
            editorMedian.push_back(median(b));
            editorMax.push_back(maxOf(b));
            tabJump.push_back(jump(tab));
            editorJump.push_back(jump(editor));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        std::printf("  %d h: %lld segments, %lld turns, %lld characters; %zu frames a scroll run\n", hours,
                    qlonglong(segments.size()), qlonglong(turns.size()), qlonglong(plain.size()), frames);
        const QByteArray h = QByteArray::number(hours);
        row(h + " h: open → first frame (median)", median(tabOpen), median(editorOpen), pairwise(tabOpen, editorOpen));
        row(h + " h: scroll frame (median of a run)", median(tabMedian), median(editorMedian),
            pairwise(tabMedian, editorMedian));
        row(h + " h: scroll frame (max of a run)", median(tabMax), median(editorMax), pairwise(tabMax, editorMax));
        row(h + " h: jump to the end after opening", median(tabJump), median(editorJump), pairwise(tabJump, editorJump));
        growth.push_back({hours, segments.size(), median(tabOpen), median(editorOpen)});
    }
    std::printf("growth from 1 h to 10 h (segments ×%.1f): open ×%.2f; QTextEdit ×%.2f\n",
                double(growth.back().segments) / double(growth.front().segments), growth.back().tab / growth.front().tab,
                growth.back().editor / growth.front().editor);
    return 0;
}
