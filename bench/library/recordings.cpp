// The recordings page over the fake backend on loopback (served from a thread of its own, so its work is not
// counted as ours). Offscreen, at phone size. Ratios are pairwise: each round's ours ÷ peer, then their median.
//
//   1. A live full-list event of RECORDINGS: from the change of one row in the backend until the page has decoded
//      the list, filtered it, updated its tiles and painted the next frame; beside a QListView over a
//      QStringListModel given the titles (with the same one changed) until its next frame.
//   2. Search as you type at 1,000 and 10,000 recordings: the page's share of each keystroke (its own work and the
//      reply to its text applied, to the frame that shows it), beside a QListView filtered to the same text.
//   3. At 100, 1,000 and 10,000 recordings: opening the page (the list already streamed, as the home screen holds
//      it) until its first frame, and scrolling to the end one viewport at a time, every frame timed; beside a
//      QListView over the titles opened and scrolled the same way.
//   4. A burst of 1,000 row changes in 10 s at 10,000 recordings and 20,000 tasks: how busy the UI thread is, how
//      long a 10-ms timer (as input would) waits at worst, and when the final state shows; beside a list view
//      given each change as it arrives.
//   5. Resident memory of a process of its own signed in with 100, 1,000 and 10,000 recordings, the dev stack
//      serving them from another process, the page scrolled to the end and then idle for 10 s; beside the bare Qt
//      window, and the same process without the page.
//
//   bench_recordings [ROUNDS] [RECORDINGS] [PARTS]   (defaults 9, 5,000 and all of live,search,growth,burst,memory)
#include "app/data/repo/repo.h"
#include "app/library/recordings_page.h"
#include "app/theme/theme.h"
#include "app/ui/recording_tile.h"
#include "backend/client.h"
#include "backend/session.h"
#include "bench/common/backend_thread.h"
#include "bench/common/frame_watch.h"
#include "bench/common/measure.h"
#include "bench/common/dev_stack.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <optional>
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

using bench::FrameWatch;
using Backend = bench::BackendThread;

const char* const kTitles[] = {"Планёрка отдела продаж", "Лекция по органической химии", "Созвон с клиентом",
                               "Семинар по истории", "Интервью с кандидатом", "Урок английского",
                               "Совет директоров", "Консультация по курсовой"};

QString titleOf(int i) { return QStringLiteral("%1 №%2").arg(QString::fromUtf8(kTitles[i % std::size(kTitles)])).arg(i); }

// Finished recordings from..n-1 of the user, each older than the one before; the first `photos` carry two uploaded
// board photos each.
QStringList seedFrom(Backend& server, const QString& uid, int from, int n, int photos = 0) {
    return server.call([&] {
        QStringList ids;
        const QDateTime newest = QDateTime::currentDateTimeUtc();
        for (int i = from; i < n; ++i) {
            QJsonObject row{{"user_id", uid},
                            {"title", titleOf(i)},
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

QStringList seed(Backend& server, const QString& uid, int n, int photos) { return seedFrom(server, uid, 0, n, photos); }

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

// A process signed in over its own fake backend, with preferences of its own and the theme installed.
struct SignedIn {
    QTemporaryDir prefs;
    Backend server;
    Session session;
    SignedIn() {
        core::Preferences::instance().useFolder(prefs.path());
        app::ThemeController::install();
        session = signIn(server);
    }
    ~SignedIn() { app::Repo::setClient(nullptr); }
    SignedIn(const SignedIn&) = delete;
    SignedIn& operator=(const SignedIn&) = delete;
};

// The peer of the lists: a list view over a string model of the titles, shown at phone size.
struct PeerList {
    QStringListModel model;
    QListView view;
    explicit PeerList(int count) {
        QStringList titles;
        for (int i = 0; i < count; ++i) titles << titleOf(i);
        model.setStringList(titles);
        view.setModel(&model);
        view.resize(kWindow);
        view.show();
    }
};

// The user's recordings stream, kept open between pages as the home screen keeps it, and how many rows it holds.
struct Streamed {
    QObject holder;
    int count = 0;
    Streamed() { app::Repo::recordings(&holder, [this](const QList<app::Recording>& list) { count = int(list.size()); }); }
};

// The recordings page opened on a shown navigator of the window's size, once it holds all count rows and has
// settled.
app::RecordingsPage* showPage(kit::Navigator& nav, int count) {
    nav.resize(kWindow);
    auto* page = new app::RecordingsPage;
    nav.open(page);
    nav.show();
    if (!spinUntil([&] { return page->shownCount() == count; })) fail(QStringLiteral("the page shows no list"));
    spinUntil([] { return false; }, 300);
    return page;
}

// Pairwise ratios: each round's ours ÷ its peer.
QList<double> ratios(const QList<double>& ours, const QList<double>& peer) {
    QList<double> out;
    for (qsizetype i = 0; i < std::min(ours.size(), peer.size()); ++i) out << (peer[i] > 0 ? ours[i] / peer[i] : 0.0);
    return out;
}

double maxOf(const QList<double>& v) { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }

void header() {
    std::printf("load average %s\n", bench::loadAverage().constData());
    std::printf("%-62s %14s %14s %8s  %s\n", "measure", "ours", "peer", "ratio", "goal");
}

void row(const QString& measure, double ours, double peer, double ratio, const char* unit, const char* goal) {
    std::printf("%-62s %10.2f %-3s %10.2f %-3s %7.2f×  %s\n", qPrintable(measure), ours, unit, peer, unit, ratio, goal);
    std::fflush(stdout);
}

// Scrolls the area to its end one viewport at a time, timing each step until its frame is painted.
QList<double> scrollToEnd(QAbstractScrollArea* area, FrameWatch& watch) {
    QList<double> frames;
    QScrollBar* bar = area->verticalScrollBar();
    watch.watch(area->viewport());
    while (bar->value() < bar->maximum()) {
        watch.arm();
        const qint64 start = nowNs();
        bar->setValue(std::min(bar->maximum(), bar->value() + area->viewport()->height()));
        if (!spinUntil([&] { return watch.done(); })) fail(QStringLiteral("a scroll step painted nothing"));
        frames << double(watch.doneNs() - start) / 1e6;
    }
    return frames;
}

// Whether the end of the list, once reached, still moves (the list's length learnt a frame late).
bool endMoved(QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    const int end = bar->value();
    spinUntil([] { return false; }, 100);
    return bar->maximum() != end || bar->value() != end;
}

// The child process of the memory figure: signed in (the session the parent stored) to the dev stack the parent
// started, which serves n recordings from a process of its own; the page (when asked) scrolled to the end, then idle.
int memoryChild(int n, bool withPage) {
    const QString prefs = qEnvironmentVariable("KELVORA_PREFS_DIR");
    const QString url = qEnvironmentVariable("KELVORA_BACKEND_URL");
    core::Preferences::instance().useFolder(prefs);
    app::ThemeController::install();
    backend::ClientOptions options;
    options.store = std::make_unique<backend::FileSessionStore>(
        QDir(prefs).filePath(backend::Client::storageKeyFor(url) + QStringLiteral(".json")));
    backend::Client client(url, qEnvironmentVariable("KELVORA_ANON_KEY"), std::move(options));
    client.auth().setAutoRefresh(false);
    QCoro::waitFor(client.auth().initialize());
    if (!client.auth().currentSession()) fail(QStringLiteral("the stored session was not restored"));
    app::Repo::setClient(&client);
    kit::Navigator nav(new kit::Page);
    nav.resize(kWindow);
    nav.show();
    QObject holder;
    if (withPage) {
        auto* page = new app::RecordingsPage;
        nav.open(page);
        if (!spinUntil([&] { return page->shownCount() == n; })) fail(QStringLiteral("the page shows no list"));
        FrameWatch watch;
        scrollToEnd(page->scrollArea(), watch);
    } else {
        // The same rows streamed into the process, without the page.
        int got = 0;
        app::Repo::recordings(&holder, [&got](const QList<app::Recording>& list) { got = int(list.size()); });
        if (!spinUntil([&] { return got == n; })) fail(QStringLiteral("the stream brings no list"));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    spinUntil([] { return false; }, kIdleMs * 3);
    app::Repo::setClient(nullptr);
    return 0;
}

// The dev stack in a process of its own serving n finished recordings, and a session stored where the memory
// children restore it.
struct StackOut {
    QTemporaryDir dir;
    bench::DevStack stack;
    QString url;
    QString prefs;
    explicit StackOut(int n) {
        url = stack.printed(QRegularExpression(QStringLiteral("backend\\s+(\\S+)")));
        prefs = dir.filePath(QStringLiteral("prefs"));
        QDir().mkpath(prefs);
        backend::ClientOptions options;
        options.store = std::make_unique<backend::FileSessionStore>(
            QDir(prefs).filePath(backend::Client::storageKeyFor(url) + QStringLiteral(".json")));
        backend::Client client(url, QString::fromLatin1(bench::DevStack::kKey), std::move(options));
        client.auth().setAutoRefresh(false);
        QCoro::waitFor(client.auth().initialize());
        QCoro::waitFor(client.auth().signInWithOtp(kEmail));
        QCoro::waitFor(client.auth().verifyOtp(
            kEmail, stack.printed(QRegularExpression(QStringLiteral("code for bench@example\\.com: (\\S+)")))));
        const QDateTime newest = QDateTime::currentDateTimeUtc();
        for (int from = 0; from < n; from += 250) {
            QJsonArray part;
            for (int i = from; i < std::min(n, from + 250); ++i)
                part.append(QJsonObject{{"title", titleOf(i)},
                                        {"mode", i % 2 ? "lecture" : "meeting"},
                                        {"status", "ready"},
                                        {"duration_sec", 600 + i % 3000},
                                        {"favorite", i % 7 == 0},
                                        {"recorded_at", newest.addSecs(-qint64(i) * 600).toString(Qt::ISODate)}});
            QCoro::waitFor(client.from(QStringLiteral("recordings")).insert(part));
        }
    }
    [[nodiscard]] QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("KELVORA_PREFS_DIR"), prefs);
        e.insert(QStringLiteral("KELVORA_BACKEND_URL"), url);
        e.insert(QStringLiteral("KELVORA_ANON_KEY"), QString::fromLatin1(bench::DevStack::kKey));
        return e;
    }
};

// A program's resident memory after it has been idle for 10 s (from its "ready", or its start).
double idleResident(const QString& program, const QStringList& args, bool awaitReady,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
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

// CPU time of the calling thread so far, in ms.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Burst {
    double busy = 0;       // share of the UI thread's time spent working, from the first change to the final state
    double lateMs = 0;     // the longest the event loop kept a 10-ms timer waiting
    double settleMs = 0;   // from the last change to the final state shown
};

// 1,000 changes of the top rows' titles in 10 s, sent by the backend's thread; shown() tells when the final
// title is on screen.
template <typename Shown>
Burst burst(Backend& server, const QStringList& ids, const QString& tag, Shown shown) {
    constexpr int kChanges = 1000;
    constexpr int kEveryMs = 10;
    std::atomic<qint64> lastNs{0};
    const QString final = QStringLiteral("%1 %2").arg(tag).arg(kChanges - 1);
    QTimer probe;
    qint64 lastTick = nowNs();
    double late = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = nowNs();
        late = std::max(late, double(now - lastTick) / 1e6 - kEveryMs);
        lastTick = now;
    });
    probe.start(kEveryMs);
    const double cpu0 = threadCpuMs();
    const qint64 start = nowNs();
    server.post([&server, &ids, &lastNs, tag] {
        auto* timer = new QTimer(server.fake);
        auto n = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, server.fake, [&server, &ids, &lastNs, tag, timer, n] {
            const int i = (*n)++;
            server.fake->updateRow(QStringLiteral("recordings"), ids[i % 8], {{"title", QStringLiteral("%1 %2").arg(tag).arg(i)}});
            if (*n == kChanges) {
                timer->stop();
                timer->deleteLater();
                lastNs = nowNs();
            }
        });
        timer->start(kEveryMs);
    });
    if (!spinUntil([&] { return lastNs.load() != 0 && shown(final); }, kTimeoutMs)) fail(QStringLiteral("the burst's end was not shown"));
    const qint64 end = nowNs();
    Burst b;
    b.busy = (threadCpuMs() - cpu0) / (double(end - start) / 1e6);
    b.lateMs = late;
    b.settleMs = double(end - lastNs.load()) / 1e6;
    return b;
}

// A burst of live changes at 10,000 recordings and 20,000 tasks, the page and a task list following them; beside
// a list view over the same titles given each change as it comes.
void bursts(int rounds) {
    SignedIn in;
    Backend& server = in.server;
    const Session& s = in.session;
    const QStringList ids = seed(server, s.uid, 10000, 0);
    server.call([&] {
        for (int i = 0; i < 20000; ++i)
            server.fake->insertRow(QStringLiteral("tasks"), {{"user_id", s.uid}, {"text", QStringLiteral("Задача %1").arg(i)},
                                                             {"done", i % 3 == 0}});
        return 0;
    });
    QObject holder;
    int tasks = 0;
    app::Repo::tasks(&holder, [&tasks](const QList<app::TaskItem>& list) { tasks = int(list.size()); });
    // The recordings stream stays open from the page to its peer, as the home screen keeps it.
    app::Repo::recordings(&holder, [](const QList<app::Recording>&) {});
    kit::Navigator nav(new kit::Page);
    nav.resize(kWindow);
    auto* page = new app::RecordingsPage;
    nav.open(page);
    nav.show();
    if (!spinUntil([&] { return page->shownCount() == 10000 && tasks == 20000; })) fail(QStringLiteral("no lists"));
    spinUntil([] { return false; }, 300);

    PeerList peerList(10000);
    QStringListModel& model = peerList.model;
    QList<double> busyOurs, busyPeer, lateOurs, latePeer, settleOurs, settlePeer;
    for (int r = 0; r < rounds; ++r) {
        const Burst ours = burst(server, ids, QStringLiteral("Правка%1").arg(r), [&](const QString& title) {
            const auto tiles = page->tiles();
            return std::any_of(tiles.begin(), tiles.end(), [&](app::RecordingTile* t) { return t->recording().title == title; });
        });
        busyOurs << ours.busy * 100;
        lateOurs << ours.lateMs;
        settleOurs << ours.settleMs;
    }
    // The peer, once the page is gone: each list the repository's stream hands on goes straight into the model.
    QPointer<app::RecordingsPage> gone(page);
    nav.pop();
    if (!spinUntil([&] { return gone.isNull(); })) fail(QStringLiteral("the page did not close"));
    QObject peerHolder;
    app::Repo::recordings(&peerHolder, [&](const QList<app::Recording>& list) {
        for (int i = 0; i < 8 && i < list.size(); ++i)
            if (model.data(model.index(i)).toString() != list[i].title) model.setData(model.index(i), list[i].title);
    });
    for (int r = 0; r < rounds; ++r) {
        const Burst peer = burst(server, ids, QStringLiteral("Правка%1п").arg(r), [&](const QString& title) {
            for (int i = 0; i < 8; ++i)
                if (model.data(model.index(i)).toString() == title) return true;
            return false;
        });
        busyPeer << peer.busy * 100;
        latePeer << peer.lateMs;
        settlePeer << peer.settleMs;
    }
    std::printf("\na burst of 1,000 changes in 10 s at 10,000 recordings and 20,000 tasks, offscreen; %d rounds\n", rounds);
    header();
    row(QStringLiteral("UI thread busy, first change → final state shown"), median(busyOurs), median(busyPeer),
        median(ratios(busyOurs, busyPeer)), "%", "< 25 %");
    row(QStringLiteral("longest wait of a 10-ms timer (input)"), median(lateOurs), median(latePeer),
        median(ratios(lateOurs, latePeer)), "ms", "≤ 100 ms");
    row(QStringLiteral("last change → final state shown"), median(settleOurs), median(settlePeer),
        median(ratios(settleOurs, settlePeer)), "ms", "≤ 1,000 ms");
}

// Search as you type at 1,000 and 10,000 recordings: a title a letter at a time, then cleared. The page's share of
// a keystroke is its own work, timed directly, without the network: the keystroke's work (the field, and the search
// it starts) plus, from the page as it stood before, the reply to its text applied until the frame that shows it;
// a text under two letters drops the results in the keystroke itself, timed to its frame. The peer is a QListView
// over the titles filtered to the same text by a QSortFilterProxyModel until its frame; the bare repository search
// is printed beside.
void searchAsYouType(int rounds) {
    SignedIn in;
    Backend& server = in.server;
    const Session& s = in.session;
    Streamed streamed;
    const QString word = QStringLiteral("Лекция по органической химии №12");
    std::printf("\nsearch as you type \"%s\", a letter at a time then cleared, offscreen %d×%d; %d rounds\n",
                qPrintable(word), kWindow.width(), kWindow.height(), rounds);
    header();
    int seeded = 0;
    for (const int count : {1000, 10000}) {
        seedFrom(server, s.uid, seeded, count);
        seeded = count;
        if (!spinUntil([&] { return streamed.count == count; })) fail(QStringLiteral("the stream brings no list"));
        kit::Navigator nav(new kit::Page);
        app::RecordingsPage* page = showPage(nav, count);

        QStringList titles;
        for (int i = 0; i < count; ++i) titles << titleOf(i);
        QStringListModel model(titles);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        QListView view;
        view.setModel(&proxy);
        view.resize(kWindow);
        view.show();
        spinUntil([] { return false; }, 200);

        QLineEdit* field = page->searchField()->lineEdit();
        FrameWatch watch;
        watch.watch(page->scrollArea()->viewport());
        FrameWatch peerWatch;
        peerWatch.watch(view.viewport());
        QList<double> ours, peer, bare;
        std::optional<QList<app::Recording>> previous;
        for (int r = 0; r < rounds; ++r) {
            for (int n = 1; n <= word.size() + 1; ++n) {
                const QString text = n <= word.size() ? word.left(n) : QString();
                const bool searches = text.trimmed().size() >= 2;
                QList<app::Recording> found;
                if (searches) {
                    const qint64 bareStart = nowNs();
                    found = QCoro::waitFor(app::Repo::search(text));
                    bare << double(nowNs() - bareStart) / 1e6;
                }
                // The keystroke's own work: the field, the search it starts, or the results it drops.
                const int before = page->searchReplies();
                watch.arm();
                const qint64 start = nowNs();
                field->setText(text);
                const double key = double(nowNs() - start) / 1e6;
                // A letter that changes nothing shown would paint no frame of its own.
                page->scrollArea()->viewport()->update();
                if (!spinUntil([&] { return watch.done(); })) fail(QStringLiteral("no frame after the keystroke"));
                if (!searches) {
                    ours << double(watch.doneNs() - start) / 1e6;
                } else {
                    // Its reply applied to the page as it stood before it (the page's own reply, which may have
                    // come meanwhile, is taken back first), until the frame that shows it.
                    if (!spinUntil([&] { return page->searchReplies() > before; })) fail(QStringLiteral("no search reply"));
                    if (previous) page->showResults(*previous);
                    else page->search(QString());
                    spinUntil([] { return false; }, 5);
                    watch.arm();
                    const qint64 applied = nowNs();
                    page->showResults(found);
                    page->scrollArea()->viewport()->update();
                    if (!spinUntil([&] { return watch.done(); })) fail(QStringLiteral("no frame after the reply"));
                    ours << key + double(watch.doneNs() - applied) / 1e6;
                }
                previous = searches ? std::optional<QList<app::Recording>>(found) : std::nullopt;
                spinUntil([] { return false; }, 5);

                peerWatch.arm();
                const qint64 peerStart = nowNs();
                proxy.setFilterFixedString(searches ? text.trimmed() : QString());
                view.viewport()->update();
                if (!spinUntil([&] { return peerWatch.done(); })) fail(QStringLiteral("the list view painted nothing"));
                peer << double(peerWatch.doneNs() - peerStart) / 1e6;
            }
        }
        const QString c = QLocale(QLocale::English).toString(count);
        row(QStringLiteral("%1: the page's share of a keystroke (median)").arg(c), median(ours), median(peer),
            median(ratios(ours, peer)), "ms", "peer: QListView + filter proxy");
        row(QStringLiteral("%1: the page's share of a keystroke (worst)").arg(c), maxOf(ours), maxOf(peer), 0, "ms",
            "≤ 16 ms");
        row(QStringLiteral("%1: the bare repository search (median, beside)").arg(c), median(bare), 0, 0, "ms", "");
    }
}

// Opening and scrolling at 100, 1,000 and 10,000 recordings, each beside a list view of the same titles.
void growth(int rounds) {
    SignedIn in;
    Backend& server = in.server;
    const Session& s = in.session;
    Streamed streamed;
    int seeded = 0;
    std::printf("\nopening and scrolling to the end one viewport at a time, offscreen %d×%d; %d rounds\n", kWindow.width(),
                kWindow.height(), rounds);
    header();
    for (const int count : {100, 1000, 10000}) {
        seedFrom(server, s.uid, seeded, count);
        seeded = count;
        if (!spinUntil([&] { return streamed.count == count; })) fail(QStringLiteral("the stream brings no list"));
        QStringList titles;
        for (int i = 0; i < count; ++i) titles << titleOf(i);
        QList<double> openOurs, openPeer, endOurs, endPeer, worstOurs, worstPeer, frameOurs, framePeer, overOurs, overPeer,
            lateOurs, latePeer;
        // The share of frames over 16 ms, in per cent.
        const auto over = [](const QList<double>& frames) {
            return frames.isEmpty() ? 0.0 : 100.0 * double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; })) / double(frames.size());
        };
        for (int r = 0; r < rounds; ++r) {
            {
                kit::Navigator nav(new kit::Page);
                nav.resize(kWindow);
                nav.show();
                spinUntil([] { return false; }, 50);
                FrameWatch watch;
                watch.arm();
                const qint64 start = nowNs();
                auto* page = new app::RecordingsPage;
                watch.watch(page->scrollArea()->viewport());
                nav.open(page);
                if (!spinUntil([&] { return watch.done() && page->shownCount() == count; }))
                    fail(QStringLiteral("the page did not open"));
                openOurs << double(watch.doneNs() - start) / 1e6;
                const qint64 scrollStart = nowNs();
                const QList<double> frames = scrollToEnd(page->scrollArea(), watch);
                endOurs << double(nowNs() - scrollStart) / 1e6;
                lateOurs << (endMoved(page->scrollArea()) ? 1 : 0);
                worstOurs << maxOf(frames);
                frameOurs << bench::median(frames);
                overOurs << over(frames);
            }
            {
                FrameWatch watch;
                watch.arm();
                const qint64 start = nowNs();
                QStringListModel model;
                model.setStringList(titles);
                QListView view;
                watch.watch(view.viewport());
                view.setModel(&model);
                view.resize(kWindow);
                view.show();
                if (!spinUntil([&] { return watch.done(); })) fail(QStringLiteral("the list view painted nothing"));
                openPeer << double(watch.doneNs() - start) / 1e6;
                const qint64 scrollStart = nowNs();
                const QList<double> frames = scrollToEnd(&view, watch);
                endPeer << double(nowNs() - scrollStart) / 1e6;
                latePeer << (endMoved(&view) ? 1 : 0);
                worstPeer << maxOf(frames);
                framePeer << bench::median(frames);
                overPeer << over(frames);
            }
        }
        const QString n = QLocale(QLocale::English).toString(count);
        row(QStringLiteral("%1: open → first frame (median)").arg(n), bench::median(openOurs), bench::median(openPeer),
            bench::median(ratios(openOurs, openPeer)), "ms", count == 10000 ? "≤ 300 ms" : "");
        row(QStringLiteral("%1: scroll to the end (median)").arg(n), bench::median(endOurs), bench::median(endPeer),
            bench::median(ratios(endOurs, endPeer)), "ms", "linear in the recordings");
        row(QStringLiteral("%1: scroll frame (median of medians)").arg(n), bench::median(frameOurs),
            bench::median(framePeer), bench::median(ratios(frameOurs, framePeer)), "ms", "");
        row(QStringLiteral("%1: worst scroll frame (median of rounds)").arg(n), bench::median(worstOurs),
            bench::median(worstPeer), bench::median(ratios(worstOurs, worstPeer)), "ms", "≤ 16 ms");
        row(QStringLiteral("%1: worst scroll frame (all rounds)").arg(n), maxOf(worstOurs), maxOf(worstPeer), 0, "ms",
            "≤ 16 ms");
        row(QStringLiteral("%1: scroll frames over 16 ms (median of rounds)").arg(n), bench::median(overOurs),
            bench::median(overPeer), 0, "%", "none");
        row(QStringLiteral("%1: rounds whose end moved after it was reached").arg(n),
            double(std::count(lateOurs.begin(), lateOurs.end(), 1.0)), double(std::count(latePeer.begin(), latePeer.end(), 1.0)),
            0, "", "none");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    kit::motion().scale = 0;
    if (argc > 3 && QByteArray(argv[1]) == "--memory-child") return memoryChild(std::atoi(argv[2]), QByteArray(argv[3]) == "page");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int count = argc > 2 ? std::max(10, std::atoi(argv[2])) : 5000;
    // Which parts to run: all, or those named (live, growth, burst, memory).
    const QStringList parts = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(QLatin1Char(',')) : QStringList();
    const auto runs = [&parts](const char* part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };

    QList<double> oursLive, peerLive;
    if (runs("live")) {
        SignedIn in;
        Backend& server = in.server;
        const Session& s = in.session;
        const QStringList ids = seed(server, s.uid, count, 0);

        kit::Navigator nav(new kit::Page);
        app::RecordingsPage* page = showPage(nav, count);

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

        // The peer: a list view over the titles, one of them changed each round.
        PeerList peerList(count);
        QStringListModel& model = peerList.model;
        QListView& view = peerList.view;
        QStringList titles = model.stringList();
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
    }

    if (runs("live")) {
    std::printf("recordings page with %d recordings, offscreen %d×%d; %d rounds\n", count, kWindow.width(), kWindow.height(),
                rounds);
    header();
    row(QStringLiteral("live full-list event → next frame (median)"), median(oursLive), median(peerLive),
        median(ratios(oursLive, peerLive)), "ms", "≤ 30 ms");
    row(QStringLiteral("live full-list event → next frame (max)"), maxOf(oursLive), maxOf(peerLive), 0, "ms",
        "peer: QListView + QStringListModel");
    }
    if (runs("search")) searchAsYouType(std::max(1, rounds / 3));
    if (runs("growth")) growth(std::max(1, rounds / 3));
    if (runs("burst")) bursts(std::max(1, rounds / 3));
    if (!runs("memory")) return 0;

    // Memory: each program in a process of its own, in turns; the dev stack serves them from another.
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window");
    const int memoryRounds = std::max(1, rounds / 3);
    std::printf("\nresident memory 10 s after the page was scrolled to the end, the dev stack in a process of its own; "
                "%d rounds\n", memoryRounds);
    header();
    for (const int n : {100, 1000, 10000}) {
        const StackOut stack(n);
        const QProcessEnvironment env = stack.env();
        QList<double> page, without, bareMb;
        for (int i = 0; i < memoryRounds; ++i) {
            page << idleResident(self, {QStringLiteral("--memory-child"), QString::number(n), QStringLiteral("page")}, true, env);
            without << idleResident(self, {QStringLiteral("--memory-child"), QString::number(n), QStringLiteral("none")}, true, env);
            bareMb << idleResident(bare, {}, false);
        }
        const QString count = QLocale(QLocale::English).toString(n);
        row(QStringLiteral("%1: RSS, page scrolled to the end vs bare Qt window").arg(count), median(page),
            median(bareMb), median(ratios(page, bareMb)), "MB", n == 10000 ? "≤ 100 MB" : "");
        row(QStringLiteral("%1: RSS, page scrolled to the end vs without the page").arg(count), median(page),
            median(without), median(ratios(page, without)), "MB", "the page's own share flat in n");
    }
    std::fflush(stdout);
    return 0;
}
