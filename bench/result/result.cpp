// Opening recordings of one, three and ten hours and reading the three-hour transcript, against the fake backend on
// loopback (served from a thread of its own, so its work is not counted as ours). Offscreen, at phone size.
//
//   1. From routes::openRecording on a navigator that stands for the home screen to the first painted frame of the
//      transcript tab (the view is switched to "Текст" as soon as it has loaded), beside a bare QTextEdit given the
//      same transcript text from memory until its first painted frame. Rounds alternate the two; medians, and the
//      ratio as the median of each round's ours ÷ peer.
//   2. Each frame while the transcript is scrolled from top to bottom one viewport at a time: median and max, beside
//      the QTextEdit scrolled the same way.
//   3. Resident memory with the transcript shown, above the home screen's, beside the QTextEdit's above its start.
//
//   bench_result [ROUNDS]   (default 7)
#include "app/data/repo/repo.h"
#include "app/result/ready_view.h"
#include "app/result/result_tabs.h"
#include "app/shell/routes.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr QSize kWindow{390, 844};
constexpr int kTimeoutMs = 30000;
const QString kEmail = QStringLiteral("bench@example.com");

using bench::median;
using bench::nowNs;
using bench::residentMb;

template <typename Pred>
bool spinUntil(Pred done, int timeoutMs = kTimeoutMs) {
    return bench::spinUntil(done, timeoutMs, 2);
}

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_result: %s\n", qPrintable(what));
    std::exit(1);
}

// Notes the end of the first frame in which the watched widget paints after arm(): its paint event, then the
// rest of that frame (the flush to the window), which is over when the event loop next turns.
class FrameWatch : public QObject {
public:
    void watch(QWidget* w) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = w;
        if (w) w->installEventFilter(this);
    }
    void arm() { done_ = false; }
    [[nodiscard]] bool done() const { return done_; }
    // When that frame was over.
    [[nodiscard]] qint64 doneNs() const { return doneNs_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == watched_ && e->type() == QEvent::Paint && !armedPaint_ && !done_) {
            armedPaint_ = true;
            QTimer::singleShot(0, this, [this] {
                armedPaint_ = false;
                doneNs_ = nowNs();
                done_ = true;
            });
        }
        return false;
    }

private:
    QPointer<QWidget> watched_;
    bool armedPaint_ = false;
    bool done_ = true;
    qint64 doneNs_ = 0;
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
    // Of that, until the view had its rows (ours only).
    double loadedMs = -1;
    double residentMb = -1;
};

// Ours: the route, the recording screen, the result view loading, then "Текст" until its first frame.
class Ours {
public:
    Ours(kit::Navigator* nav, QString id) : nav_(nav), id_(std::move(id)) {}

    Round open() {
        watch_.arm();
        const qint64 start = nowNs();
        app::routes::openRecording(nav_->top(), id_);
        if (!spinUntil([&] { return view() != nullptr; }))
            fail(QStringLiteral("the recording screen shows no result view within %1 s").arg(kTimeoutMs / 1000));
        app::ReadyView* ready = view();
        // "Текст" as soon as the rows are in, from the view's own signal rather than the next look.
        double loadedMs = -1;
        const auto toText = [&] {
            loadedMs = double(nowNs() - start) / 1e6;
            kit::StickyTabsScroll* tabs = ready->tabs();
            watch_.watch(tabs->page(1));
            tabs->setCurrent(1);
        };
        if (ready->tabs())
            toText();
        else
            QObject::connect(ready, &app::ReadyView::loaded, &watch_, toText, Qt::SingleShotConnection);
        if (!spinUntil([&] { return loadedMs >= 0; })) fail(QStringLiteral("the result view did not load"));
        if (!spinUntil([&] { return watch_.done(); }))
            fail(QStringLiteral("the transcript tab painted nothing within %1 s (a tab of no height paints nothing)")
                     .arg(kTimeoutMs / 1000));
        return {msSince(start, watch_), loadedMs, residentMb()};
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
        const double before = residentMb();
        watch_.arm();
        const qint64 start = nowNs();
        edit_ = new QTextEdit;
        edit_->setReadOnly(true);
        edit_->resize(kWindow);
        watch_.watch(edit_->viewport());
        edit_->setPlainText(text_);
        edit_->show();
        if (!spinUntil([&] { return watch_.done(); })) fail(QStringLiteral("the text edit painted nothing"));
        return {msSince(start, watch_), -1, residentMb() - before};
    }

    QList<double> scroll() { return scrollFrames(watch_, edit_->verticalScrollBar(), 0, edit_->viewport()->height()); }

    void close() {
        delete edit_;
        edit_ = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinUntil([] { return false; }, 50);
    }

private:
    QString text_;
    QTextEdit* edit_ = nullptr;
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
    // The home screen's stand-in: a navigator with a first page, shown and painted.
    kit::Navigator nav(new kit::Page);
    nav.resize(kWindow);
    nav.show();
    spinUntil([] { return false; }, 500);
    const double homeMb = residentMb();

    std::printf("%d rounds, offscreen %d×%d; ratios are each round's project ÷ QTextEdit, then the median\n", rounds,
                kWindow.width(), kWindow.height());
    std::printf("%-56s %14s %14s %8s\n", "measure", "project", "QTextEdit", "ratio");
    for (const int hours : {1, 3, 10}) {
        const QString id = QStringLiteral("rec-%1-hours").arg(hours);
        const fakes::LongRecording rows = fakes::longRecording(uid, id, hours);
        server.call([&] { return fakes::seedLongRecording(*server.fake, uid, id, hours); });
        const QString text = transcriptText(rows);
        Ours ours(&nav, id);
        Peer peer(text);
        QList<double> oursFrame, oursLoaded, peerFrame;
        for (int i = 0; i < rounds; ++i) {
            const Round a = ours.open();
            oursFrame.append(a.firstFrameMs);
            oursLoaded.append(a.loadedMs);
            ours.close();
            const Round b = peer.open();
            peerFrame.append(b.firstFrameMs);
            peer.close();
        }
        const QString length = QStringLiteral("%1 h (%2 segments, %3 k characters)")
                                   .arg(hours)
                                   .arg(rows.segments.size())
                                   .arg(text.size() / 1000);
        row(QStringLiteral("%1: open → first frame (median)").arg(hours), median(oursFrame), median(peerFrame), "ms",
            pairwise(oursFrame, peerFrame));
        std::printf("  %s; of the open, until the view had its rows: %.2f ms (median)\n", qPrintable(length),
                    median(oursLoaded));
        if (hours != 3) continue;
        // Scrolling and memory at three hours: one run each, so the ratio is that run's.
        ours.open();
        const QList<double> oursScroll = ours.scroll();
        const double oursMb = residentMb() - homeMb;
        const Round shown = peer.open();
        const QList<double> peerScroll = peer.scroll();
        row(QStringLiteral("3: scroll one viewport → its frame (median)"), median(oursScroll), median(peerScroll), "ms",
            median(peerScroll) > 0 ? median(oursScroll) / median(peerScroll) : 0);
        row(QStringLiteral("3: scroll one viewport → its frame (max)"), maxOf(oursScroll), maxOf(peerScroll), "ms",
            maxOf(peerScroll) > 0 ? maxOf(oursScroll) / maxOf(peerScroll) : 0);
        row(QStringLiteral("3: memory with the transcript shown, above home (RSS)"), oursMb, shown.residentMb, "MB",
            shown.residentMb > 0 ? oursMb / shown.residentMb : 0);
        peer.close();
        ours.close();
    }
    std::fflush(stdout);
    app::Repo::setClient(nullptr);
    return 0;
}
