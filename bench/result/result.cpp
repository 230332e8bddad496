// Opening recordings of one, three and ten hours and reading the three-hour transcript, against the fake backend on
// loopback (served from a thread of its own, so its work is not counted as ours). Offscreen, at phone size. The
// home screen's stand-in holds the user's recordings list live, as the home screen does.
//
//   1. From routes::openRecording on a navigator that stands for the home screen to the first painted frame of the
//      result view with its header and summary (the tab it opens on), beside a bare QTextEdit given the same
//      transcript text from memory until its first painted frame.
//   2. From the same start until the whole transcript is in the "Текст" tab and painted: the tab is opened at the
//      first frame, as a reader would, and the frame after its last page is painted. Beside the same QTextEdit,
//      whose first frame holds the whole text.
//   3. The longest the UI thread went without turning its event loop during that open (the transcript arriving
//      page by page), beside the QTextEdit's longest.
//   Rounds alternate the two; medians, and each ratio as the median of each round's ours ÷ peer. The growth rows
//   give each figure at ten hours over one hour beside the growth of the segments.
//   4. At three hours, each frame while the transcript is scrolled from top to bottom one viewport at a time:
//      median and max per run, beside the QTextEdit scrolled the same way, runs alternating, ratios pairwise.
//   5. Heap in use with the transcript shown, above the home screen's, beside the QTextEdit's above its start (the
//      allocator's own count: resident figures stay flat while a round re-uses what the one before freed).
//
//   bench_result [ROUNDS]   (default 7)
#include "app/data/records/durations.h"
#include "app/data/repo/repo.h"
#include "app/result/ready_view.h"
#include "app/result/result_tabs.h"
#include "app/routes/routes.h"
#include "app/theme/theme.h"
#include "backend/client.h"
#include "backend/session.h"
#include "bench/common/backend_thread.h"
#include "bench/common/measure.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "fakes/long_recording.h"
#include "kit/navigator.h"
#include "kit/sticky_tabs.h"
#include "kit/style.h"

#include <QApplication>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr QSize kWindow{390, 844};
constexpr int kTimeoutMs = 30000;
constexpr int kScrollRuns = 3;
const QString kEmail = QStringLiteral("bench@example.com");

using bench::median;
using bench::nowNs;
using bench::residentMb;

// Bytes the allocator has handed out and not had back, in MB.
double heapMb() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1048576.0;
}

template <typename Pred>
bool spinUntil(Pred done, int timeoutMs = kTimeoutMs) {
    return bench::spinUntil(done, timeoutMs, 2);
}

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_result: %s\n", qPrintable(what));
    std::exit(1);
}

// Notes the end of the first frame in which the watched widget paints after arm(): the end of the window's update
// request that paints it and flushes the picture (see FrameHost), or, for a paint outside one, the next turn of
// the event loop.
class FrameWatch : public QObject {
public:
    FrameWatch() { all().push_back(this); }
    ~FrameWatch() override { std::erase(all(), this); }
    void watch(QWidget* w) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = w;
        if (w) w->installEventFilter(this);
    }
    void arm() {
        done_ = false;
        painted_ = false;
    }
    [[nodiscard]] bool done() const { return done_; }
    // When that frame was over.
    [[nodiscard]] qint64 doneNs() const { return doneNs_; }
    // A window has painted and flushed a frame.
    static void frameEnded() {
        const qint64 now = nowNs();
        for (FrameWatch* w : all())
            if (w->painted_ && !w->done_) {
                w->painted_ = false;
                w->doneNs_ = now;
                w->done_ = true;
            }
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == watched_ && e->type() == QEvent::Paint && !done_ && !painted_) {
            painted_ = true;
            // A window's first frame is painted when it is exposed, outside an update request: that frame is over
            // when the event loop next turns.
            QTimer::singleShot(0, this, [] { frameEnded(); });
        }
        return false;
    }

private:
    static std::vector<FrameWatch*>& all() {
        static std::vector<FrameWatch*> v;
        return v;
    }
    QPointer<QWidget> watched_;
    bool painted_ = false;
    bool done_ = true;
    qint64 doneNs_ = 0;
};

// A window whose frames the watches see end: Qt paints and flushes a window's frame inside its update request.
class FrameHost : public QWidget {
public:
    explicit FrameHost(QWidget* child) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(child);
        resize(kWindow);
    }

protected:
    bool event(QEvent* e) override {
        const bool handled = QWidget::event(e);
        if (e->type() == QEvent::UpdateRequest) FrameWatch::frameEnded();
        return handled;
    }
};

double msSince(qint64 startNs, const FrameWatch& watch) { return double(watch.doneNs() - startNs) / 1e6; }

// Each frame while the bar moves from `from` to its end one step at a time.
QList<double> scrollFrames(FrameWatch& watch, QScrollBar* bar, int from, int step) {
    QList<double> frames;
    for (int y = from; y < bar->maximum();) {
        y = std::min(bar->maximum(), y + step);
        watch.arm();
        const qint64 start = nowNs();
        bar->setValue(y);
        if (!spinUntil([&] { return watch.done(); })) fail(QStringLiteral("a scrolled frame painted nothing"));
        frames.append(msSince(start, watch));
    }
    return frames;
}

// The transcript as the peer is given it: one paragraph a turn, the time and the speaker first.
QString transcriptText(const fakes::LongRecording& rows) {
    const app::Recording r = app::Recording::fromMap(rows.recording);
    QList<app::Segment> segments;
    for (const auto& v : rows.segments) segments.append(app::Segment::fromMap(v.toObject()));
    QStringList turns;
    for (const app::Turn& t : app::groupTurns(segments))
        turns << QStringLiteral("[%1] %2: %3").arg(app::fmtMs(t.startMs), r.speakerName(t.speaker), t.texts.join(QLatin1Char(' ')));
    return turns.join(QStringLiteral("\n\n"));
}

using Backend = bench::BackendThread;

struct Round {
    double firstFrameMs = -1;
    // Until the whole transcript was in its tab and painted.
    double completeMs = -1;
    // The longest pass of the event loop from the start until then.
    double stallMs = -1;
    double residentMb = -1;
};

// The longest gap between two turns of the event loop while it runs (a timer that asks to run every millisecond).
class StallWatch : public QObject {
public:
    void start() {
        longest_ = 0;
        last_ = nowNs();
        timer_.start(1, Qt::PreciseTimer, this);
    }
    double stop() {
        timer_.stop();
        return double(std::max(longest_, nowNs() - last_)) / 1e6;
    }

protected:
    void timerEvent(QTimerEvent*) override {
        const qint64 now = nowNs();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

private:
    QBasicTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Ours: the route, the recording screen, the result view with its summary, then "Текст" until the whole transcript
// is painted in it.
class Ours {
public:
    Ours(kit::Navigator* nav, QString id) : nav_(nav), id_(std::move(id)) {}

    Round open() {
        StallWatch stalls;
        watch_.arm();
        const qint64 start = nowNs();
        stalls.start();
        app::routes::openRecording(nav_->top(), id_);
        if (!spinUntil([&] { return view() != nullptr; }))
            fail(QStringLiteral("the recording screen shows no result view within %1 s").arg(kTimeoutMs / 1000));
        app::ReadyView* ready = view();
        // The tab the view opens on, from the view's own signal rather than the next look.
        bool shown = false;
        const auto watchFirst = [&] {
            shown = true;
            watch_.watch(ready->tabs()->page(ready->tabs()->current()));
        };
        if (ready->tabs())
            watchFirst();
        else
            QObject::connect(ready, &app::ReadyView::loaded, &watch_, watchFirst, Qt::SingleShotConnection);
        if (!spinUntil([&] { return shown; })) fail(QStringLiteral("the result view did not load"));
        if (!spinUntil([&] { return watch_.done(); }))
            fail(QStringLiteral("the result view painted nothing within %1 s").arg(kTimeoutMs / 1000));
        const double firstMs = msSince(start, watch_);

        // The reader opens "Текст"; once the last page is in, the frame that shows it.
        kit::StickyTabsScroll* tabs = ready->tabs();
        tabs->setCurrent(1);
        if (!spinUntil([&] { return ready->transcriptComplete(); })) fail(QStringLiteral("the transcript did not come"));
        auto* tab = qobject_cast<app::TranscriptTab*>(tabs->page(1));
        if (!tab || !tab->complete()) fail(QStringLiteral("the transcript tab does not hold the whole transcript"));
        watch_.arm();
        watch_.watch(tab);
        tab->update();
        if (!spinUntil([&] { return watch_.done(); })) fail(QStringLiteral("the transcript tab painted nothing"));
        const double completeMs = msSince(start, watch_);
        return {firstMs, completeMs, stalls.stop(), residentMb()};
    }
    // Each frame while the transcript scrolls from its top to its end one viewport at a time.
    QList<double> scroll() {
        kit::StickyTabsScroll* tabs = view()->tabs();
        return scrollFrames(watch_, tabs->verticalScrollBar(), tabs->pageTop(), tabs->viewport()->height());
    }

    void close() {
        nav_->popToFirst();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinUntil([] { return false; }, 50);
    }

private:
    [[nodiscard]] app::ReadyView* view() const {
        return nav_->depth() > 1 ? nav_->top()->findChild<app::ReadyView*>() : nullptr;
    }
    kit::Navigator* nav_;
    QString id_;
    FrameWatch watch_;
};

// The peer: a bare QTextEdit in a window of the same size, given the text from memory.
class Peer {
public:
    explicit Peer(QString text) : text_(std::move(text)) {}

    Round open() {
        const double before = heapMb();
        StallWatch stalls;
        watch_.arm();
        const qint64 start = nowNs();
        stalls.start();
        edit_ = new QTextEdit;
        edit_->setReadOnly(true);
        host_ = new FrameHost(edit_);
        watch_.watch(edit_->viewport());
        edit_->setPlainText(text_);
        host_->show();
        if (!spinUntil([&] { return watch_.done(); })) fail(QStringLiteral("the text edit painted nothing"));
        const double first = msSince(start, watch_);
        // Its first frame holds the whole text.
        return {first, first, stalls.stop(), heapMb() - before};
    }

    QList<double> scroll() { return scrollFrames(watch_, edit_->verticalScrollBar(), 0, edit_->viewport()->height()); }

    void close() {
        delete host_;
        host_ = nullptr;
        edit_ = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinUntil([] { return false; }, 50);
    }

private:
    QString text_;
    QTextEdit* edit_ = nullptr;
    FrameHost* host_ = nullptr;
    FrameWatch watch_;
};

void row(const QString& measure, double ours, double peer, const char* unit, double ratio) {
    std::printf("%-56s %10.2f %-3s %10.2f %-3s %7.2f×\n", qPrintable(measure), ours, unit, peer, unit, ratio);
}

// Each round's ours ÷ peer, then the median.
double pairwise(const QList<double>& ours, const QList<double>& peer) {
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(ours.size(), peer.size()); ++i)
        if (peer[i] > 0) ratios.append(ours[i] / peer[i]);
    return median(ratios);
}

double maxOf(const QList<double>& v) { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir prefs;
    core::Preferences::instance().useFolder(prefs.path());
    app::ThemeController::install();

    Backend server;
    backend::ClientOptions options;
    options.store = std::make_unique<backend::MemorySessionStore>();
    backend::Client client(server.url, QStringLiteral("bench-anon-key"), std::move(options));
    client.auth().setAutoRefresh(false);
    QCoro::waitFor(client.auth().initialize());
    app::Repo::setClient(&client);
    QCoro::waitFor(client.auth().signInWithOtp(kEmail));
    const QString code = server.call([&] { return server.fake->lastCode(kEmail); });
    QCoro::waitFor(client.auth().verifyOtp(kEmail, code));
    const QString uid = client.auth().currentSession()->userId();
    // The home screen's stand-in: a navigator with a first page, shown and painted, and the user's recordings list
    // live, as the home screen holds it.
    auto* navigator = new kit::Navigator(new kit::Page);
    kit::Navigator& nav = *navigator;
    FrameHost window(navigator);
    window.show();
    int lists = 0;
    app::Repo::recordings(&nav, [&lists](const QList<app::Recording>&) { ++lists; });
    spinUntil([] { return false; }, 500);
    const double homeMb = heapMb();

    std::printf("%d rounds, offscreen %d×%d, load average %s; ratios are each round's project ÷ QTextEdit, then the "
                "median\n",
                rounds, kWindow.width(), kWindow.height(), bench::loadAverage().constData());
    std::printf("%-56s %14s %14s %8s\n", "measure", "project", "QTextEdit", "ratio");
    struct Growth {
        int hours;
        qsizetype segments;
        double first, complete, peer;
    };
    QList<Growth> growth;
    for (const int hours : {1, 3, 10}) {
        const QString id = QStringLiteral("rec-%1-hours").arg(hours);
        const fakes::LongRecording rows = fakes::longRecording(uid, id, hours);
        const int before = lists;
        server.call([&] { return fakes::seedLongRecording(*server.fake, uid, id, hours); });
        // The new recording is in the list before it is opened, as it is once it shows on the home screen.
        if (!spinUntil([&] { return lists > before; })) fail(QStringLiteral("the recordings list did not follow"));
        spinUntil([] { return false; }, 300);
        const QString text = transcriptText(rows);
        Ours ours(&nav, id);
        Peer peer(text);
        QList<double> oursFrame, oursComplete, oursStall, peerFrame, peerStall;
        for (int i = 0; i < rounds; ++i) {
            const Round a = ours.open();
            oursFrame.append(a.firstFrameMs);
            oursComplete.append(a.completeMs);
            oursStall.append(a.stallMs);
            ours.close();
            const Round b = peer.open();
            peerFrame.append(b.firstFrameMs);
            peerStall.append(b.stallMs);
            peer.close();
        }
        std::printf("  %d h: %lld segments, %lld k characters\n", hours, qlonglong(rows.segments.size()),
                    qlonglong(text.size() / 1000));
        row(QStringLiteral("%1 h: open → first frame, header + summary (median)").arg(hours), median(oursFrame),
            median(peerFrame), "ms", pairwise(oursFrame, peerFrame));
        row(QStringLiteral("%1 h: open → whole transcript painted (median)").arg(hours), median(oursComplete),
            median(peerFrame), "ms", pairwise(oursComplete, peerFrame));
        row(QStringLiteral("%1 h: longest UI-thread pass in the open (median)").arg(hours), median(oursStall),
            median(peerStall), "ms", pairwise(oursStall, peerStall));
        growth.append({hours, rows.segments.size(), median(oursFrame), median(oursComplete), median(peerFrame)});
        if (hours != 3) continue;
        // Scrolling at three hours: runs alternate, each run's median and max, ratios pairwise over the runs.
        QList<double> oursMedian, oursMax, peerMedian, peerMax;
        double oursMb = 0, peerMb = 0;
        for (int run = 0; run < kScrollRuns; ++run) {
            ours.open();
            const QList<double> a = ours.scroll();
            oursMb = heapMb() - homeMb;
            ours.close();
            const double peerBefore = heapMb();
            peer.open();
            const QList<double> b = peer.scroll();
            peerMb = heapMb() - peerBefore;
            peer.close();
            oursMedian.append(median(a));
            oursMax.append(maxOf(a));
            peerMedian.append(median(b));
            peerMax.append(maxOf(b));
        }
        row(QStringLiteral("3 h: scroll one viewport → its frame (median)"), median(oursMedian), median(peerMedian),
            "ms", pairwise(oursMedian, peerMedian));
        row(QStringLiteral("3 h: scroll one viewport → its frame (max of a run)"), median(oursMax), median(peerMax),
            "ms", pairwise(oursMax, peerMax));
        row(QStringLiteral("3 h: heap with the transcript shown, above home"), oursMb, peerMb, "MB",
            peerMb > 0 ? oursMb / peerMb : 0);
    }
    std::printf("growth from 1 h to 10 h (segments ×%.1f): first frame ×%.2f, whole transcript ×%.2f; QTextEdit ×%.2f\n",
                double(growth.last().segments) / double(growth.first().segments),
                growth.last().first / growth.first().first, growth.last().complete / growth.first().complete,
                growth.last().peer / growth.first().peer);
    std::fflush(stdout);
    app::Repo::setClient(nullptr);
    return 0;
}
