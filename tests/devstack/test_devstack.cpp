// The dev stack as a program: addresses and codes on its output, a queued recording walked to "ready" with the
// bundled results, and its state kept across a restart.
#include "backend/backend.h"
#include "core/preferences.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class DevstackTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString out_;

    std::unique_ptr<QProcess> start(QString* url) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(qEnvironmentVariable("KELVORA_DEVSTACK"));
        p->setArguments({"--port", "0", "--state", dir_.filePath("state"), "--step-ms", "50", "--anon-key", "k"});
        connect(p.get(), &QProcess::readyReadStandardOutput, this, [this, raw = p.get()] { out_ += QString::fromUtf8(raw->readAllStandardOutput()); });
        p->start();
        if (!p->waitForStarted()) return nullptr;
        static const QRegularExpression rx(QStringLiteral("backend  (http://127\\.0\\.0\\.1:\\d+)"));
        if (!testing::waitUntil([&] { return rx.match(out_).hasMatch(); })) return nullptr;
        *url = rx.match(out_).captured(1);
        return p;
    }
    static void stop(QProcess* p) {
        p->terminate();
        p->waitForFinished(3000);
    }
    // A client of the stack at url, signed in as dev@example.com with the code the stack prints; none when no
    // code came.
    std::unique_ptr<backend::Client> signedIn(const QString& url) {
        auto c = testing::makeClient(url, "k");
        static const QRegularExpression code(QStringLiteral("one-time code for dev@example.com: (\\d{6})"));
        const QString uid = testing::signInWithCode(*c, "dev@example.com", [&] {
            return testing::waitUntil([&] { return code.match(out_).hasMatch(); }) ? code.match(out_).captured(1) : QString();
        });
        if (uid.isEmpty()) return nullptr;
        return c;
    }

private slots:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariable("KELVORA_DEVSTACK").isEmpty());
        core::Preferences::instance().useFolder(dir_.filePath("prefs"));
    }

    void aRecordingWalksToReadyAndTheStateSurvivesARestart() {
        QString url;
        auto stack = start(&url);
        QVERIFY(stack);
        QVERIFY(out_.contains("anon key k"));
        QVERIFY(out_.contains(url + "/api"));
        QString recordingId;
        {
            const auto client = signedIn(url);
            QVERIFY(client);
            backend::Client& c = *client;
            QJsonObject row{{"status", "uploading"}, {"mode", "meeting"}};
            recordingId = testing::run(c.from("recordings").insertReturning(row)).value("id").toString();
            QJsonObject queued{{"status", "queued"}, {"audio_path", "x/y.m4a"}};
            testing::run(c.from("recordings").eq("id", recordingId).update(queued));

            // Each look notes the status and stage it found, so the steps on the way are seen too.
            QStringList seen;
            const auto status = [&] {
                const auto r = testing::run(c.from("recordings").eq("id", recordingId).single());
                const QString s = r.value("status").toString() + "/" + r.value("stage").toString();
                if (seen.isEmpty() || seen.last() != s) seen << s;
                return r.value("status").toString();
            };
            QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("ready"), 5000);
            QVERIFY(seen.contains("processing/diarizing") || seen.contains("processing/summarizing"));
            const auto summary = testing::run(c.from("summaries").eq("recording_id", recordingId).limit(1).get());
            QCOMPARE(summary.size(), 1);
            QVERIFY(!summary.at(0).toObject().value("summary").toString().isEmpty());
            const auto segments = testing::run(c.from("segments").eq("recording_id", recordingId).order("idx").get());
            QVERIFY(segments.size() >= 3);
            QVERIFY(segments.at(0).toObject().value("id").isDouble());
        }
        // Stopped right after the last change: the state written on the way out still has it.
        stop(stack.get());

        out_.clear();
        stack = start(&url);
        QVERIFY(stack);
        const auto client = signedIn(url);
        QVERIFY(client);
        backend::Client& c = *client;
        const auto rows = testing::run(c.from("recordings").get());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value("id").toString(), recordingId);
        QCOMPARE(rows.at(0).toObject().value("status").toString(), QStringLiteral("ready"));
        stop(stack.get());
    }
};

QTEST_GUILESS_MAIN(DevstackTest)
#include "test_devstack.moc"
