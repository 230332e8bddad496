// The iCalendar event file and the short date label, in a time zone with summer time. The written file is read
// back with Debian's python3-icalendar, a standard parser, so the file is checked by someone other than us.
#include "app/data/calendar/calendar.h"
#include "core/clock.h"
#include "core/config.h"
#include "engine/plugin_registry.h"
#include "plugins/url_launcher.h"
#include "support/coro_test.h"
#include "support/isolated_home.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

using app::CalendarService;
using app::EventItem;

namespace {

// Points at the isolated home that main creates on its own stack before the tests run, so
// fileLayout can check that the exported file lies under that home's root.
testing::IsolatedHome* gHome = nullptr;

// Takes the place of the URL launcher plugin: every URL handed over is kept in order and launch
// answers with accept, so export_ can find the written file and failures() can make opening it
// fail.
class RecordingLauncher : public plugins::UrlLauncher {
public:
    bool launch(const QUrl& url) override {
        urls << url;
        return accept;
    }
    QList<QUrl> urls;
    // Stays true except inside failures(), which sets it false for one add and back again.
    bool accept = true;
};

// An event on the given day at local midnight; a time string such as "9:30" makes it a timed
// event, and nullopt makes it an all-day one.
EventItem makeEvent(QDate day, std::optional<QString> time, QString title = QStringLiteral("Контрольная")) {
    EventItem e;
    e.recordingId = QStringLiteral("r1");
    e.title = std::move(title);
    e.date = QDateTime(day, QTime(0, 0));
    e.time = std::move(time);
    e.kind = QStringLiteral("test");
    return e;
}

// An unreadable or empty path gives an empty string, so a failed export shows up as a failed
// comparison rather than a crash.
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Lines are split on CRLF, the iCalendar line end, and the first line that starts with the prefix
// is returned, or an empty string if none does; "DTSTART" also matches "DTSTART;VALUE=DATE:...".
QString lineOf(const QString& ics, const QString& prefix) {
    for (const QString& l : ics.split(QStringLiteral("\r\n")))
        if (l.startsWith(prefix)) return l;
    return {};
}

// Parses the file with python3-icalendar; one line per value: summary, description, start, end.
QStringList parseWithIcalendar(const QString& path) {
    // The script fails unless there is exactly one VEVENT; decoding DTSTART and DTEND gives a UTC
    // datetime for a timed event and a plain date for an all-day one, and a line break inside the
    // summary prints as an extra output line.
    const QString script = QStringLiteral(
        "import sys, icalendar\n"
        "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
        "ev = [c for c in cal.walk('VEVENT')]\n"
        "assert len(ev) == 1, len(ev)\n"
        "e = ev[0]\n"
        "print(str(e['SUMMARY']))\n"
        "print(str(e['DESCRIPTION']))\n"
        "print(e.decoded('DTSTART').isoformat())\n"
        "print(e.decoded('DTEND').isoformat())\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // Up to 20 s; a timeout or a non-zero exit (a failed assertion, a missing module) logs stderr
    // and gives an empty list, which then fails the callers' size checks.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    // SkipEmptyParts drops the piece after the final newline, so the list holds exactly one item
    // per printed line.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// The clock starts at 30 March 2025, 10:00 local time; that day is already on summer time, UTC+2,
// so the file's stamp is 08:00 UTC.
class CalendarTest : public QObject {
    Q_OBJECT
    core::ManualClock clock_{QDateTime(QDate(2025, 3, 30), QTime(10, 0))};
    std::shared_ptr<RecordingLauncher> launcher_;

    // Runs add to its end and returns the local path of the one URL it launched; an empty string
    // if add failed or the launcher did not get exactly one more URL.
    QString export_(const EventItem& e, std::optional<QString> recordingTitle = std::nullopt) {
        const int before = int(launcher_->urls.size());
        if (!testing::run(CalendarService::add(e, std::move(recordingTitle)))) return {};
        if (launcher_->urls.size() != before + 1) return {};
        return launcher_->urls.last().toLocalFile();
    }

private slots:
    void initTestCase() {
        // 7200 s is UTC+2 in July; every expected UTC time and every summer-time edge case below
        // depends on that zone.
        QVERIFY2(QDateTime(QDate(2025, 7, 1), QTime(12, 0)).offsetFromUtc() == 7200, "the test runs in Europe/Berlin");
        // From here core::now() reads clock_; cleanupTestCase takes it away again.
        core::setClock(&clock_);
        // The UID line must end with this domain, as fileLayout's pattern checks.
        core::mutableConfig().calendarUidDomain = QStringLiteral("kelvora.example.com");
        launcher_ = std::make_shared<RecordingLauncher>();
        // add looks the launcher up in the registry; failures() removes it once and puts it back
        // so the later tests still find it.
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(launcher_);
    }
    void cleanupTestCase() { core::setClock(nullptr); }

    void timedEventInUtc_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // 9:30 local at UTC+2 is 07:30 UTC, and the end, one hour later, is 08:30 UTC; at UTC+1 in
        // January the same time is 08:30 UTC.
        QTest::newRow("summer time, UTC+2") << QDate(2025, 7, 10) << "20250710T073000Z" << "20250710T083000Z";
        QTest::newRow("winter time, UTC+1") << QDate(2025, 1, 10) << "20250110T083000Z" << "20250110T093000Z";
        // Clocks jump at 02:00 on 30 March, so 9:30 that day is already UTC+2, giving 07:30 UTC.
        QTest::newRow("the spring-forward day") << QDate(2025, 3, 30) << "20250330T073000Z" << "20250330T083000Z";
    }
    void timedEventInUtc() {
        QFETCH(QDate, day);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const QString path = export_(makeEvent(day, QStringLiteral("9:30")));
        QVERIFY(!path.isEmpty());
        const QString ics = readFile(path);
        // A timed start is written in UTC with a trailing Z, not with a zone parameter.
        QCOMPARE(lineOf(ics, "DTSTART"), "DTSTART:" + start);
        QCOMPARE(lineOf(ics, "DTEND"), "DTEND:" + end);
    }

    // The end of an all-day event is the next calendar date; on the 25-hour and 23-hour days,
    // adding 86400 s to local midnight would land on 23:00 of the same day or 01:00 of the day
    // after next, so these rows catch that mistake.
    void allDayEventEndsOnTheNextDate_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("plain day") << QDate(2025, 3, 7) << "20250307" << "20250308";
        QTest::newRow("month end") << QDate(2025, 1, 31) << "20250131" << "20250201";
        QTest::newRow("year end") << QDate(2025, 12, 31) << "20251231" << "20260101";
        QTest::newRow("25-hour day") << QDate(2025, 10, 26) << "20251026" << "20251027";
        QTest::newRow("23-hour day") << QDate(2025, 3, 30) << "20250330" << "20250331";
    }
    void allDayEventEndsOnTheNextDate() {
        QFETCH(QDate, day);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // There is no empty-path check here: a failed export reads as an empty string and both
        // comparisons fail.
        const QString ics = readFile(export_(makeEvent(day, std::nullopt)));
        QCOMPARE(lineOf(ics, "DTSTART"), "DTSTART;VALUE=DATE:" + start);
        QCOMPARE(lineOf(ics, "DTEND"), "DTEND;VALUE=DATE:" + end);
    }

    void fileLayout() {
        const QString path = export_(makeEvent(QDate(2025, 3, 7), std::nullopt, "Тест"));
        // The name is fixed, so every export overwrites the same file.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("kelvora_event.ics"));
        // In the user's own runtime folder, which nobody else may enter; never a shared name in /tmp.
        QVERIFY(path.startsWith(gHome->root() + QStringLiteral("/run/kelvora/")));
        // The folder holding the file must grant neither group nor others read permission.
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        const QString ics = readFile(path);
        // No CRLF after END:VCALENDAR, so the split below gives no empty last piece.
        QVERIFY(!ics.endsWith(QStringLiteral("\r\n")));
        const QStringList lines = ics.split(QStringLiteral("\r\n"));
        // Twelve lines: four opening lines, UID, DTSTAMP, DTSTART and DTEND (indexes 6 and 7, not
        // checked here), SUMMARY, DESCRIPTION and the two closing lines.
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.mid(0, 4), (QStringList{"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Kelvora//RU", "BEGIN:VEVENT"}));
        // At least 16 digits before the configured domain.
        QVERIFY(QRegularExpression(QStringLiteral("^UID:\\d{16,}@kelvora\\.example\\.com$")).match(lines[4]).hasMatch());
        // The test clock's 10:00 at UTC+2 gives 08:00 UTC.
        QCOMPARE(lines[5], QStringLiteral("DTSTAMP:20250330T080000Z"));
        QCOMPARE(lines[8], QStringLiteral("SUMMARY:Тест"));
        // With no recording title the description takes this plain form;
        // standardParserReadsTheFile shows the form with a title.
        QCOMPARE(lines[9], QStringLiteral("DESCRIPTION:Из записи Келвора"));
        QCOMPARE(lines.mid(10), (QStringList{"END:VEVENT", "END:VCALENDAR"}));
    }

    void escaping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("comma, semicolon, backslash, line feed")
            << "a,b;c\\d\ne" << "a\\,b\\;c\\\\d\\ne";
        // CRLF counts as one line break and becomes a single \n, and so does a lone CR.
        QTest::newRow("CR LF and a lone CR") << "one\r\ntwo\rthree" << "one\\ntwo\\nthree";
        // A CR turns into an escaped \n, so the text after it stays inside the value instead of
        // starting a property line of its own.
        QTest::newRow("a CR cannot start a property") << "x\rATTENDEE:evil" << "x\\nATTENDEE:evil";
        // Bytes 0x01, ESC and DEL are removed while the tab stays.
        QTest::newRow("other control characters dropped, tab kept") << QString("a\x01\x1b\tb\x7f") << "a\tb";
    }
    void escaping() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(CalendarService::escape(text), escaped);
    }

    void failures() {
        launcher_->accept = false;
        // add reports failure when the launcher refuses the URL.
        QVERIFY(!testing::run(CalendarService::add(makeEvent(QDate(2025, 3, 7), std::nullopt))));
        launcher_->accept = true;
        engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::UrlLauncher::kName));
        // add also reports failure when no URL launcher is registered at all.
        QVERIFY(!testing::run(CalendarService::add(makeEvent(QDate(2025, 3, 7), std::nullopt))));
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(launcher_);
    }

    // A standard parser reads what we write, with the right dates in this zone.
    void standardParserReadsTheFile() {
        // A comma, a semicolon, a backslash and a CRLF, all of which escape must encode for the
        // parser to give them back.
        const QString title = QStringLiteral("Сдать отчёт, часть 1; раздел \\ итог\r\nвторая строка");
        // With a recording title passed, the description quotes that title.
        QStringList v = parseWithIcalendar(export_(makeEvent(QDate(2025, 10, 26), QStringLiteral("9:30"), title),
                                                   QStringLiteral("Планёрка")));
        // The title's line break comes back as a line break, so it prints as two lines.
        QCOMPARE(v.size(), 5);
        QCOMPARE(v[0], QStringLiteral("Сдать отчёт, часть 1; раздел \\ итог"));
        QCOMPARE(v[1], QStringLiteral("вторая строка"));
        QCOMPARE(v[2], QStringLiteral("Из записи «Планёрка» — Келвора"));
        // Clocks fall back at 03:00 on 26 October, so 9:30 that day is UTC+1, giving 08:30 UTC.
        QCOMPARE(v[3], QStringLiteral("2025-10-26T08:30:00+00:00"));  // after the fall-back night: UTC+1
        QCOMPARE(v[4], QStringLiteral("2025-10-26T09:30:00+00:00"));
        // All-day on the 23-hour day: plain dates, ending on 31 March.
        v = parseWithIcalendar(export_(makeEvent(QDate(2025, 3, 30), std::nullopt, QStringLiteral("Олимпиада"))));
        QCOMPARE(v, (QStringList{"Олимпиада", "Из записи Келвора", "2025-03-30", "2025-03-31"}));
    }

    void dateLabel_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("label");
        // Saturday, 23:00: the next day is only an hour away, so the labels must go by calendar
        // date, not by hours left.
        const QDateTime sat(QDate(2025, 3, 8), QTime(23, 0));
        QTest::newRow("today") << sat << QDate(2025, 3, 8) << "" << "сегодня";
        QTest::newRow("tomorrow at 14:00") << sat << QDate(2025, 3, 9) << "14:00" << "завтра, 14:00";
        QTest::newRow("the day after") << sat << QDate(2025, 3, 10) << "" << "послезавтра";
        // A past day gets no relative word; it is shown with its weekday and date.
        QTest::newRow("yesterday has a weekday") << sat << QDate(2025, 3, 7) << "" << "пт, 7 мар.";
        // From 00:30 on 30 March to midnight on 31 March is 23 h because of the jump, yet the
        // label is still tomorrow's.
        QTest::newRow("tomorrow across spring-forward, 23 h away")
            << QDateTime(QDate(2025, 3, 30), QTime(0, 30)) << QDate(2025, 3, 31) << "" << "завтра";
        // From midnight on 26 October to midnight on 27 October is 25 h, more than a day's
        // seconds, and it is still tomorrow; the time string is appended as given, without a
        // leading zero.
        QTest::newRow("tomorrow after fall-back, 25 h away")
            << QDateTime(QDate(2025, 10, 26), QTime(0, 0)) << QDate(2025, 10, 27) << "9:05" << "завтра, 9:05";
    }
    void dateLabel() {
        QFETCH(QDateTime, now);
        QFETCH(QDate, day);
        QFETCH(QString, time);
        QFETCH(QString, label);
        // The clock is put back to its starting value afterwards; a failed comparison returns
        // early and skips that.
        clock_.setNow(now);
        // An empty time column stands for an all-day event.
        QCOMPARE(app::fmtEventDate(makeEvent(day, time.isEmpty() ? std::nullopt : std::optional<QString>(time))), label);
        clock_.setNow(QDateTime(QDate(2025, 3, 30), QTime(10, 0)));
    }
};

int main(int argc, char** argv) {
    // The isolated home is created before QCoreApplication and lives until main returns.
    testing::IsolatedHome home;
    gHome = &home;
    QCoreApplication app(argc, argv);
    CalendarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_calendar.moc"
