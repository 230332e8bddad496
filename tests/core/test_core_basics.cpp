/*
 * Checks the core helpers one at a time: observable values tied to a context object, the
 * preferences singleton with its rereads, write failures and damaged files, launched coroutines
 * that report failures, a manual clock that records waits instead of sleeping, and JSON text
 * conversion and ISO time parsing. The preferences tests share one singleton, and each points it
 * at a fresh temporary folder with useFolder, which also reads the file there again. The clock
 * test installs its clock globally and resets it with nullptr afterwards, so later tests get the
 * normal clock back.
 */
#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"
#include "core/launch.h"
#include "core/observable.h"
#include "core/preferences.h"
#include "support/coro_test.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

class CoreBasics : public QObject {
    Q_OBJECT
private slots:
    // The subscription lives only as long as ctx; once ctx is destroyed, set(7) no longer calls
    // the lambda, so seen stays 5 while value() still changes.
    void observableEndsWithItsContext() {
        core::Observable<int> v(1);
        int seen = 0;
        {
            QObject ctx;
            v.subscribe(&ctx, [&](int x) { seen = x; });
            v.set(5);
            QCOMPARE(seen, 5);
        }
        v.set(7);
        QCOMPARE(seen, 5);
        QCOMPARE(v.value(), 7);
    }

    // Calling useFolder again on the same path reads the file from disk, so the checks below prove
    // the values reached the file, not only memory.
    void preferencesAreWrittenWholeAndReadBack() {
        QTemporaryDir dir;
        auto& p = core::Preferences::instance();
        p.useFolder(dir.path());
        p.set(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        p.set(QStringLiteral("audio_keep_days"), 14);
        p.set(QStringLiteral("n_digest"), true);
        p.useFolder(dir.path());  // read again from disk
        QCOMPARE(p.string(QStringLiteral("theme_mode")).value(), QStringLiteral("dark"));
        QCOMPARE(p.integer(QStringLiteral("audio_keep_days")).value(), 14);
        QCOMPARE(p.boolean(QStringLiteral("n_digest")).value(), true);
        // A getter of another type reads a stored value as missing instead of converting it.
        QVERIFY(!p.boolean(QStringLiteral("theme_mode")).has_value());  // wrong type reads as missing
        // The file must be readable by neither group nor others.
        QCOMPARE(QFile(p.filePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions{});
        p.remove(QStringLiteral("n_digest"));
        p.useFolder(dir.path());
        QVERIFY(!p.contains(QStringLiteral("n_digest")));
    }

    // A write that cannot reach disk throws core::Error and is not kept in memory either.
    void unwritablePreferencesThrowAndKeepTheOldValue() {
        QTemporaryDir dir;
        auto& p = core::Preferences::instance();
        p.useFolder(dir.path());
        p.set(QStringLiteral("k"), 1);
        // A folder below a plain file cannot be created, whatever the rights of the user running the test.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The new folder would sit below a plain file, so the next set cannot write and throws.
        p.useFolder(dir.filePath(QStringLiteral("file/prefs")));
        QVERIFY_THROWS_EXCEPTION(core::Error, p.set(QStringLiteral("k"), 2));
        // The new folder holds no k, and the failed set of 2 did not add one.
        QVERIFY(!p.contains(QStringLiteral("k")));
    }

    // Invalid JSON in the file reads as no keys at all instead of failing, and the next set writes
    // a new file over it.
    void damagedPreferencesReadAsEmpty() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("preferences.json")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{not json");
        f.close();
        auto& p = core::Preferences::instance();
        p.useFolder(dir.path());
        QVERIFY(p.keys().isEmpty());
        p.set(QStringLiteral("a"), QStringLiteral("b"));  // and can be written again
        QCOMPARE(p.string(QStringLiteral("a")).value(), QStringLiteral("b"));
    }

    // Without a context, the thrown error's text reaches the callback after the 1 ms delay; with a
    // context deleted before the delay ends, the callback must not run, and the 50 ms wait gives
    // the coroutine time to finish.
    void launchReportsFailuresOnlyWhileTheContextLives() {
        QString reported;
        auto failing = []() -> QCoro::Task<> {
            co_await core::delay(1ms);
            throw core::Error(QStringLiteral("Сеть недоступна"));
        };
        core::launch(failing(), [&](const QString& e) { reported = e; });
        QTRY_VERIFY(!reported.isEmpty());
        QCOMPARE(reported, QStringLiteral("Сеть недоступна"));

        reported.clear();
        auto* ctx = new QObject;
        core::launch(ctx, failing(), [&](const QString& e) { reported = e; });
        delete ctx;
        QTest::qWait(50);
        QVERIFY(reported.isEmpty());
    }

    // With the manual clock installed, each delay returns at once but is recorded and moves the
    // clock on: three waits of 1 + 2 + 4 = 7 s.
    void manualClockWaitsInstantly() {
        core::ManualClock clock;
        core::setClock(&clock);
        const auto start = core::now();
        testing::run([]() -> QCoro::Task<> {
            for (auto w : {1s, 2s, 4s}) co_await core::delay(w);
        }());
        core::setClock(nullptr);
        QCOMPARE(clock.waits.size(), size_t(3));
        QCOMPARE(start.secsTo(clock.now()), 7);
    }

    // Expected text forms: strings unchanged, integral numbers without .0, fractions in shortest
    // form, arrays as compact JSON, null as a null string.
    void textForm_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("string as is") << QJsonValue(QStringLiteral(" a ")) << QStringLiteral(" a ");
        QTest::newRow("integral number without .0") << QJsonValue(20.0) << QStringLiteral("20");
        QTest::newRow("fraction shortest") << QJsonValue(0.1) << QStringLiteral("0.1");
        QTest::newRow("bool") << QJsonValue(true) << QStringLiteral("true");
        QTest::newRow("list as compact json") << QJsonValue(QJsonArray{1, QStringLiteral("x")}) << QStringLiteral("[1,\"x\"]");
        QTest::newRow("null empty") << QJsonValue() << QString();
    }
    void textForm() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(core::json::textForm(value), text);
    }

    // Empty or non-date text throws. With Zone::AsWritten the written offset is honoured, and the
    // space-separated form with a short +03 offset is accepted: 10:00+03 is 07:00 UTC.
    void isoParsing() {
        QVERIFY_THROWS_EXCEPTION(core::Error, core::json::parseIso(QString()));
        QVERIFY_THROWS_EXCEPTION(core::Error, core::json::parseIso(QStringLiteral("вчера")));
        const auto t = core::json::parseIso(QStringLiteral("2025-03-01T10:00:00Z"), core::json::Zone::AsWritten);
        QCOMPARE(t.toUTC().time().hour(), 10);
        const auto pg = core::json::parseIso(QStringLiteral("2025-03-01 10:00:00+03"), core::json::Zone::AsWritten);
        QCOMPARE(pg.toUTC().time().hour(), 7);
    }
};

QTEST_GUILESS_MAIN(CoreBasics)
#include "test_core_basics.moc"
