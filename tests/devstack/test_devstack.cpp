// The dev stack as a program: addresses and codes on its output, a queued recording walked through every status
// of processing to "ready" with the bundled results, a new summary in another mode, the support conversation in
// both directions, the admin option, and its state and the program's live lists across a restart.
#include "app/data/repo/repo.h"
#include "backend/backend.h"
#include "backend/live_feed.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

using namespace std::chrono_literals;

namespace {

// The status and stage of a recording row, as "status/stage".
QString statusOf(const QJsonObject& row) {
    return row.value("status").toString() + "/" + row.value("stage").toString();
}

}  // namespace

class DevstackTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString out_;
    QString url_;

    // The stack on a fresh port (or the given one), with its state in the test's folder; none when it did not
    // say where it listens.
    std::unique_ptr<QProcess> start(const QStringList& extra = {}, const QString& port = QStringLiteral("0")) {
        out_.clear();
        auto p = std::make_unique<QProcess>();
        p->setProgram(qEnvironmentVariable("KELVORA_DEVSTACK"));
        // A test that dies leaves no stack behind.
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        p->setArguments(QStringList{"--port", port, "--state", dir_.filePath("state"), "--step-ms", "50", "--anon-key", "k"} + extra);
        connect(p.get(), &QProcess::readyReadStandardOutput, this, [this, raw = p.get()] { out_ += QString::fromUtf8(raw->readAllStandardOutput()); });
        p->start();
        if (!p->waitForStarted()) return nullptr;
        static const QRegularExpression rx(QStringLiteral("backend  (http://127\\.0\\.0\\.1:\\d+)"));
        if (!testing::waitUntil([&] { return rx.match(out_).hasMatch(); })) {
            qWarning("the stack printed no address");
            return nullptr;
        }
        url_ = rx.match(out_).captured(1);
        return p;
    }
    static void stop(QProcess* p) {
        p->terminate();
        p->waitForFinished(3000);
    }
    // A client of the stack signed in as email with the code the stack prints; none when no code came.
    std::unique_ptr<backend::Client> signedIn(const QString& email = QStringLiteral("dev@example.com")) {
        auto c = testing::makeClient(url_, "k");
        const QRegularExpression code("one-time code for " + QRegularExpression::escape(email) + ": (\\d{6})");
        const QString uid = testing::signInWithCode(*c, email, [&] {
            if (testing::waitUntil([&] { return code.match(out_).hasMatch(); })) return code.match(out_).captured(1);
            qWarning("the stack printed no code for %s", qPrintable(email));
            return QString();
        });
        out_.remove(code);
        if (uid.isEmpty()) return nullptr;
        return c;
    }
    // A request to the stack with its key (and the client's session, when one is given); status and body.
    QPair<int, QJsonObject> call(backend::Client& c, const QByteArray& verb, const QString& path, const QJsonValue& body = {},
                                 QList<QPair<QByteArray, QByteArray>> headers = {}) {
        const auto r = testing::run(c.request(verb, QUrl(url_ + path), body, headers));
        return {r.status, QJsonDocument::fromJson(r.body).object()};
    }
    // A reply of the support team through the stack's own way in.
    int staffReply(backend::Client& c, const QString& email, const QString& text, const QByteArray& key = "k") {
        return call(c, "POST", "/dev/support/reply", QJsonObject{{"email", email}, {"text", text}}, {{"apikey", key}}).first;
    }
    // Each status/stage the recording's row goes through, as its live feed reports it, from now on.
    static std::unique_ptr<backend::LiveFeed> follow(backend::Client& c, const QString& id, QStringList* seen,
                                                     QJsonObject* last = nullptr) {
        backend::FeedSpec spec;
        spec.table = "recordings";
        spec.filterColumn = "id";
        spec.filterValue = id;
        auto feed = std::make_unique<backend::LiveFeed>(&c, spec);
        connect(feed.get(), &backend::LiveFeed::rows, feed.get(), [seen, last](const QJsonArray& rows) {
            if (rows.isEmpty()) return;
            const QString s = statusOf(rows.first().toObject());
            if (seen->isEmpty() || seen->last() != s) *seen << s;
            if (last) *last = rows.first().toObject();
        });
        feed->start();
        return feed;
    }

private slots:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariable("KELVORA_DEVSTACK").isEmpty());
        core::Preferences::instance().useFolder(dir_.filePath("prefs"));
    }
    void cleanup() { QDir(dir_.filePath("state")).removeRecursively(); }

    // Every status the processing view shows, one a step: transcription (which carries the estimate) before the
    // named stages.
    void aRecordingWalksToReadyAndTheStateSurvivesARestart() {
        auto stack = start();
        QVERIFY(stack);
        QVERIFY(out_.contains("anon key k"));
        QVERIFY(out_.contains(url_ + "/api"));
        QString recordingId;
        {
            const auto client = signedIn();
            QVERIFY(client);
            backend::Client& c = *client;
            QJsonObject row{{"status", "uploading"}, {"mode", "meeting"}, {"duration_sec", 600}};
            recordingId = testing::run(c.from("recordings").insertReturning(row)).value("id").toString();
            QStringList seen;
            const auto feed = follow(c, recordingId, &seen);
            QTRY_COMPARE(seen, QStringList{"uploading/"});
            QJsonObject queued{{"status", "queued"}, {"audio_path", "x/y.m4a"}};
            testing::run(c.from("recordings").eq("id", recordingId).update(queued));
            QTRY_COMPARE_WITH_TIMEOUT(seen.last(), QStringLiteral("ready/"), 5000);
            QCOMPARE(seen, (QStringList{"uploading/", "queued/", "processing/", "processing/diarizing",
                                        "processing/summarizing", "ready/"}));
            const auto summary = testing::run(c.from("summaries").eq("recording_id", recordingId).limit(1).get());
            QCOMPARE(summary.size(), 1);
            QVERIFY(!summary.at(0).toObject().value("summary").toString().isEmpty());
            const auto segments = testing::run(c.from("segments").eq("recording_id", recordingId).order("idx").get());
            QVERIFY(segments.size() >= 3);
            QVERIFY(segments.at(0).toObject().value("id").isDouble());
        }
        // Stopped right after the last change: the state written on the way out still has it.
        stop(stack.get());

        stack = start();
        QVERIFY(stack);
        const auto client = signedIn();
        QVERIFY(client);
        backend::Client& c = *client;
        const auto rows = testing::run(c.from("recordings").get());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value("id").toString(), recordingId);
        QCOMPARE(rows.at(0).toObject().value("status").toString(), QStringLiteral("ready"));
        stop(stack.get());
    }

    // A new summary in another mode: the mode changes, the summary stage runs again and the row is ready with a
    // new processing time; the transcript stays as it was.
    void aNewSummaryChangesTheModeAndRunsTheSummaryAgain() {
        auto stack = start();
        QVERIFY(stack);
        const auto client = signedIn();
        QVERIFY(client);
        backend::Client& c = *client;
        const QString id = testing::run(c.from("recordings").insertReturning({{"status", "queued"}, {"mode", "meeting"}})).value("id").toString();
        QStringList seen;
        QJsonObject row;
        const auto feed = follow(c, id, &seen, &row);
        QTRY_COMPARE_WITH_TIMEOUT(seen.isEmpty() ? QString() : seen.last(), QStringLiteral("ready/"), 5000);
        const QString processedAt = row.value("processed_at").toString();
        const auto segments = testing::run(c.from("segments").eq("recording_id", id).get());
        seen.clear();

        QTest::qWait(5);  // a processing time of its own
        const auto [status, body] = call(c, "POST", "/api/resummarize", QJsonObject{{"recording_id", id}, {"mode", "lecture"}});
        QCOMPARE(status, 200);
        // The new mode lands on the ready row first; then the summary stage, and ready again.
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"ready/", "processing/summarizing", "ready/"}), 5000);
        QCOMPARE(row.value("mode").toString(), QStringLiteral("lecture"));
        QVERIFY(row.value("processed_at").toString() != processedAt);
        QCOMPARE(testing::run(c.from("summaries").eq("recording_id", id).get()).size(), 1);
        QCOMPARE(testing::run(c.from("segments").eq("recording_id", id).get()), segments);
        stop(stack.get());
    }

    // The user's message is stored as their row; the team answers through the stack's own way in, which takes
    // only the stack's key and a known account.
    void theSupportConversationGoesBothWays() {
        auto stack = start();
        QVERIFY(stack);
        QVERIFY(out_.contains(url_ + "/dev/support/reply"));
        const auto client = signedIn();
        QVERIFY(client);
        backend::Client& c = *client;
        QCOMPARE(call(c, "POST", "/api/support", QJsonObject{{"text", "Не грузится запись"}, {"app_version", "1.0.10"}, {"device", "Linux"}}).first, 200);
        QCOMPARE(staffReply(c, "DEV@example.com", "Уже смотрим"), 201);
        QCOMPARE(staffReply(c, "dev@example.com", "без ключа", "wrong"), 401);
        QCOMPARE(staffReply(c, "nobody@example.com", "Кому это?"), 404);
        QCOMPARE(staffReply(c, "dev@example.com", "  "), 422);
        const auto rows = testing::run(c.from("support_messages").order("created_at").get());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value("direction").toString(), QStringLiteral("in"));
        QCOMPARE(rows.at(0).toObject().value("text").toString(), QStringLiteral("Не грузится запись"));
        QCOMPARE(rows.at(1).toObject().value("direction").toString(), QStringLiteral("out"));
        QCOMPARE(rows.at(1).toObject().value("text").toString(), QStringLiteral("Уже смотрим"));
        QVERIFY(rows.at(1).toObject().value("read_at").isNull());
        stop(stack.get());
    }

    // --admin gives the account the right everywhere: the profile's flag that the program reads, and the admin
    // API. An account that does not exist yet is made.
    void theAdminOptionSetsTheProfileFlag() {
        auto stack = start({"--admin", "boss@example.com"});
        QVERIFY(stack);
        const auto boss = signedIn("boss@example.com");
        QVERIFY(boss);
        const QString bossId = boss->auth().currentSession()->userId();
        const auto profile = testing::run(boss->from("profiles").eq("id", bossId).single());
        QCOMPARE(profile.value("is_admin"), QJsonValue(true));
        QCOMPARE(profile.value("onboarded"), QJsonValue(false));
        QCOMPARE(call(*boss, "GET", "/api/admin/stats").first, 200);

        const auto other = signedIn();
        QVERIFY(other);
        QCOMPARE(call(*other, "GET", "/api/admin/stats").first, 403);
        stop(stack.get());
    }

    // The program stays signed in across a restart of the stack, and its live lists come back by themselves with
    // what changed meanwhile; however long the stack is away, no wait between attempts grows past a few seconds.
    void liveListsComeBackAfterARestart() {
        auto stack = start();
        QVERIFY(stack);
        const QString port = QString::number(QUrl(url_).port());
        const auto client = signedIn();
        QVERIFY(client);
        core::ManualClock clock;
        core::setClock(&clock);
        app::Repo::setClient(client.get());
        auto ctx = std::make_unique<QObject>();
        QList<QStringList> lists;
        app::Repo::support(ctx.get(), [&](const QList<app::SupportMsg>& l) {
            QStringList texts;
            for (const auto& m : l) texts << m.text;
            lists << texts;
        });
        QTRY_COMPARE(lists.size(), 1);

        stop(stack.get());
        // Away long enough for the attempts to pile up.
        QTRY_VERIFY(clock.waits.size() >= 8);
        stack = start({}, port);
        QVERIFY(stack);
        QCOMPARE(staffReply(*client, "dev@example.com", "Мы снова здесь"), 201);
        QTRY_COMPARE(lists.last(), QStringList{"Мы снова здесь"});
        QCOMPARE(*std::max_element(clock.waits.begin(), clock.waits.end()), std::chrono::milliseconds(8s));

        ctx.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app::Repo::setClient(nullptr);
        core::setClock(nullptr);
        stop(stack.get());
    }
};

QTEST_GUILESS_MAIN(DevstackTest)
#include "test_devstack.moc"
