// The meeting browser and its speaker watcher. Against real headless Chromium, started through the watcher's own
// launch path with a profile and a port of the test, on two local pages (Telemost-like and Jitsi-like) served on
// loopback, whose speaking marks the test switches over the same debugging protocol. Against a fake debugging
// endpoint for what a browser will not do on demand: a debugger address elsewhere, a reply held back, a socket
// that closes. And the recording session carrying the timeline to the backend.
#include "app/data/delivery/rec_session.h"
#include "app/data/meeting/meeting_link.h"
#include "data/delivery/delivery_rig.h"
#include "data/meeting/fake_devtools.h"
#include "recorder/channel_rig.h"
#include "recorder/fake_capture.h"
#include "support/coro_test.h"
#include "support/private_home.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using app::MeetingLink;
using testing::FakeDevtools;

namespace {

using namespace std::chrono_literals;

// The recorded time of a recording that the test pauses and resumes.
class FakeRecording {
public:
    FakeRecording() { clock_.start(); }
    void pause() {
        done_ += clock_.elapsed() - since_;
        paused_ = true;
    }
    void resume() {
        since_ = clock_.elapsed();
        paused_ = false;
    }
    [[nodiscard]] std::chrono::microseconds elapsed() const {
        return std::chrono::milliseconds(done_ + (paused_ ? 0 : clock_.elapsed() - since_));
    }
    void watch() {
        MeetingLink::i().startWatching([this] { return elapsed(); }, [this] { return paused_; });
    }

private:
    QElapsedTimer clock_;
    qint64 done_ = 0;
    qint64 since_ = 0;
    bool paused_ = false;
};

// Runs the eval to completion with a 15000 ms limit and turns the result into text. Any throw
// becomes an empty string, so a polling caller treats a failed or unready page as "not yet"
// instead of ending the test on an exception.
QString evalText(const QString& expression) {
    try {
        return testing::run(MeetingLink::i().eval(expression), 15000).toString();
    } catch (...) {
        return {};
    }
}

// Compact JSON of a string list is also a valid JavaScript array literal with the names quoted and
// escaped, so it can be pasted into an evaluated expression: {"Anna","Boris"} gives
// ["Anna","Boris"].
QString jsList(const QStringList& names) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

// The speaker sets of a timeline's entries, in order.
QList<QStringList> speakersOf(const QJsonObject& timeline) {
    // Each entry of "tl" is a pair of a time and a list of names; index 1 is the names. A missing
    // or malformed "tl" gives an empty list.
    QList<QStringList> out;
    for (const QJsonValue& e : timeline.value(QStringLiteral("tl")).toArray()) {
        QStringList names;
        for (const QJsonValue& n : e.toArray().at(1).toArray()) names << n.toString();
        out << names;
    }
    return out;
}

QList<qint64> timesOf(const QJsonObject& timeline) {
    QList<qint64> out;
    // toInteger(-1) turns a missing or non-integer time into -1, which the rising-times checks
    // then reject through their ">= 0" condition.
    for (const QJsonValue& e : timeline.value(QStringLiteral("tl")).toArray()) out << e.toArray().at(0).toInteger(-1);
    return out;
}

QStringList peopleOf(const QJsonObject& timeline) {
    QStringList out;
    for (const QJsonValue& n : timeline.value(QStringLiteral("people")).toArray()) out << n.toString();
    return out;
}

// Tells whether anything still accepts TCP connections on the loopback port. NoProxy keeps a proxy
// from the environment from answering in its place. Only 300 ms is allowed per attempt because
// callers poll.
bool answers(quint16 port) {
    QTcpSocket s;
    s.setProxy(QNetworkProxy::NoProxy);
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(300);
}

// Gone, or a zombie waiting for its parent.
bool ended(qint64 pid) {
    // Linux-only: reads the process's stat line. No such entry means the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    // The command name sits in parentheses and may itself contain ')' or spaces, so the last ')'
    // marks its end. The state letter follows one space later: in "1234 (chrome) Z 1 ...", close
    // is 12 and mid(14, 1) is "Z".
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

// The local meeting pages and a headless Chromium started by the watcher on one of them, ended at the end.
class BrowserRig {
public:
    // The pages server takes a free port. The handler maps the request path onto the ":/pages"
    // resource tree and answers 404 for anything that is not there.
    BrowserRig() {
        pages.listen();
        pages.addHandler(QStringLiteral("/"), [](fakes::Exchange& x) {
            QFile f(QStringLiteral(":/pages") + x.path);
            if (!f.open(QIODevice::ReadOnly)) return x.reply(404);
            x.reply(200, f.readAll(), {{"Content-Type", "text/html; charset=utf-8"}});
        });
        QStringList extra{QStringLiteral("--headless=new"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update")};
        // Chromium refuses to run as root with its sandbox.
        if (::geteuid() == 0) extra << QStringLiteral("--no-sandbox");
        // The profile lives inside the rig's temporary home, so each rig starts from an empty
        // profile. setTestLaunch must come before open(), because openWindow() starts the browser
        // with it.
        profile = QDir(home.path()).filePath(QStringLiteral("meeting-browser"));
        MeetingLink::setTestLaunch(MeetingLink::TestLaunch{profile, extra});
    }
    ~BrowserRig() {
        // The watch stops first, so no probe is still talking to the browser while it is being
        // terminated.
        MeetingLink::i().stopWatching();
        if (pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            // The port check is skipped when open() never learned a port. Both conditions must
            // hold so that the next test does not find this browser still answering on loopback.
            if (!testing::waitUntil([this] { return ended(pid) && (port == 0 || !answers(port)); }, 10000))
                qWarning("the browser did not end");
            // Its helpers may still be finishing their last writes into the profile.
            if (!testing::waitUntil([this] { return QDir(profile).removeRecursively(); }, 5000))
                qWarning("the browser's profile could not be removed");
        }
        // Clears the launch override, so a later test does not start a browser on this rig's
        // deleted profile.
        MeetingLink::setTestLaunch(std::nullopt);
    }

    [[nodiscard]] QString url(const QString& host, const QString& page) const {
        return QStringLiteral("http://%1:%2/%3").arg(host).arg(pages.port()).arg(page);
    }

    // Opens the page as the meeting screen does and waits until its hooks answer.
    bool open(const QString& link) {
        // The link is set before the window opens, in the same order as the meeting screen.
        MeetingLink::i().setLink(link);
        if (!MeetingLink::i().openWindow(link)) return false;
        // The pid is kept at once, so the destructor can end the browser even if one of the waits
        // below fails.
        pid = MeetingLink::i().browserPid();
        // The browser chose its port and wrote it into its profile.
        if (!testing::waitUntil([this] { return MeetingLink::announcedEndpoint().has_value(); }, 20000)) {
            qWarning("the browser wrote no debugging port into its profile");
            return false;
        }
        port = MeetingLink::announcedEndpoint()->port;
        // The page counts as ready when meetSetSpeaking is a function and meetReady, if the page
        // defines it, returns true. String() makes the answer compare as text, and an empty
        // evalText answer keeps the wait going.
        const bool ready = testing::waitUntil(
            [] {
                return evalText(QStringLiteral("String(typeof meetSetSpeaking === 'function' && "
                                               "(typeof meetReady !== 'function' || meetReady()))")) ==
                       QLatin1String("true");
            },
            20000);
        if (!ready) qWarning("the meeting page's hooks did not answer");
        return ready;
    }

    void say(const QStringList& names) {
        // The page's meetSetSpeaking must report true, or the speaking marks were not switched.
        QCOMPARE(evalText(QStringLiteral("String(meetSetSpeaking(%1))").arg(jsList(names))), QStringLiteral("true"));
    }

    // The debugging endpoint's own HTTP calls.
    QByteArray http(const QByteArray& verb, const QString& path) {
        // A fresh manager for each call, without a proxy, reaches the debugging endpoint on
        // loopback. sendCustomRequest allows verbs such as PUT, which /json/new uses.
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        // The reply is declared after the manager, so it is destroyed before the manager that owns
        // its connection.
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb));
        if (!testing::waitUntil([&] { return reply->isFinished(); }, 5000)) {
            qWarning("the debugging endpoint did not answer %s %s", verb.constData(), qPrintable(path));
            return {};
        }
        return reply->readAll();
    }
    // A reply that is not a JSON array, including the empty reply after a timeout, gives an empty
    // array.
    QJsonArray targets() { return QJsonDocument::fromJson(http("GET", QStringLiteral("/json/list"))).array(); }

    QTemporaryDir home;
    QString profile;
    fakes::HttpFront pages;
    // Learned from the browser's profile in open(). It stays 0 when it was never learned, and the
    // destructor relies on that.
    quint16 port = 0;
    // Set from browserPid() in open(). The destructor only sends SIGTERM when it is above 0.
    qint64 pid = 0;
};

}  // namespace

// MeetingLink is reached through i() in every test, so its state carries over from one test
// function to the next. cleanup() brings the watch and the launch override back to rest.
class MeetingLinkTest : public QObject {
    Q_OBJECT
    MeetingLink& link = MeetingLink::i();

    static void needBrowser() {
        // Tests that need a real browser skip, rather than fail, when edge() gives nothing.
        if (!MeetingLink::edge()) QSKIP("no Chromium-family browser on PATH");
    }

private slots:
    void cleanup() {
        // Runs after every test function, whether it passed or failed, so each test starts with no
        // watch and the default launch.
        link.stopWatching();
        MeetingLink::setTestLaunch(std::nullopt);
    }

    // ---- real headless Chromium ----

    void jitsiTimelineFollowsTheSpeakersAndClosesAtTheStop() {
        // Runs against a real headless browser. The test skips when edge() finds none.
        needBrowser();
        BrowserRig rig;
        QVERIFY(rig.open(rig.url(QStringLiteral("127.0.0.1"), QStringLiteral("jitsi.html"))));
        // The browser's profile holds the meeting service's sign-in: the user's alone.
        QCOMPARE(QFileInfo(rig.profile).permissions() & 0x0077, QFileDevice::Permissions());

        FakeRecording rec;
        rec.watch();
        // Two finished probes with nobody speaking show that the empty timeline below is real, not
        // simply that no probe has run yet.
        QTRY_COMPARE_GE_WITH_TIMEOUT(link.ticks(), 2, 10000);
        // Nobody has spoken yet: nothing to note.
        QCOMPARE(link.timeline().size(), 0);

        const QList<QStringList> steps = {{QStringLiteral("Anna")},
                                          {QStringLiteral("Anna"), QStringLiteral("Boris")},
                                          {QStringLiteral("Boris")},
                                          {}};
        // Each step is a change of speaker set and must add exactly one entry. The empty set after
        // Boris counts as a change too.
        for (qsizetype n = 0; n < steps.size(); ++n) {
            rig.say(steps[n]);
            QTRY_COMPARE_WITH_TIMEOUT(link.timeline().size(), n + 1, 10000);
        }
        // stopWatching() closes the timeline with one more entry that has an empty speaker set. It
        // does so even though the last entry is already empty, which is why four steps give five
        // entries.
        const std::optional<QJsonObject> timeline = link.stopWatching();
        QVERIFY(timeline);
        // QJsonObject::keys() comes back sorted, so this also proves there are no keys other than
        // these four.
        QCOMPARE(timeline->keys(), (QStringList{"me", "people", "source", "tl"}));
        QCOMPARE(timeline->value(QStringLiteral("source")).toString(), QStringLiteral("jitsi"));
        // "Я Сам (я)" on the own tile is the own name; Boris's tile shows no name, his pin button does.
        QCOMPARE(timeline->value(QStringLiteral("me")).toString(), QStringLiteral("Я Сам"));
        QCOMPARE(peopleOf(*timeline), (QStringList{"Я Сам", "Anna", "Boris"}));
        QCOMPARE(speakersOf(*timeline),
                 (QList<QStringList>{{"Anna"}, {"Anna", "Boris"}, {"Boris"}, {}, {}}));
        const QList<qint64> times = timesOf(*timeline);
        // Times must never go down and must not be negative. The second speaker change must come
        // strictly later than the first entry.
        for (qsizetype n = 1; n < times.size(); ++n) QVERIFY2(times[n] >= times[n - 1] && times[n - 1] >= 0, "times rise");
        QVERIFY(times[3] > times[0]);
    }

    void pausedRecordingIsNotProbed() {
        needBrowser();
        BrowserRig rig;
        QVERIFY(rig.open(rig.url(QStringLiteral("127.0.0.1"), QStringLiteral("jitsi.html"))));
        FakeRecording rec;
        rec.watch();
        // At least one probe has finished before the pause, so the pause does not fall before the
        // watch has started.
        QTRY_COMPARE_GE_WITH_TIMEOUT(link.ticks(), 1, 10000);
        rec.pause();
        const int ticks = link.ticks();
        rig.say({QStringLiteral("Anna")});
        // 1300 ms gives room for probes to go out if the pause were ignored, while Anna is marked
        // as speaking on the page.
        QTest::qWait(1300);
        // At most the probe already under way when the pause came; none sent since.
        QVERIFY2(link.ticks() <= ticks + 1, qPrintable(QStringLiteral("%1 probes while paused").arg(link.ticks() - ticks)));
        QCOMPARE(link.timeline().size(), 0);
        // Recorded time in milliseconds at the moment of the pause. elapsed() is in microseconds,
        // and timeline times are in milliseconds.
        const qint64 pausedAt = rec.elapsed().count() / 1000;
        rec.resume();
        // Once the recording resumes, probing continues and picks up Anna.
        QTRY_COMPARE_WITH_TIMEOUT(link.timeline().size(), 1, 10000);
        // The entry is at recorded time.
        const qint64 t = link.timeline().at(0).toArray().at(0).toInteger();
        const qint64 now = rec.elapsed().count() / 1000;
        // Wall time since the FakeRecording was built would exceed "now" by the paused 1300 ms or
        // more. So an entry time at or below "now" shows the timeline uses recorded time, not wall
        // time.
        QVERIFY2(t >= pausedAt && t <= now, qPrintable(QStringLiteral("%1 after %2, now %3").arg(t).arg(pausedAt).arg(now)));
    }

    void telemostIsToldFromJitsiAndANewLinkMovesToItsPage() {
        needBrowser();
        BrowserRig rig;
        const QString telemost = rig.url(QStringLiteral("telemost.localhost"), QStringLiteral("telemost.html"));
        QVERIFY(rig.open(telemost));
        FakeRecording rec;
        rec.watch();
        rig.say({QStringLiteral("Boris"), QStringLiteral("Я Сам")});
        QTRY_COMPARE_WITH_TIMEOUT(link.timeline().size(), 1, 10000);
        const std::optional<QJsonObject> timeline = link.stopWatching();
        QVERIFY(timeline);
        QCOMPARE(timeline->value(QStringLiteral("source")).toString(), QStringLiteral("telemost"));
        // The own tile is a graphics element; Boris is only an aria-label; the stranger in a frame of another
        // origin stays unseen.
        QCOMPARE(timeline->value(QStringLiteral("me")).toString(), QStringLiteral("Я Сам"));
        QCOMPARE(peopleOf(*timeline), (QStringList{"Я Сам", "Anna", "Boris"}));
        // Speakers keep the order in which the page gave them, and the closing entry follows.
        QCOMPARE(speakersOf(*timeline), (QList<QStringList>{{"Boris", "Я Сам"}, {}}));

        // Another meeting opened in the same browser: the watcher leaves the first page for the new one.
        const QString jitsi = rig.url(QStringLiteral("127.0.0.1"), QStringLiteral("jitsi.html"));
        // The debugging endpoint's PUT /json/new opens a second tab on the page given after "?".
        rig.http("PUT", QStringLiteral("/json/new?") + jitsi);
        QTRY_COMPARE_GE_WITH_TIMEOUT(rig.targets().size(), 2, 10000);
        // Eval still works after stopWatching(). A new tab alone does not move eval away from the
        // first meeting's page.
        QCOMPARE(evalText(QStringLiteral("location.hostname")), QStringLiteral("telemost.localhost"));
        link.setLink(jitsi);
        // Setting the new link is what makes eval reach the second page.
        QTRY_COMPARE_WITH_TIMEOUT(evalText(QStringLiteral("location.hostname")), QLatin1String("127.0.0.1"), 10000);
    }

    void closedWindowKeepsTheEntriesAndStillCloses() {
        needBrowser();
        BrowserRig rig;
        QVERIFY(rig.open(rig.url(QStringLiteral("127.0.0.1"), QStringLiteral("jitsi.html"))));
        FakeRecording rec;
        rec.watch();
        rig.say({QStringLiteral("Anna")});
        QTRY_COMPARE_WITH_TIMEOUT(link.timeline().size(), 1, 10000);
        // Asks the endpoint to close every open target by its id, so the page itself disappears.
        for (const QJsonValue& t : rig.targets())
            rig.http("GET", QStringLiteral("/json/close/") + t.toObject().value(QStringLiteral("id")).toString());
        QTRY_COMPARE_WITH_TIMEOUT(rig.targets(), QJsonArray(), 10000);
        QTest::qWait(1200);  // probes now find no window
        // Probes that find no window add no entries and remove none.
        QCOMPARE(link.timeline().size(), 1);
        const std::optional<QJsonObject> timeline = link.stopWatching();
        QVERIFY(timeline);
        // The closing entry is still added after the window is gone, and it is later than Anna's
        // entry.
        QCOMPARE(speakersOf(*timeline), (QList<QStringList>{{"Anna"}, {}}));
        QVERIFY(timesOf(*timeline).at(1) > timesOf(*timeline).at(0));
    }

    void pageSnapshotDescribesTheTiles() {
        needBrowser();
        BrowserRig rig;
        QVERIFY(rig.open(rig.url(QStringLiteral("127.0.0.1"), QStringLiteral("jitsi.html"))));
        rig.say({QStringLiteral("Anna")});
        // pageDumpScript() runs in the page and must give JSON text. A failed eval yields an empty
        // string, and that parses into an empty object.
        const QJsonObject shot = QJsonDocument::fromJson(evalText(MeetingLink::pageDumpScript()).toUtf8()).object();
        QCOMPARE(shot.value(QStringLiteral("title")).toString(), QStringLiteral("Jitsi-like room"));
        QVERIFY(shot.value(QStringLiteral("url")).toString().endsWith(QLatin1String("/jitsi.html")));
        // The test page has no frames, so the count must be exactly 0. The -1 default catches a
        // missing key.
        QCOMPARE(shot.value(QStringLiteral("frames")).toInt(-1), 0);
        QVERIFY(shot.value(QStringLiteral("t")).toInteger() > 0);
        bool speakerTile = false, pinLabel = false, scriptSeen = false;
        for (const QJsonValue& v : shot.value(QStringLiteral("nodes")).toArray()) {
            const QJsonObject n = v.toObject();
            if (n.value(QStringLiteral("cls")).toString().contains(QLatin1String("dominant-speaker")) &&
                n.value(QStringLiteral("data")).toObject().value(QStringLiteral("data-person")) == QLatin1String("Anna"))
                speakerTile = true;
            if (n.value(QStringLiteral("aria")).toString() == QStringLiteral("Boris - Закрепить")) pinLabel = true;
            // Script elements must not appear among the described nodes.
            if (n.value(QStringLiteral("tag")).toString() == QLatin1String("script")) scriptSeen = true;
        }
        QVERIFY(speakerTile);
        QVERIFY(pinLabel);
        QVERIFY(!scriptSeen);
    }

    // ---- a fake debugging endpoint ----

    void onlyTheBrowsersOwnDebuggerIsTaken_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("taken");
        // %1 is replaced with the endpoint's own port and %2 with the port of a second fake. Only
        // the first two rows point at the endpoint that was launched, in its own form.
        QTest::newRow("this machine and port") << QStringLiteral("ws://127.0.0.1:%1/devtools/page/1") << true;
        QTest::newRow("localhost and port") << QStringLiteral("ws://localhost:%1/devtools/page/1") << true;
        QTest::newRow("another machine") << QStringLiteral("ws://10.0.0.1:%1/devtools/page/1") << false;
        QTest::newRow("another port on this machine") << QStringLiteral("ws://127.0.0.1:%2/devtools/page/1") << false;
        QTest::newRow("a user name") << QStringLiteral("ws://someone@127.0.0.1:%1/devtools/page/1") << false;
        QTest::newRow("another scheme") << QStringLiteral("wss://127.0.0.1:%1/devtools/page/1") << false;
    }
    void onlyTheBrowsersOwnDebuggerIsTaken() {
        QFETCH(QString, address);
        QFETCH(bool, taken);
        FakeDevtools debugger, other;
        // Both fakes answer every eval with "page", so only the choice of socket decides whether
        // an eval succeeds.
        debugger.answer = [](const QString&) { return QJsonValue(QStringLiteral("page")); };
        other.answer = debugger.answer;
        // The endpoint's target list advertises the row's address as the page's debugger socket.
        debugger.listPage(address.replace(QLatin1String("%1"), QString::number(debugger.port))
                              .replace(QLatin1String("%2"), QString::number(other.port)));
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/r"));
        // failureOf gives the text of the eval's failure, or nothing when it succeeded.
        const auto failure = testing::failureOf(link.eval(QStringLiteral("document.title")));
        if (taken) {
            QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
            QCOMPARE(debugger.sockets, 1);
        } else {
            // A refused address fails with the no-window text, and neither fake's socket count
            // goes up, so no connection is even attempted.
            QCOMPARE(failure, std::optional<QString>(MeetingLink::noWindowText()));
            QCOMPARE(debugger.sockets + other.sockets, 0);
        }
    }

    // Only the browser that was started on the profile is spoken to: the port comes from what it wrote there, and
    // what answers on that port must name the browser endpoint written beside it. Anything else listening on
    // loopback, on the port of old or on another, is not taken for it.
    void onlyTheBrowserStartedOnTheProfileIsTaken_data() {
        // Each row's file has the debugging port on its first line and the browser endpoint path
        // on its second.
        QTest::addColumn<QString>("file");  // %1: the endpoint's port, %2: a stand-in's port, %3: the browser path
        QTest::addColumn<bool>("taken");
        QTest::newRow("as the browser writes it") << "%1\n%3\n" << true;
        QTest::newRow("no file: the browser is not listening") << "" << false;
        QTest::newRow("the port of old, where a stand-in answers now") << "%2\n%3\n" << false;
        QTest::newRow("another browser endpoint") << "%1\n/devtools/browser/someone-else\n" << false;
        QTest::newRow("no browser endpoint") << "%1\n" << false;
        QTest::newRow("not a port") << "http://127.0.0.1:%1\n%3\n" << false;
        QTest::newRow("port zero") << "0\n%3\n" << false;
    }
    void onlyTheBrowserStartedOnTheProfileIsTaken() {
        QFETCH(QString, file);
        QFETCH(bool, taken);
        FakeDevtools debugger, standIn;
        debugger.answer = [](const QString&) { return QJsonValue(QStringLiteral("page")); };
        standIn.answer = debugger.answer;
        // Both fakes list a page, so a wrong choice of fake would still find something to connect
        // to.
        debugger.listPage(debugger.pageSocket());
        standIn.listPage(standIn.pageSocket());
        // A program that took the port of a browser gone since: it cannot know the endpoint written in the profile.
        standIn.browserSocket = QStringLiteral("ws://127.0.0.1:%1/devtools/browser/stand-in").arg(standIn.port);
        // Removes any port file the fake may already hold, so the "no file" row truly has none.
        QFile::remove(QDir(debugger.profile.path()).filePath(QStringLiteral("DevToolsActivePort")));
        // An empty row leaves the profile without a port file at all.
        if (!file.isEmpty())
            debugger.announce(QString(file).replace(QLatin1String("%1"), QString::number(debugger.port))
                                  .replace(QLatin1String("%2"), QString::number(standIn.port))
                                  .replace(QLatin1String("%3"), debugger.browserPath));
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/r"));
        const auto failure = testing::failureOf(link.eval(QStringLiteral("document.title")));
        if (taken) {
            QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
            QCOMPARE(debugger.sockets, 1);
        } else {
            QCOMPARE(failure, std::optional<QString>(MeetingLink::noWindowText()));
            QCOMPARE(debugger.sockets + standIn.sockets, 0);
            QCOMPARE(standIn.listRequests, 0);
        }
    }

    void browserChoosesItsOwnPort() {
        // The profile path and link here are only arguments; nothing is launched.
        const QStringList args = MeetingLink::browserArguments(QStringLiteral("/home/u/profile"), QStringLiteral("https://meet.example.org/r"));
        // Port 0 makes Chromium pick a free port and write it into the profile's
        // DevToolsActivePort file, which is where announcedEndpoint() reads it. The port flag must
        // be the first argument.
        QCOMPARE(args.first(), QStringLiteral("--remote-debugging-port=0"));
        QVERIFY(args.filter(QStringLiteral("--remote-allow-origins")).isEmpty());
    }

    void probeAndSnapshotShareOneConnection() {
        FakeDevtools debugger;
        // The endpoint echoes each expression back, so each result shows which request it answers.
        debugger.answer = [](const QString& e) { return QJsonValue(e); };
        debugger.listPage(debugger.pageSocket());
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/shared"));
        // Both evals are created before either runs. One list request and one socket between them
        // show that the second eval joins the connection the first one is setting up.
        QCoro::Task<QJsonValue> probe = link.eval(QStringLiteral("probe"));
        QCoro::Task<QJsonValue> snapshot = link.eval(QStringLiteral("snapshot"));
        QCOMPARE(testing::run(std::move(probe)).toString(), QStringLiteral("probe"));
        QCOMPARE(testing::run(std::move(snapshot)).toString(), QStringLiteral("snapshot"));
        QCOMPARE(debugger.listRequests, 1);
        QCOMPARE(debugger.sockets, 1);
    }

    void connectionForAnEarlierLinkIsNotKept() {
        FakeDevtools debugger;
        debugger.answer = [](const QString&) { return QJsonValue(QStringLiteral("page")); };
        debugger.listPage(debugger.pageSocket());
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/first"));
        // The eval is started but not run, so it is still connecting when the link changes.
        QCoro::Task<QJsonValue> early = link.eval(QStringLiteral("1"));
        // Another meeting is opened while the first one's page is being connected to.
        link.setLink(QStringLiteral("https://meet.example.org/second"));
        // The earlier eval fails with the no-window text instead of using a page found for the old
        // link.
        QCOMPARE(testing::failureOf(std::move(early)), std::optional<QString>(MeetingLink::noWindowText()));
        QCOMPARE(testing::run(link.eval(QStringLiteral("1"))).toString(), QStringLiteral("page"));
        // The eval for the new link lists the pages again: two list requests in all.
        QCOMPARE(debugger.listRequests, 2);
    }

    void closedSocketFailsTheWaitingAtOnceAndReconnects() {
        FakeDevtools debugger;
        debugger.listPage(debugger.pageSocket());
        // The fake closes the socket as soon as a request arrives.
        debugger.closeOnRequest = true;
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/closing"));
        // Not the three-second silence: the closed socket is the answer.
        QCOMPARE(testing::failureOf(link.eval(QStringLiteral("1"))), std::optional<QString>(QStringLiteral("окно встречи закрылось")));
        debugger.closeOnRequest = false;
        debugger.answer = [](const QString&) { return QJsonValue(2); };
        // The next eval opens a new socket, giving two sockets in all, and gets the fake's new
        // answer.
        QCOMPARE(testing::run(link.eval(QStringLiteral("1"))).toInt(), 2);
        QCOMPARE(debugger.sockets, 2);
    }

    void probeOfAnEarlierWatchIsDropped() {
        FakeDevtools debugger;
        debugger.listPage(debugger.pageSocket());
        bool holdNext = true;
        // The first probe's answer is held back, with std::nullopt meaning no reply. Later answers
        // show Anna, but nobody speaking.
        debugger.answer = [&](const QString&) -> std::optional<QJsonValue> {
            if (std::exchange(holdNext, false)) return std::nullopt;
            return FakeDevtools::probeText({}, {QStringLiteral("Anna")}, {});
        };
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/generations"));
        FakeRecording rec;
        rec.watch();
        // Waits until the first watch's probe is being held.
        QTRY_COMPARE(debugger.held.size(), 1);
        // A watch that saw nothing yields no timeline.
        QVERIFY(!link.stopWatching());
        rec.watch();
        // ticks() starts again with each watch, so this waits for two probes of the second watch.
        QTRY_COMPARE_GE(link.ticks(), 2);
        // The first watch's probe answers now, with Anna speaking: it belongs to no running watch.
        debugger.release(FakeDevtools::probeText({QStringLiteral("Anna")}, {QStringLiteral("Anna")}, {}));
        const int ticks = link.ticks();
        // Two more probes of the current watch pass after the held answer is released, so a late
        // use of that answer would have shown by now.
        QTRY_COMPARE_GE(link.ticks(), ticks + 2);
        QCOMPARE(link.timeline().size(), 0);
        const std::optional<QJsonObject> timeline = link.stopWatching();
        QVERIFY(timeline);
        // Anna was shown but never spoke, so the timeline exists and holds only the closing entry.
        QCOMPARE(speakersOf(*timeline), (QList<QStringList>{{}}));
    }

    void nothingSeenGivesNoTimeline() {
        FakeDevtools debugger;
        debugger.listPage(debugger.pageSocket());
        // A page of neither layout: the probe answers, naming nobody.
        debugger.answer = [](const QString&) { return FakeDevtools::probeText({}, {}, {}); };
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/empty"));
        FakeRecording rec;
        rec.watch();
        QTRY_COMPARE_GE(link.ticks(), 2);
        QVERIFY(!link.stopWatching());
        // No window at all: no probe answers.
        debugger.targets = QJsonArray();
        link.setLink(QStringLiteral("https://meet.example.org/gone"));
        rec.watch();
        // The watcher keeps asking for the page list while none is found.
        QTRY_COMPARE_GE(debugger.listRequests, 4);
        // With no page, no probe answers, and the count of the fresh watch stays at 0.
        QCOMPARE(link.ticks(), 0);
        QVERIFY(!link.stopWatching());
    }

    void probeAnswerIsCheckedAndCapped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("speaking");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QString>("me");
        // 250 characters, to be cut to the first 200.
        const QString longName(250, QChar(u'я'));
        // Speakers come back sorted and limited to the people shown: ["Boris","Anna"] gives
        // {"Anna","Boris"}.
        QTest::newRow("as the probe gives it")
            << R"({"sp":["Boris","Anna"],"all":["Anna","Boris"],"me":"Anna"})" << QStringList{"Anna", "Boris"}
            << QStringList{"Anna", "Boris"} << "Anna";
        QTest::newRow("speakers repeated") << R"({"sp":["Anna","Anna"],"all":["Anna"],"me":""})"
                                           << QStringList{"Anna"} << QStringList{"Anna"} << "";
        QTest::newRow("a name cut to 200")
            << QStringLiteral(R"({"sp":["%1"],"all":["%1"],"me":"%1"})").arg(longName)
            << QStringList{longName.left(200)} << QStringList{longName.left(200)} << longName.left(200);
        QTest::newRow("control characters, tabs and newlines become spaces")
            << QStringLiteral("{\"sp\":[\"An\\u0001na\"],\"all\":[\"An\\u0001na\",\"Bo\\nris\\tX\\u007f\\u0085\"],\"me\":\" Me\\u0007Me\\r\\n\"}")
            << QStringList{"An na"} << QStringList{"An na", "Bo ris X"} << "Me Me";
        QTest::newRow("a speaker the page does not show") << R"({"sp":["Ghost","Anna"],"all":["Anna"],"me":""})"
                                                          << QStringList{"Anna"} << QStringList{"Anna"} << "";
        // A wrong type anywhere, or a missing "me", rejects the whole answer: speakers, people and
        // own name all come back empty.
        QTest::newRow("speakers not a list") << R"({"sp":"Anna","all":["Anna"],"me":""})" << QStringList()
                                             << QStringList() << "";
        QTest::newRow("a number among the names") << R"({"sp":["Anna",7],"all":["Anna"],"me":""})" << QStringList()
                                                  << QStringList() << "";
        QTest::newRow("own name not text") << R"({"sp":["Anna"],"all":["Anna"],"me":{"x":1}})" << QStringList()
                                           << QStringList() << "";
        QTest::newRow("no own name") << R"({"sp":["Anna"],"all":["Anna"]})" << QStringList() << QStringList() << "";
        QTest::newRow("not JSON") << "Anna" << QStringList() << QStringList() << "";
    }
    void probeAnswerIsCheckedAndCapped() {
        QFETCH(QString, text);
        QFETCH(QStringList, speaking);
        QFETCH(QStringList, all);
        QFETCH(QString, me);
        // readProbe is static, so the answers are checked without any browser or watch.
        const MeetingLink::Probe p = MeetingLink::readProbe(text);
        QCOMPARE(p.speaking, speaking);
        QCOMPARE(p.all, all);
        QCOMPARE(p.me, me);
    }

    // What a hostile page can make of a recording's timeline: names with control characters that would forge the
    // key of another set of speakers, speakers it does not show, and a new crowd of long names on every probe.
    void hostilePageLeavesABoundedTimelineOfShownPeople() {
        FakeDevtools debugger;
        debugger.listPage(debugger.pageSocket());
        int probe = 0;
        const QString longName(200, QChar(u'ж'));
        debugger.answer = [&](const QString&) -> QJsonValue {
            switch (probe++) {
            // The third name shown joins the first two with a control character.
            case 0: return FakeDevtools::probeText({"Anna", "Boris"}, {"Anna", "Boris", "Anna\u0001Boris"}, {});
            // Joined with the key's separator this would be the same key as the two of them.
            case 1: return FakeDevtools::probeText({"Anna\u0001Boris"}, {"Anna", "Boris", "Anna\u0001Boris"}, {});
            // Ghost is not shown, so it must be dropped. The own name arrives with a tab and a
            // newline.
            case 2: return FakeDevtools::probeText({"Ghost", "Anna"}, {"Anna"}, QStringLiteral("Я\tСам\n"));
            default: {
                // A hundred long names, a new set of them speaking each time.
                QStringList crowd, speaking;
                // Each crowd name is a number, a space and 200 characters, so every name is
                // distinct.
                for (int n = 0; n < 100; ++n) crowd << QStringLiteral("%1 %2").arg(n).arg(longName);
                // Every crowd probe leaves out the name at index probe % 100. For example, probe 5
                // leaves out crowd[5] and probe 6 leaves out crowd[6], so each probe gives a new
                // speaker set.
                for (int n = 0; n < 100; ++n)
                    if (n != probe % 100) speaking << crowd[n];
                return FakeDevtools::probeText(speaking, crowd, {});
            }
            }
        };
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/hostile"));
        FakeRecording rec;
        rec.watch();
        // At least 14 probes means at least 11 crowd probes, each with a new set.
        QTRY_COMPARE_GE_WITH_TIMEOUT(link.ticks(), 14, 20000);
        const std::optional<QJsonObject> timeline = link.stopWatching();
        QVERIFY(timeline);
        const QList<QStringList> entries = speakersOf(*timeline);
        QCOMPARE(entries.mid(0, 3), (QList<QStringList>{{"Anna", "Boris"}, {"Anna Boris"}, {"Anna"}}));
        QCOMPARE(timeline->value(QStringLiteral("me")).toString(), QStringLiteral("Я Сам"));
        QCOMPARE(peopleOf(*timeline).mid(0, 3), (QStringList{"Anna", "Boris", "Anna Boris"}));
        // Nobody speaks in an entry who was not among the people the page showed.
        const QStringList people = peopleOf(*timeline);
        for (const QStringList& e : entries)
            for (const QString& name : e) QVERIFY2(people.contains(name), qPrintable(name));
        // The crowds stop being noted once the timeline is full; the closing entry still comes.
        const QByteArray tl = QJsonDocument(timeline->value(QStringLiteral("tl")).toArray()).toJson(QJsonDocument::Compact);
        // The compact JSON of "tl" must fit within kMaxBytes.
        QVERIFY2(tl.size() <= app::SpeakerTimeline::kMaxBytes, qPrintable(QString::number(tl.size())));
        // More than 11 changes went to the timeline, yet fewer than 13 entries were kept, because
        // the byte bound stops the crowd entries.
        QVERIFY(entries.size() < 13);
        QCOMPARE(entries.last(), QStringList());
    }

    void timelineKeepsWithinItsBounds() {
        app::SpeakerTimeline t;
        // Speakers changing faster than any meeting: the entries stop at the bound, the closing one still comes.
        for (int n = 0; n < 3 * app::SpeakerTimeline::kMaxEntries; ++n)
            t.add(n, n % 2 ? QStringList{QStringLiteral("A")} : QStringList{QStringLiteral("B")});
        QCOMPARE(t.entries().size(), app::SpeakerTimeline::kMaxEntries - 1);
        // The closing entry is added even at the bound: [1000000000, []].
        t.close(1'000'000'000);
        QCOMPARE(t.entries().size(), app::SpeakerTimeline::kMaxEntries);
        QCOMPARE(t.entries().last().toArray(), (QJsonArray{qint64(1'000'000'000), QJsonArray()}));
        QVERIFY(QJsonDocument(t.entries()).toJson(QJsonDocument::Compact).size() <= app::SpeakerTimeline::kMaxBytes);
        // Repeats of the same set add nothing, as before the bound.
        app::SpeakerTimeline quiet;
        // An empty set at the start adds nothing, so an empty set seems to be the starting state.
        quiet.add(1, {});
        quiet.add(2, {QStringLiteral("A")});
        // Same set as before, so nothing is added.
        quiet.add(3, {QStringLiteral("A")});
        quiet.close(4);
        QCOMPARE(quiet.entries(), (QJsonArray{QJsonArray{qint64(2), QJsonArray{"A"}}, QJsonArray{qint64(4), QJsonArray()}}));
    }

    void watchKeepsAtMostAHundredPeople() {
        FakeDevtools debugger;
        debugger.listPage(debugger.pageSocket());
        QStringList crowd;
        // 150 distinct names, all shown and all speaking.
        for (int n = 0; n < 150; ++n) crowd << QStringLiteral("Гость %1").arg(n);
        debugger.answer = [&](const QString&) { return FakeDevtools::probeText(crowd, crowd, {}); };
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://meet.example.org/crowd"));
        FakeRecording rec;
        rec.watch();
        QTRY_COMPARE_GE(link.ticks(), 1);
        const std::optional<QJsonObject> timeline = link.stopWatching();
        QVERIFY(timeline);
        // The first 100 names are kept, in the order the page gave them.
        QCOMPARE(peopleOf(*timeline), crowd.mid(0, 100));
        // Speakers are limited to the 100 people kept.
        QCOMPARE(speakersOf(*timeline).first().size(), 100);
    }

    // ---- the recording session ----

    void desktopRecordingCarriesTheTimelineToTheBackend() {
        testing::DeliveryRig rig;
        // A channel rig on a fake platform with default setup. Its messenger is handed to the
        // session below.
        ChannelRig host(fake::platform(fake::Setup{}));
        app::RecSession& session = app::RecSession::i();
        app::RecSession::useMessenger(&host.messenger);
        FakeDevtools debugger;
        // The listed page has the same URL as the link set below.
        debugger.listPage(debugger.pageSocket(), QStringLiteral("https://telemost.yandex.ru/j/42?skip_app=1"));
        debugger.answer = [](const QString&) {
            return FakeDevtools::probeText({QStringLiteral("Anna")}, {QStringLiteral("Я Сам"), QStringLiteral("Anna")},
                                           QStringLiteral("Я Сам"));
        };
        MeetingLink::setTestLaunch(debugger.launch());
        link.setLink(QStringLiteral("https://telemost.yandex.ru/j/42?skip_app=1"));

        // Starting a session in "auto" mode also starts the watch.
        QVERIFY(testing::run(session.start(QStringLiteral("auto"))));
        QVERIFY(link.watching());
        QTRY_COMPARE(link.timeline().size(), 1);
        // The rig's clock moves 5000 ms, and the closing entry below lands at exactly 5000. So the
        // session's recorded time follows this clock, not wall time.
        rig.clock.advance(5000ms);
        // Stopping ends the watch and gives the saved recording's id, which is used to read its
        // backend row.
        const std::optional<QString> id = testing::run(session.stop(), 30000);
        QVERIFY(id);
        QVERIFY(!link.watching());
        // The timeline travels in the recording's row under "speaker_timeline".
        const QJsonObject timeline = rig.row(*id).value(QStringLiteral("speaker_timeline")).toObject();
        QCOMPARE(timeline.value(QStringLiteral("source")).toString(), QStringLiteral("telemost"));
        QCOMPARE(timeline.value(QStringLiteral("me")).toString(), QStringLiteral("Я Сам"));
        QCOMPARE(peopleOf(timeline), (QStringList{"Я Сам", "Anna"}));
        QCOMPARE(speakersOf(timeline), (QList<QStringList>{{"Anna"}, {}}));
        QCOMPARE(timesOf(timeline).last(), 5000);

        // Waits until the uploader has nothing left before the rigs go away.
        QTRY_VERIFY_WITH_TIMEOUT(app::Uploader::state().value().isEmpty(), 20000);
        // Detaches the messenger, so the session no longer uses this test's channel rig.
        app::RecSession::useMessenger(nullptr);
    }

    void signOutForgetsTheMeeting() {
        // A link is set first, so the sign-out below has something to clear.
        link.setLink(QStringLiteral("https://meet.example.org/mine"));
        emit app::Repo::account().signedOut();
        // Signing out clears the meeting link.
        QVERIFY(!link.link());
        FakeRecording rec;
        rec.watch();
        // Without a link, watch() starts nothing.
        QVERIFY(!link.watching());
    }
};

int main(int argc, char** argv) {
    // The home is isolated before the application object exists.
    testing::isolateHome();
    QCoreApplication app(argc, argv);
    MeetingLinkTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_meeting_link.moc"
