// A failure that a service absorbs says nothing by default and shows, with its text, on the service's own
// category once logging is switched on.
#include "app/data/delivery/outbox.h"
#include "app/data/meeting/meeting_link.h"
#include "app/data/records/summary.h"
#include "app/data/repo/repo.h"
#include "core/launch.h"
#include "support/coro_test.h"
#include "support/isolated_home.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QtTest>

namespace {

// Points at the IsolatedHome in main's frame, which is set before the application object exists.
testing::IsolatedHome* gHome = nullptr;
QStringList gLogged;  // "category: text" of every message of ours
// The handler installed before ours; keep forwards to it, and cleanupTestCase puts it back.
QtMessageHandler gPrevious = nullptr;

// Messages whose category starts with the application's prefix are only recorded, never printed.
// All others, including messages with no category, go to the previous handler if there is one.
void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (category.startsWith(QLatin1String("kelvora.")))
        gLogged << category + QStringLiteral(": ") + text;
    else if (gPrevious)
        gPrevious(type, context, text);
}

enum Failure { QueuedForNoService, PhotoAddressWithoutService, UnreadableSummaryEvent, BestEffortTask, MeetingLinkOffTheWeb };

// Triggers one failure that the service absorbs. A failed QVERIFY or QFAIL here returns only from
// provoke, so the caller checks currentTestFailed before going on.
void provoke(int failure) {
    switch (failure) {
    case QueuedForNoService:
        try {
            // No service is running, so create is expected to throw OutboxQueued; any other
            // outcome fails the row.
            testing::run(app::Outbox::create(12, std::nullopt, gHome->recordings() + QStringLiteral("/rec_7.m4a"), {},
                                             QStringLiteral("call")));
            QFAIL("the recording was not queued");
        } catch (const app::OutboxQueued&) {
        }
        break;
    case PhotoAddressWithoutService:
        QVERIFY(!testing::run(app::Repo::photoUrl(QStringLiteral("u1/r1/1.jpg"))));
        break;
    case UnreadableSummaryEvent: {
        // A date that cannot be read drops its event from the summary; fromMap itself does not
        // fail.
        const QJsonArray events{QJsonObject{{"title", "Созвон"}, {"date", "скоро"}}};
        QVERIFY(app::Summary::fromMap(QJsonObject{{"events", events}}).events.isEmpty());
        break;
    }
    case MeetingLinkOffTheWeb:
        QVERIFY(!app::MeetingLink::i().openWindow(QStringLiteral("javascript:alert(1)")));
        break;
    case BestEffortTask:
        // The coroutine throws when it first runs. launch absorbs the failure, which may be logged
        // only after launch has returned.
        core::launch([]() -> QCoro::Task<> {
            throw core::Error(QStringLiteral("шаг не удался"));
            co_return;
        }());
        break;
    }
}

}  // namespace

class LogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        gHome->usePreferences();
        gPrevious = qInstallMessageHandler(keep);
    }
    void cleanupTestCase() { qInstallMessageHandler(gPrevious); }
    // Clearing the rules after each row restores the default, in which these categories say
    // nothing.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void anAbsorbedFailureShowsOnItsCategoryOnlyWhenSwitchedOn_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        // The failure's own text, with the file it concerns, never more than its name.
        QTest::newRow("a recording queued while the service cannot be reached")
            << int(QueuedForNoService) << "kelvora.outbox" << "\"rec_7.m4a\" so it waits in the queue: \"Клиент сервера не запущен\"";
        QTest::newRow("a photo without a signed address") << int(PhotoAddressWithoutService)
                                                          << "kelvora.repo.recordings" << "Клиент сервера не запущен";
        QTest::newRow("an unreadable event of a summary left out")
            << int(UnreadableSummaryEvent) << "kelvora.records" << "Неверная дата события: «скоро»";
        QTest::newRow("a best-effort task that fails") << int(BestEffortTask) << "kelvora.core" << "шаг не удался";
        QTest::newRow("a meeting link that is no web address")
            << int(MeetingLinkOffTheWeb) << "kelvora.meeting" << "not an http(s) meeting link";
    }
    // Each failure is provoked twice. With the default rules nothing may be recorded; with every
    // app category switched on, a line on the expected category must contain the expected text.
    void anAbsorbedFailureShowsOnItsCategoryOnlyWhenSwitchedOn() {
        QFETCH(int, failure);
        QFETCH(QString, category);
        QFETCH(QString, text);
        gLogged.clear();
        provoke(failure);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(gLogged.isEmpty(), qPrintable(gLogged.join(QStringLiteral(" | "))));

        QLoggingCategory::setFilterRules(QStringLiteral("kelvora.*=true"));
        provoke(failure);
        if (QTest::currentTestFailed()) return;
        const auto shown = [&] {
            for (const QString& line : gLogged)
                if (line.startsWith(category + QStringLiteral(": ")) && line.contains(text)) return true;
            return false;
        };
        // QTRY_VERIFY2 keeps processing events until the line shows, which gives a launched task
        // time to fail.
        QTRY_VERIFY2(shown(), qPrintable(gLogged.join(QStringLiteral(" | "))));
        // No message may contain the temporary home's path, only file names.
        QVERIFY(!gLogged.join(QLatin1Char('\n')).contains(gHome->root()));
    }
};

int main(int argc, char** argv) {
    // The test decides what is switched on; a rule from the caller's environment would hide the default.
    qunsetenv("QT_LOGGING_RULES");
    testing::IsolatedHome home;
    gHome = &home;
    QCoreApplication app(argc, argv);
    LogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_log.moc"
