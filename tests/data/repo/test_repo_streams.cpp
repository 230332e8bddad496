// The live row streams of Repo against the fake backend: the retry waits (with a manual clock), shared feeds,
// the latest list for a new listener, one refresh after a network loss, and the rows each stream shows.
#include "app/data/repo/repo.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "support/coro_test.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using app::Repo;

class RepoStreamsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<fakes::FakeBackend> fake_;
    std::unique_ptr<backend::Client> client_;
    std::unique_ptr<core::ManualClock> clock_;
    QString uid_;

    void signIn() {
        testing::run(client_->auth().signInWithOtp("ann@example.com"));
        testing::run(client_->auth().verifyOtp("ann@example.com", fake_->lastCode("ann@example.com")));
        uid_ = client_->auth().currentSession()->userId();
    }
    QJsonObject addRecording(const QString& title, const QString& at) {
        return fake_->insertRow("recordings", QJsonObject{{"user_id", uid_}, {"title", title}, {"recorded_at", at}, {"status", "ready"}});
    }
    static QStringList titles(const QList<app::Recording>& list) {
        QStringList out;
        for (const auto& r : list) out << r.title;
        return out;
    }
    std::vector<std::chrono::milliseconds> waitsInSeconds(std::initializer_list<int> s) {
        std::vector<std::chrono::milliseconds> out;
        for (int v : s) out.push_back(std::chrono::seconds(v));
        return out;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        core::Preferences::instance().useFolder(dir_->path());
        fake_ = std::make_unique<fakes::FakeBackend>(QStringLiteral("test-anon-key"));
        QVERIFY(fake_->listen());
        backend::ClientOptions options;
        options.store = std::make_unique<backend::MemorySessionStore>();
        options.joinTimeoutMs = 1000;
        client_ = std::make_unique<backend::Client>(fake_->url(), QStringLiteral("test-anon-key"), std::move(options));
        client_->auth().setAutoRefresh(false);
        Repo::setClient(client_.get());
        testing::run(client_->auth().initialize());
        signIn();
        clock_ = std::make_unique<core::ManualClock>();
        core::setClock(clock_.get());
    }
    void cleanup() {
        core::setClock(nullptr);
        QTest::qWait(20);  // let cancelled streams leave
        Repo::setClient(nullptr);
        client_.reset();
        fake_.reset();
        dir_.reset();
    }

    void uidNeedsASignedInUser() {
        QCOMPARE(Repo::uid(), uid_);
        testing::run(client_->auth().signOut());
        QVERIFY_THROWS_EXCEPTION(core::Error, Repo::uid());
    }

    void failuresWaitLongerAndADeliveredListResetsTheWait() {
        addRecording("A", "2025-01-01T10:00:00Z");
        fake_->failNext("realtime:join", 4);
        QObject ctx;
        QList<QList<app::Recording>> lists;
        Repo::recordings(&ctx, [&](const QList<app::Recording>& l) { lists << l; });
        QVERIFY(testing::waitUntil([&] { return lists.size() == 1; }));
        QCOMPARE(clock_->waits, waitsInSeconds({1, 2, 4, 8}));
        QCOMPARE(fake_->refreshCount(), 4);  // a refresh before each retry

        fake_->closeLiveChannels();
        QVERIFY(testing::waitUntil([&] { return lists.size() == 2; }));
        QCOMPARE(clock_->waits, waitsInSeconds({1, 2, 4, 8, 1}));
        QCOMPARE(titles(lists.last()), QStringList{"A"});
    }

    void fromTheSixthFailureEveryWaitIsThirtySeconds() {
        fake_->failNext("realtime:join", 8);
        QObject ctx;
        int lists = 0;
        Repo::tasks(&ctx, [&](const QList<app::TaskItem>&) { ++lists; });
        QVERIFY(testing::waitUntil([&] { return lists == 1; }));
        QCOMPARE(clock_->waits, waitsInSeconds({1, 2, 4, 8, 16, 30, 30, 30}));
    }

    void recordingsLeaveOutDeletedRowsButOneRecordingKeepsThem() {
        const auto a = addRecording("A", "2025-01-01T10:00:00Z");
        addRecording("B", "2025-01-03T10:00:00Z");
        fake_->insertRow("recordings", QJsonObject{{"user_id", fake_->addUser("bob@example.com")}, {"title", "чужая"},
                                                   {"recorded_at", "2025-01-05T10:00:00Z"}});
        QObject ctx;
        QList<QList<app::Recording>> lists;
        QList<std::optional<app::Recording>> single;
        Repo::recordings(&ctx, [&](const QList<app::Recording>& l) { lists << l; });
        Repo::recording(a.value("id").toString(), &ctx, [&](const std::optional<app::Recording>& r) { single << r; });
        QVERIFY(testing::waitUntil([&] { return lists.size() == 1 && single.size() == 1; }));
        QCOMPARE(titles(lists.last()), (QStringList{"B", "A"}));

        addRecording("C", "2025-01-02T10:00:00Z");
        QVERIFY(testing::waitUntil([&] { return lists.size() == 2; }));
        QCOMPARE(titles(lists.last()), (QStringList{"B", "C", "A"}));

        fake_->updateRow("recordings", a.value("id").toString(), QJsonObject{{"title", "A2"}});
        QVERIFY(testing::waitUntil([&] { return lists.size() == 3 && single.size() == 2; }));
        QCOMPARE(titles(lists.last()), (QStringList{"B", "C", "A2"}));

        fake_->updateRow("recordings", a.value("id").toString(), QJsonObject{{"deleted_at", "2025-02-01T00:00:00Z"}});
        QVERIFY(testing::waitUntil([&] { return lists.size() == 4 && single.size() == 3; }));
        QCOMPARE(titles(lists.last()), (QStringList{"B", "C"}));
        QVERIFY(single.last());
        QCOMPARE(single.last()->title, QStringLiteral("A2"));

        fake_->deleteRow("recordings", a.value("id").toString());
        QVERIFY(testing::waitUntil([&] { return single.size() == 4; }));
        QVERIFY(!single.last());
    }

    void listenersShareOneFeedAndANewOneGetsTheLatestList() {
        addRecording("A", "2025-01-01T10:00:00Z");
        QObject first, second;
        QList<QStringList> a, b;
        Repo::recordings(&first, [&](const QList<app::Recording>& l) { a << titles(l); });
        QVERIFY(testing::waitUntil([&] { return a.size() == 1; }));
        const int reads = fake_->count("GET", "/rest/v1/recordings");
        Repo::recordings(&second, [&](const QList<app::Recording>& l) { b << titles(l); });
        QVERIFY(testing::waitUntil([&] { return b.size() == 1; }));
        QCOMPARE(b.first(), QStringList{"A"});
        QCOMPARE(fake_->count("GET", "/rest/v1/recordings"), reads);
        QCOMPARE(fake_->liveChannelCount(), 1);

        addRecording("B", "2025-01-02T10:00:00Z");
        QVERIFY(testing::waitUntil([&] { return a.size() == 2 && b.size() == 2; }));
        QCOMPARE(a.last(), b.last());
    }

    void threeFeedsAfterANetworkLossRefreshOnce() {
        QObject ctx;
        int rec = 0, tasks = 0, support = 0;
        Repo::recordings(&ctx, [&](const QList<app::Recording>&) { ++rec; });
        Repo::tasks(&ctx, [&](const QList<app::TaskItem>&) { ++tasks; });
        Repo::support(&ctx, [&](const QList<app::SupportMsg>&) { ++support; });
        QVERIFY(testing::waitUntil([&] { return rec == 1 && tasks == 1 && support == 1; }));
        const int before = fake_->refreshCount();
        fake_->dropLiveSockets();
        QVERIFY(testing::waitUntil([&] { return rec == 2 && tasks == 2 && support == 2; }));
        QCOMPARE(fake_->refreshCount(), before + 1);
        QVERIFY(client_->auth().currentSession());
    }

    void aStreamWithoutAUserRetriesUntilSomeoneSignsIn() {
        testing::run(client_->auth().signOut());
        QObject ctx;
        QList<QStringList> lists;
        Repo::recordings(&ctx, [&](const QList<app::Recording>& l) { lists << titles(l); });
        QVERIFY(testing::waitUntil([&] { return clock_->waits.size() >= 7; }));
        QVERIFY(lists.isEmpty());
        QCOMPARE(clock_->waits.back(), std::chrono::milliseconds(30s));
        signIn();
        addRecording("после входа", "2025-01-01T10:00:00Z");
        QVERIFY(testing::waitUntil([&] { return !lists.isEmpty() && lists.last() == QStringList{"после входа"}; }));
    }

    void nothingRunsOnceTheListenerIsGone() {
        {
            QObject ctx;
            int n = 0;
            Repo::recordings(&ctx, [&](const QList<app::Recording>&) { ++n; });
            QVERIFY(testing::waitUntil([&] { return n == 1; }));
            QCOMPARE(fake_->liveChannelCount(), 1);
        }
        QVERIFY(testing::waitUntil([&] { return fake_->liveChannelCount() == 0; }));
        const int reads = fake_->count("GET", "/rest/v1/recordings");
        fake_->dropLiveSockets();
        QTest::qWait(100);
        QCOMPARE(fake_->count("GET", "/rest/v1/recordings"), reads);
        QVERIFY(clock_->waits.empty());
    }
};

QTEST_GUILESS_MAIN(RepoStreamsTest)
#include "test_repo_streams.moc"
