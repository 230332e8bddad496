// Live feeds of the backend client against the fake's WebSocket: the join, complete lists after each change in
// order, the access-token switch, and every way a feed fails.
#include "backend/backend.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "support/backend_client.h"
#include "support/coro_test.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace backend;

// Each test gets a fresh fake backend, client and signed-in user from init, and cleanup releases
// them afterwards.
class BackendLiveTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    // The fake server, started with dir_, so its data lives in that temporary folder for one test
    // only.
    std::unique_ptr<fakes::FakeBackend> fake_;
    std::unique_ptr<Client> client_;
    // Id of the user signed in by init; mine() filters on it, and the tests insert rows under it
    // so they pass the filter.
    QString uid_;

    // Spec for the signed-in user's recordings, newest recorded_at first; false in an order pair
    // means descending, as the sort test below shows.
    FeedSpec mine() {
        FeedSpec spec;
        spec.table = "recordings";
        spec.filterColumn = "user_id";
        spec.filterValue = uid_;
        spec.order = {{"recorded_at", false}};
        return spec;
    }
    // Titles of the rows in list order; a row without a title gives an empty string, because
    // toString on an undefined value returns one.
    static QStringList titles(const QJsonArray& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.toObject().value("title").toString();
        return out;
    }

private slots:
    // The heartbeat of 500 ms and join timeout of 1000 ms are short, so the heartbeat and join
    // failures show up well within the tests' waits.
    void init() {
        fake_ = testing::startFakeBackend(dir_);
        ClientOptions options;
        options.heartbeatMs = 500;
        options.joinTimeoutMs = 1000;
        client_ = testing::makeClient(fake_->url(), QStringLiteral("test-anon-key"), std::move(options));
        // The auth state is initialized to completion before signing in; signInWithCode gets the
        // code the fake recorded for the address through the callback.
        testing::run(client_->auth().initialize());
        const QString ann = QStringLiteral("ann@example.com");
        uid_ = testing::signInWithCode(*client_, ann, [this, ann] { return fake_->lastCode(ann); });
    }
    // Releases the client first, then the fake, then the folder, so the client goes before the
    // server it is connected to.
    void cleanup() {
        client_.reset();
        fake_.reset();
        dir_.reset();
    }

    // Each change must bring the whole filtered list again in the spec's order, not a single
    // changed row.
    void everyChangeDeliversTheWholeListInOrder() {
        fake_->insertRow("recordings", QJsonObject{{"user_id", uid_}, {"title", "A"}, {"recorded_at", "2025-01-01T00:00:00Z"}});
        // This row belongs to another user added to the fake, so the user_id filter must keep it
        // out of the first list, which holds only A.
        fake_->insertRow("recordings", QJsonObject{{"user_id", fake_->addUser("bob@example.com")}, {"title", "чужая"}});
        LiveFeed feed(client_.get(), mine());
        QSignalSpy lists(&feed, &LiveFeed::rows);
        QSignalSpy failures(&feed, &LiveFeed::failed);
        feed.start();
        QVERIFY(lists.wait());
        QCOMPARE(titles(lists.last().first().toJsonArray()), QStringList{"A"});
        // The channel was joined before the rows were read.
        QCOMPARE(fake_->count("GET", "/rest/v1/recordings"), 1);

        // insertRow returns the stored row, and its id is used for the update and delete below.
        const auto b = fake_->insertRow("recordings", QJsonObject{{"user_id", uid_}, {"title", "B"}, {"recorded_at", "2025-01-02T00:00:00Z"}});
        QVERIFY(lists.wait());
        QCOMPARE(titles(lists.last().first().toJsonArray()), (QStringList{"B", "A"}));
        // B was recorded after A, giving [B, A]; moving B's time before A's must re-sort the list
        // to [A, B].
        fake_->updateRow("recordings", b.value("id").toString(), QJsonObject{{"recorded_at", "2024-12-31T00:00:00Z"}});
        QVERIFY(lists.wait());
        QCOMPARE(titles(lists.last().first().toJsonArray()), (QStringList{"A", "B"}));
        fake_->deleteRow("recordings", b.value("id").toString());
        QVERIFY(lists.wait());
        QCOMPARE(titles(lists.last().first().toJsonArray()), QStringList{"A"});
        // None of the changes above may count as a failure of the feed.
        QCOMPARE(failures.size(), 0);
    }

    // After a session refresh, the client must send the new access token on the channel it already
    // joined; after sign-out it sends the anon key the client was created with.
    void aRefreshedTokenIsSentOnJoinedChannels() {
        LiveFeed feed(client_.get(), mine());
        QSignalSpy lists(&feed, &LiveFeed::rows);
        feed.start();
        QVERIFY(lists.wait());
        testing::run(client_->auth().refreshSession());
        const QString token = client_->accessToken();
        // Polled, because the token reaches the fake asynchronously after refreshSession returns.
        QTRY_VERIFY(fake_->accessTokenSwitches().contains(token));
        // Rows inserted after the switch still arrive: the channel now reads as the same user.
        fake_->insertRow("recordings", QJsonObject{{"user_id", uid_}, {"title", "после"}});
        QVERIFY(lists.wait());
        testing::run(client_->auth().signOut());
        QTRY_VERIFY(fake_->accessTokenSwitches().contains("test-anon-key"));
    }

    // Each code selects one way a feed can end; failures() branches on these numbers.
    void failures_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("socket dropped by the server") << 0;
        QTest::newRow("channel closed by the server") << 1;
        QTest::newRow("channel error") << 2;
        QTest::newRow("join refused") << 3;
        QTest::newRow("heartbeat unanswered") << 4;
        QTest::newRow("initial read fails") << 5;
    }
    // Codes 0, 1, 2 and 4 break a feed that is already running, after its first list; codes 3 and
    // 5 prime the fake to fail the join or the first REST read with status 500 before the feed
    // starts.
    void failures() {
        QFETCH(int, how);
        if (how == 3) fake_->failNext("realtime:join", 1);
        if (how == 5) fake_->failNext("/rest/v1/recordings", 1, 500);
        LiveFeed feed(client_.get(), mine());
        QSignalSpy lists(&feed, &LiveFeed::rows);
        QSignalSpy failures(&feed, &LiveFeed::failed);
        feed.start();
        if (how <= 2 || how == 4) {
            QVERIFY(lists.wait());
            if (how == 0) fake_->dropLiveSockets();
            if (how == 1) fake_->closeLiveChannels(fakes::FakeBackend::ChannelEnd::Closed);
            if (how == 2) fake_->closeLiveChannels(fakes::FakeBackend::ChannelEnd::Errored);
            if (how == 4) fake_->setHeartbeatReplies(false);
        }
        // Exactly one failure signal is expected; the extra 50 ms wait checks that the same
        // failure is not reported a second time.
        QTRY_COMPARE(failures.size(), 1);
        QTest::qWait(50);
        QCOMPARE(failures.size(), 1);
    }

    // With the fake closed, the feed must still report exactly one failure; the 3000 ms limit
    // leaves room over the 1000 ms joinTimeoutMs set in init.
    void aJoinThatNeverCompletesTimesOut() {
        fake_->close();
        LiveFeed feed(client_.get(), mine());
        QSignalSpy failures(&feed, &LiveFeed::failed);
        feed.start();
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 3000);
    }

    // Two feeds on different tables must use one socket with two channels, and once both are
    // destroyed at the end of the block the socket must go away.
    void feedsShareOneSocketAndLeaveWhenDone() {
        {
            LiveFeed a(client_.get(), mine());
            FeedSpec other = mine();
            other.table = "tasks";
            LiveFeed b(client_.get(), other);
            QSignalSpy la(&a, &LiveFeed::rows), lb(&b, &LiveFeed::rows);
            a.start();
            b.start();
            QTRY_VERIFY(la.size() == 1 && lb.size() == 1);
            QCOMPARE(fake_->liveSocketCount(), 1);
            QCOMPARE(fake_->liveChannelCount(), 2);
        }
        // Polled, since leaving and closing happen after the feeds are destroyed.
        QTRY_COMPARE(fake_->liveSocketCount(), 0);
    }

    // With truncation on, the change the fake sends is incomplete, so the feed must read the table
    // again in full: exactly one more GET, and the list shows the new title.
    void aTruncatedChangeIsReadAgainInFull() {
        const auto a = fake_->insertRow("recordings", QJsonObject{{"user_id", uid_}, {"title", "A"}});
        LiveFeed feed(client_.get(), mine());
        QSignalSpy lists(&feed, &LiveFeed::rows);
        feed.start();
        QVERIFY(lists.wait());
        // Counted after the first list, so only the read caused by the change is measured.
        const int reads = fake_->count("GET", "/rest/v1/recordings");
        fake_->setTruncateChanges(true);
        fake_->updateRow("recordings", a.value("id").toString(), QJsonObject{{"title", "A, длинная"}});
        QVERIFY(lists.wait());
        QCOMPARE(fake_->count("GET", "/rest/v1/recordings"), reads + 1);
        QCOMPARE(titles(lists.last().first().toJsonArray()), QStringList{"A, длинная"});
    }

    // sortRows sorts the array in place. Ascending, the null goes last, giving [a, b, null]; the
    // second sort starts from that result, and descending puts the null first: [null, b, a].
    void nullsSortLastAscendingAndFirstDescending() {
        QJsonArray rows{QJsonObject{{"t", QJsonValue()}}, QJsonObject{{"t", "b"}}, QJsonObject{{"t", "a"}}};
        FeedSpec asc;
        asc.order = {{"t", true}};
        LiveFeed::sortRows(rows, asc);
        QCOMPARE(rows.at(0).toObject().value("t").toString(), QStringLiteral("a"));
        QVERIFY(rows.at(2).toObject().value("t").isNull());
        FeedSpec desc;
        desc.order = {{"t", false}};
        LiveFeed::sortRows(rows, desc);
        QVERIFY(rows.at(0).toObject().value("t").isNull());
        QCOMPARE(rows.at(1).toObject().value("t").toString(), QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(BackendLiveTest)
#include "test_backend_live.moc"
