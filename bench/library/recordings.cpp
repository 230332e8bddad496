// The recordings page over the fake backend on loopback (served from a thread of its own, so its work is not
// counted as ours). Offscreen, at phone size.
//
//   1. A live full-list event of 5,000 recordings: from the change of one row in the backend until the page has
//      decoded the list, filtered it, updated its tiles and painted the next frame; beside a QListView over a
//      QStringListModel given the 5,000 titles (with the same one changed) until its next frame. Medians.
//   2. Search as you type over the 5,000 recordings: each keystroke until its results are painted, beside the bare
//      repository search of the same text; the difference is the page's part (reply applied, tiles, frame).
//   3. Idle resident memory of a process of its own signed in with 1,000 recordings (50 of them with photos),
//      showing the recordings page for 10 s, beside the bare Qt window after the same time.
//
//   bench_recordings [ROUNDS] [RECORDINGS]   (defaults 9 and 5,000)
#include "app/data/repo/repo.h"
#include "app/library/recordings_page.h"
#include "app/theme/theme.h"
#include "app/ui/recording_tile.h"
#include "backend/client.h"
#include "backend/session.h"
#include "bench/common/backend_thread.h"
#include "bench/common/measure.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr QSize kWindow{390, 844};
constexpr int kTimeoutMs = 120000;
constexpr int kIdleMs = 10000;
const QString kEmail = QStringLiteral("bench@example.com");

using bench::median;
using bench::nowNs;
using bench::residentMb;

template <typename Pred>
bool spinUntil(Pred done, int timeoutMs = kTimeoutMs) {
    return bench::spinUntil(done, timeoutMs);
}

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_recordings: %s\n", qPrintable(what));
    std::exit(1);
}

// Notes the end of the first frame in which a watched widget paints after arm(): its paint event, then the rest of
// that frame, which is over when the event loop next turns.
class FrameWatch : public QObject {
public:
    void watch(QWidget* w) {
        if (w) w->installEventFilter(this);
    }
    void arm() { done_ = false; }
    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] qint64 doneNs() const { return doneNs_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !pending_ && !done_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                doneNs_ = nowNs();
                done_ = true;
            });
        }
        return false;
    }

private:
    bool pending_ = false;
    bool done_ = true;
    qint64 doneNs_ = 0;
};

using Backend = bench::BackendThread;

const char* const kTitles[] = {"Планёрка отдела продаж", "Лекция по органической химии", "Созвон с клиентом",
                               "Семинар по истории", "Интервью с кандидатом", "Урок английского",
                               "Совет директоров", "Консультация по курсовой"};

// n finished recordings of the user, newest first; the first `photos` carry two uploaded board photos each.
QStringList seed(Backend& server, const QString& uid, int n, int photos) {
    return server.call([&] {
        QStringList ids;
        const QDateTime newest = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < n; ++i) {
            QJsonObject row{{"user_id", uid},
                            {"title", QStringLiteral("%1 №%2").arg(QString::fromUtf8(kTitles[i % std::size(kTitles)])).arg(i)},
                            {"mode", i % 2 ? "lecture" : "meeting"},
                            {"status", "ready"},
                            {"duration_sec", 600 + i % 3000},
                            {"favorite", i % 7 == 0},
                            {"recorded_at", newest.addSecs(-i * 600).toString(Qt::ISODate)}};
            if (i < photos)
                row.insert("marks", QJsonArray{QJsonObject{{"type", "photo"}, {"t", 60}, {"key", QStringLiteral("%1/p/1.jpg").arg(uid)}},
                                               QJsonObject{{"type", "photo"}, {"t", 120}, {"key", QStringLiteral("%1/p/2.jpg").arg(uid)}}});
            ids << server.fake->insertRow(QStringLiteral("recordings"), row).value(QStringLiteral("id")).toString();
        }
        return ids;
    });
}

struct Session {
    std::unique_ptr<backend::Client> client;
    QString uid;
};

Session signIn(Backend& server) {
    backend::ClientOptions options;
    options.store = std::make_unique<backend::MemorySessionStore>();
    Session s;
    s.client = std::make_unique<backend::Client>(server.url, QStringLiteral("bench-anon-key"), std::move(options));
    s.client->auth().setAutoRefresh(false);
    QCoro::waitFor(s.client->auth().initialize());
    app::Repo::setClient(s.client.get());
    QCoro::waitFor(s.client->auth().signInWithOtp(kEmail));
    const QString code = server.call([&] { return server.fake->lastCode(kEmail); });
    QCoro::waitFor(s.client->auth().verifyOtp(kEmail, code));
    s.uid = s.client->auth().currentSession()->userId();
    return s;
}

void row(const char* measure, double ours, double peer, const char* unit, const char* goal) {
    std::printf("%-58s %10.2f %-3s %10.2f %-3s %7.2f×  %s\n", measure, ours, unit, peer, unit, peer > 0 ? ours / peer : 0.0,
                goal);
}

// The child process of the memory figure: signed in, the page with 1,000 recordings shown, idle.
int memoryChild() {
    QTemporaryDir prefs;
    core::Preferences::instance().useFolder(prefs.path());
    app::ThemeController::install();
    Backend server;
    Session s = signIn(server);
    seed(server, s.uid, 1000, 50);
    kit::Navigator nav(new kit::Page);
    nav.resize(kWindow);
    auto* page = new app::RecordingsPage;
    nav.open(page);
    nav.show();
    if (!spinUntil([&] { return page->shownCount() == 1000; })) fail(QStringLiteral("the page shows no list"));
    std::printf("ready\n");
    std::fflush(stdout);
    spinUntil([] { return false; }, kIdleMs * 3);
    app::Repo::setClient(nullptr);
    return 0;
}

// A program's resident memory after it has been idle for 10 s (from its "ready", or its start).
double idleResident(const QString& program, const QStringList& args, bool awaitReady) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start();
    if (!p.waitForStarted(10000)) fail(QStringLiteral("%1 did not start").arg(program));
    QByteArray printed;
    while (awaitReady && !printed.contains("ready")) {
        if (p.state() == QProcess::NotRunning || !p.waitForReadyRead(kTimeoutMs)) fail(QStringLiteral("%1 did not get ready").arg(program));
        printed += p.readAllStandardOutput();
    }
    spinUntil([] { return false; }, kIdleMs);
    const double mb = residentMb(QString::number(p.processId()));
    p.kill();
    p.waitForFinished(5000);
    return mb;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    kit::motion().scale = 0;
    if (argc > 1 && QByteArray(argv[1]) == "--memory-child") return memoryChild();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int count = argc > 2 ? std::max(10, std::atoi(argv[2])) : 5000;

    QList<double> oursLive, peerLive, oursKey, peerKey, oursApplied;
    {
        QTemporaryDir prefs;
        core::Preferences::instance().useFolder(prefs.path());
        app::ThemeController::install();
        Backend server;
        Session s = signIn(server);
        const QStringList ids = seed(server, s.uid, count, 0);

        kit::Navigator nav(new kit::Page);
        nav.resize(kWindow);
        auto* page = new app::RecordingsPage;
        nav.open(page);
        nav.show();
        if (!spinUntil([&] { return page->shownCount() == count; })) fail(QStringLiteral("the page shows no list"));
        spinUntil([] { return false; }, 300);

        // 1. One row changes: the feed brings the whole list, the page shows the change.
        FrameWatch watch;
        for (int i = 0; i < rounds; ++i) {
            const QString title = QStringLiteral("Переименовано %1").arg(i);
            app::RecordingTile* top = page->tiles().first();
            watch.watch(top);
            watch.arm();
            const qint64 start = nowNs();
            const QString id = ids.first();
            server.post([&server, id, title] { server.fake->updateRow(QStringLiteral("recordings"), id, {{"title", title}}); });
            if (!spinUntil([&] { return watch.done() && top->recording().title == title; }))
                fail(QStringLiteral("the live change was not shown"));
            oursLive.append(double(watch.doneNs() - start) / 1e6);
            spinUntil([] { return false; }, 50);
        }

        // 2. Search as you type: a title a letter at a time, then back to nothing. The peer is the bare
        //    repository search of the same text, so the difference is what the page adds to a keystroke.
        const QString word = QStringLiteral("Лекция по органической химии №12");
        QLineEdit* field = page->searchField()->lineEdit();
        try {
            QCoro::waitFor(app::Repo::search(word.left(2)));
        } catch (const std::exception& e) {
            fail(QStringLiteral("the backend's search fails: %1").arg(QString::fromUtf8(e.what())));
        }
        watch.watch(page->scrollArea()->viewport());
        for (int r = 0; r < std::max(1, rounds / 3); ++r) {
            for (int n = 2; n <= word.size(); ++n) {
                const int before = page->searchReplies();
                const qint64 start = nowNs();
                field->setText(word.left(n));
                if (!spinUntil([&] { return page->searchReplies() > before; })) fail(QStringLiteral("no search reply"));
                // The frame that shows the reply (a letter that changes no result would paint none of its own).
                watch.arm();
                page->scrollArea()->viewport()->update();
                if (!spinUntil([&] { return watch.done(); })) fail(QStringLiteral("no frame after the reply"));
                oursKey.append(double(watch.doneNs() - start) / 1e6);
                const qint64 bare = nowNs();
                QCoro::waitFor(app::Repo::search(word.left(n)));
                peerKey.append(double(nowNs() - bare) / 1e6);
                oursApplied.append(std::max(0.0, oursKey.last() - peerKey.last()));
            }
            field->clear();
            spinUntil([] { return false; }, 100);
        }

        // The peer: a list view over the titles, one of them changed each round.
        QStringList titles;
        for (int i = 0; i < count; ++i)
            titles << QStringLiteral("%1 №%2").arg(QString::fromUtf8(kTitles[i % std::size(kTitles)])).arg(i);
        QStringListModel model;
        model.setStringList(titles);
        QListView view;
        view.setModel(&model);
        view.resize(kWindow);
        view.show();
        spinUntil([] { return false; }, 200);
        FrameWatch peerWatch;
        peerWatch.watch(view.viewport());
        for (int i = 0; i < rounds; ++i) {
            titles[0] = QStringLiteral("Переименовано %1").arg(i + 1000);
            peerWatch.arm();
            const qint64 start = nowNs();
            model.setStringList(titles);
            if (!spinUntil([&] { return peerWatch.done(); })) fail(QStringLiteral("the list view painted nothing"));
            peerLive.append(double(peerWatch.doneNs() - start) / 1e6);
        }
        page->deleteLater();
        app::Repo::setClient(nullptr);
    }

    // 3. Memory: each program in a process of its own.
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window");
    QList<double> oursMb, bareMb;
    for (int i = 0; i < 3; ++i) {
        oursMb.append(idleResident(self, {QStringLiteral("--memory-child")}, true));
        bareMb.append(idleResident(bare, {}, false));
    }

    std::printf("recordings page with %d recordings, offscreen %d×%d; %d rounds\n", count, kWindow.width(), kWindow.height(),
                rounds);
    std::printf("%-58s %14s %14s %8s  %s\n", "measure", "project", "peer", "ratio", "goal");
    row("live full-list event → next frame (median)", median(oursLive), median(peerLive), "ms", "≤ 30 ms");
    row("live full-list event → next frame (max)", *std::max_element(oursLive.begin(), oursLive.end()),
        *std::max_element(peerLive.begin(), peerLive.end()), "ms", "peer: QListView + QStringListModel");
    row("search keystroke → results painted (median)", median(oursKey), median(peerKey), "ms",
        "peer: the bare repository search");
    row("  of it, the page's part: applied and painted (median)", median(oursApplied), 0, "ms", "≤ 16 ms");
    row("  of it, the page's part: applied and painted (max)", *std::max_element(oursApplied.begin(), oursApplied.end()), 0,
        "ms", "≤ 16 ms");
    row("idle RSS, recordings page with 1,000 (50 with photos)", median(oursMb), median(bareMb), "MB",
        "≤ 150 MB; peer: bare Qt window");
    std::fflush(stdout);
    return 0;
}
