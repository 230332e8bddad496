// The live row streams of Repo against the fake backend: the retry waits (with a manual clock), shared feeds,
// the latest list for a new listener, a burst handed on as its latest lists, one refresh after a network loss, and
// the rows each stream shows.
#include "app/data/repo/repo.h"
#include "core/clock.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"

#include <QtTest>

using namespace std::chrono_literals;
using app::Repo;

class RepoStreamsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::BackendRig> rig_;
    std::unique_ptr<core::ManualClock> clock_;
    // Points into rig_, so it must not be used after cleanup has reset rig_.
    fakes::FakeBackend* fake_ = nullptr;

    // The row belongs to the signed-in user, and the recorded_at timestamp sets its place in the
    // list.
    QJsonObject addRecording(const QString& title, const QString& at) {
        return fake_->insertRow("recordings", QJsonObject{{"user_id", rig_->uid}, {"title", title}, {"recorded_at", at}, {"status", "ready"}});
    }
    static QStringList titles(const QList<app::Recording>& list) {
        QStringList out;
        for (const auto& r : list) out << r.title;
        return out;
    }
    // Converts whole seconds into the millisecond durations that clock_->waits records.
    std::vector<std::chrono::milliseconds> waitsInSeconds(std::initializer_list<int> s) {
        std::vector<std::chrono::milliseconds> out;
        for (int v : s) out.push_back(std::chrono::seconds(v));
        return out;
    }

private slots:
    void init() {
        rig_ = std::make_unique<testing::BackendRig>(testing::BackendRigOptions{.joinTimeoutMs = 1000});
        fake_ = rig_->backend.get();
        clock_ = std::make_unique<core::ManualClock>();
        // Streams take their retry waits from this manual clock, and the test reads those waits
        // from clock_->waits.
        core::setClock(clock_.get());
    }
    void cleanup() {
        // Cleared before the clock and the rig go, so nothing is left holding a pointer to a
        // destroyed clock.
        core::setClock(nullptr);
        // The streams of a test are cancelled with its listeners; their feeds leave before the client goes.
        QTRY_COMPARE(fake_->liveSocketCount(), 0);
        rig_.reset();
    }

    void uidNeedsASignedInUser() {
        QCOMPARE(Repo::uid(), rig_->uid);
        testing::run(rig_->client->auth().signOut());
        // Without a session, uid throws instead of returning an empty id.
        QVERIFY_THROWS_EXCEPTION(core::Error, Repo::uid());
    }

    void failuresWaitLongerAndADeliveredListResetsTheWait() {
        addRecording("A", "2025-01-01T10:00:00Z");
        // Four failed joins produce the waits 1, 2, 4 and 8 seconds. The fifth join succeeds and
        // delivers the first list.
        fake_->failNext("realtime:join", 4);
        QObject ctx;
        QList<QList<app::Recording>> lists;
        Repo::recordings(&ctx, [&](const QList<app::Recording>& l) { lists << l; });
        QTRY_COMPARE(lists.size(), 1);
        QCOMPARE(clock_->waits, waitsInSeconds({1, 2, 4, 8}));
        QCOMPARE(fake_->refreshCount(), 4);  // a refresh before each retry

        // The list that was delivered resets the backoff, so the wait after this loss is 1 second
        // again.
        fake_->closeLiveChannels();
        QTRY_COMPARE(lists.size(), 2);
        QCOMPARE(clock_->waits, waitsInSeconds({1, 2, 4, 8, 1}));
        QCOMPARE(titles(lists.last()), QStringList{"A"});
    }

    // However long the server was away, the list is back within seconds of its return.
    void theWaitStopsGrowingAtEightSeconds() {
        // Eight failures give 1, 2 and 4 seconds, then 8 seconds five times, because the wait is
        // capped at 8.
        fake_->failNext("realtime:join", 8);
        QObject ctx;
        int lists = 0;
        Repo::tasks(&ctx, [&](const QList<app::TaskItem>&) { ++lists; });
        QTRY_COMPARE(lists, 1);
        QCOMPARE(clock_->waits, waitsInSeconds({1, 2, 4, 8, 8, 8, 8, 8}));
    }

    void recordingsLeaveOutDeletedRowsButOneRecordingKeepsThem() {
        const auto a = addRecording("A", "2025-01-01T10:00:00Z");
        addRecording("B", "2025-01-03T10:00:00Z");
        // This row belongs to another user, so it never appears in the lists.
        fake_->insertRow("recordings", QJsonObject{{"user_id", fake_->addUser("bob@example.com")}, {"title", "чужая"},
                                                   {"recorded_at", "2025-01-05T10:00:00Z"}});
        QObject ctx;
        QList<QList<app::Recording>> lists;
        QList<std::optional<app::Recording>> single;
        Repo::recordings(&ctx, [&](const QList<app::Recording>& l) { lists << l; });
        Repo::recording(a.value("id").toString(), &ctx, [&](const std::optional<app::Recording>& r) { single << r; });
        QTRY_COMPARE(lists.size(), 1);
        QTRY_COMPARE(single.size(), 1);
        // Newest recorded_at comes first: B (January 3) before A (January 1). C (January 2) later
        // falls between them.
        QCOMPARE(titles(lists.last()), (QStringList{"B", "A"}));

        addRecording("C", "2025-01-02T10:00:00Z");
        QTRY_COMPARE(lists.size(), 2);
        QCOMPARE(titles(lists.last()), (QStringList{"B", "C", "A"}));

        fake_->updateRow("recordings", a.value("id").toString(), QJsonObject{{"title", "A2"}});
        QTRY_COMPARE(lists.size(), 3);
        QTRY_COMPARE(single.size(), 2);
        QCOMPARE(titles(lists.last()), (QStringList{"B", "C", "A2"}));

        // The deletion mark removes A from the list, but the single-recording stream still
        // delivers A, with title A2.
        fake_->updateRow("recordings", a.value("id").toString(), QJsonObject{{"deleted_at", "2025-02-01T00:00:00Z"}});
        QTRY_COMPARE(lists.size(), 4);
        QTRY_COMPARE(single.size(), 3);
        QCOMPARE(titles(lists.last()), (QStringList{"B", "C"}));
        QVERIFY(single.last());
        QCOMPARE(single.last()->title, QStringLiteral("A2"));

        // A real row deletion sends the single stream an empty optional.
        fake_->deleteRow("recordings", a.value("id").toString());
        QTRY_COMPARE(single.size(), 4);
        QVERIFY(!single.last());
    }

    // A recording opened from the user's list shows the row that list holds at once; its own stream, held up
    // here, follows later. A recording the list does not hold waits for its stream.
    void aRecordingTheListHoldsComesFromItBeforeItsOwnStream() {
        const auto a = addRecording("A", "2025-01-01T10:00:00Z");
        QObject ctx;
        int lists = 0;
        Repo::recordings(&ctx, [&](const QList<app::Recording>&) { ++lists; });
        QTRY_COMPARE(lists, 1);
        // Holds back REST reads of recordings, so the single stream cannot answer from its own
        // read within the test.
        fake_->setDelay("/rest/v1/recordings", 20000);
        QList<std::optional<app::Recording>> single, unknown;
        Repo::recording(a.value("id").toString(), &ctx, [&](const std::optional<app::Recording>& r) { single << r; });
        Repo::recording(QStringLiteral("not-in-the-list"), &ctx,
                        [&](const std::optional<app::Recording>& r) { unknown << r; });
        QTRY_COMPARE(single.size(), 1);
        QVERIFY(single.first());
        QCOMPARE(single.first()->title, QStringLiteral("A"));
        QCOMPARE(single.first()->id, a.value("id").toString());
        QTest::qWait(100);
        // An id the list does not hold gets nothing while its read is held back.
        QVERIFY(unknown.isEmpty());
        // Lifted so the held-back reads finish before cleanup waits for sockets to close.
        fake_->setDelay("/rest/v1/recordings", 0);
    }

    void listenersShareOneFeedAndANewOneGetsTheLatestList() {
        addRecording("A", "2025-01-01T10:00:00Z");
        QObject first, second;
        QList<QStringList> a, b;
        Repo::recordings(&first, [&](const QList<app::Recording>& l) { a << titles(l); });
        QTRY_COMPARE(a.size(), 1);
        const int reads = fake_->count("GET", "/rest/v1/recordings");
        Repo::recordings(&second, [&](const QList<app::Recording>& l) { b << titles(l); });
        QTRY_COMPARE(b.size(), 1);
        QCOMPARE(b.first(), QStringList{"A"});
        // The second listener adds no GET and no channel. It gets the list already held.
        QCOMPARE(fake_->count("GET", "/rest/v1/recordings"), reads);
        QCOMPARE(fake_->liveChannelCount(), 1);

        addRecording("B", "2025-01-02T10:00:00Z");
        QTRY_COMPARE(a.size(), 2);
        QTRY_COMPARE(b.size(), 2);
        QCOMPARE(a.last(), b.last());
    }

    // A burst of changes reaches a listener as a few lists, the last of them the final state, and a change on
    // its own after a quiet moment still comes at once.
    void aBurstOfChangesReachesListenersAsItsLatestList() {
        const QString id = addRecording("Запись", "2025-01-01T10:00:00Z").value("id").toString();
        QObject ctx;
        QList<QStringList> lists;
        Repo::recordings(&ctx, [&](const QList<app::Recording>& l) { lists << titles(l); });
        QTRY_COMPARE(lists.size(), 1);
        constexpr int kChanges = 40;
        for (int i = 1; i <= kChanges; ++i) fake_->updateRow("recordings", id, {{"title", QStringLiteral("Запись %1").arg(i)}});
        QTRY_COMPARE(lists.last(), QStringList{QStringLiteral("Запись %1").arg(kChanges)});
        // Forty updates may reach the listener as at most 1 + 40 / 4 = 11 lists.
        QVERIFY2(lists.size() <= 1 + kChanges / 4, qPrintable(QString::number(lists.size())));

        // After a quiet pause, a single change is expected to arrive as exactly one more list.
        QTest::qWait(100);
        const qsizetype before = lists.size();
        fake_->updateRow("recordings", id, {{"title", "Одна правка"}});
        QTRY_COMPARE(lists.size(), before + 1);
        QCOMPARE(lists.last(), QStringList{"Одна правка"});
    }

    void threeFeedsAfterANetworkLossRefreshOnce() {
        QObject ctx;
        int rec = 0, tasks = 0, support = 0;
        Repo::recordings(&ctx, [&](const QList<app::Recording>&) { ++rec; });
        Repo::tasks(&ctx, [&](const QList<app::TaskItem>&) { ++tasks; });
        Repo::support(&ctx, [&](const QList<app::SupportMsg>&) { ++support; });
        QTRY_COMPARE(rec, 1);
        QTRY_COMPARE(tasks, 1);
        QTRY_COMPARE(support, 1);
        const int before = fake_->refreshCount();
        fake_->dropLiveSockets();
        QTRY_COMPARE(rec, 2);
        QTRY_COMPARE(tasks, 2);
        QTRY_COMPARE(support, 2);
        // All three feeds come back after the drop with only one session refresh between them, and
        // the session is still present.
        QCOMPARE(fake_->refreshCount(), before + 1);
        QVERIFY(rig_->client->auth().currentSession());
    }

    void aStreamWithoutAUserRetriesUntilSomeoneSignsIn() {
        testing::run(rig_->client->auth().signOut());
        QObject ctx;
        QList<QStringList> lists;
        Repo::recordings(&ctx, [&](const QList<app::Recording>& l) { lists << titles(l); });
        // Seven waits are enough to reach the cap: 1, 2, 4, 8, 8, 8, 8.
        QTRY_VERIFY(clock_->waits.size() >= 7);
        QVERIFY(lists.isEmpty());
        QCOMPARE(clock_->waits.back(), std::chrono::milliseconds(8s));
        rig_->signIn("ann@example.com");
        addRecording("после входа", "2025-01-01T10:00:00Z");
        // The check guards lists.last() while no list has arrived yet.
        QTRY_COMPARE(lists.isEmpty() ? QStringList() : lists.last(), QStringList{"после входа"});
    }

    void nothingRunsOnceTheListenerIsGone() {
        {
            QObject ctx;
            int n = 0;
            Repo::recordings(&ctx, [&](const QList<app::Recording>&) { ++n; });
            QTRY_COMPARE(n, 1);
            QCOMPARE(fake_->liveChannelCount(), 1);
        }
        QTRY_COMPARE(fake_->liveChannelCount(), 0);
        const int reads = fake_->count("GET", "/rest/v1/recordings");
        // With no listener left, a socket drop causes no read and no retry wait.
        fake_->dropLiveSockets();
        QTest::qWait(100);
        QCOMPARE(fake_->count("GET", "/rest/v1/recordings"), reads);
        QVERIFY(clock_->waits.empty());
    }
};

QTEST_GUILESS_MAIN(RepoStreamsTest)
#include "test_repo_streams.moc"
