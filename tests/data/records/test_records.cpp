// Reading rules of the recording, result and account records, the transcript grouping and the duration texts.
// Runs in Europe/Berlin (set by CTest), so conversions to local time and a summer-time change are observable.
#include "app/data/records/durations.h"
#include "app/data/records/english_profile.h"
#include "app/data/records/folder.h"
#include "app/data/records/local_time.h"
#include "app/data/records/profile.h"
#include "app/data/records/recording.h"
#include "app/data/records/space_item.h"
#include "app/data/records/summary.h"
#include "app/data/records/support_message.h"
#include "app/data/records/task_item.h"
#include "app/data/records/transcript.h"
#include "core/clock.h"
#include "core/error.h"

#include <QJsonDocument>
#include <QtTest>
#include <ctime>

using app::EventItem;
using app::Recording;
using app::Summary;

namespace {

// Parses a JSON fixture into an object and aborts the run with qFatal on a syntax error, so a
// mistyped fixture stops everything instead of turning into an empty object that some checks would
// quietly pass.
QJsonObject obj(const char* json) {
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(QByteArray(json), &err);
    if (err.error != QJsonParseError::NoError) qFatal("bad fixture: %s", json);
    return doc.object();
}

// Adds "id" and "recorded_at" only when the fixture lacks those keys, so each fixture holds just
// the fields it exercises. A key given as null is left in place, which lets rows check null
// handling.
QJsonObject recordingRow(const char* extra) {
    QJsonObject row = obj(extra);
    if (!row.contains(QStringLiteral("id"))) row.insert(QStringLiteral("id"), QStringLiteral("r1"));
    if (!row.contains(QStringLiteral("recorded_at")))
        row.insert(QStringLiteral("recorded_at"), QStringLiteral("2025-03-01T10:00:00Z"));
    return row;
}

// A date and time without a zone are taken as Qt local time, which is Berlin here. For example,
// local(2025, 3, 1, 11, 0) is the instant 10:00 UTC.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

QString optText(const std::optional<QString>& s) { return s ? *s : QStringLiteral("<none>"); }

}  // namespace

// Test slots for the record readers. Each "_data" slot fills a table, and QtTest runs the slot of
// the same name once for each row.
class Records : public QObject {
    Q_OBJECT
private slots:
    // Checks the zone that CTest sets. Every expected local hour below assumes Berlin's +1 winter
    // and +2 summer offsets, so a run in another zone would fail for unrelated reasons.
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin")); }

    // --- Recording -----------------------------------------------------------------------------------------

    void recordingDefaults_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("mode");
        // An empty row relies on recordingRow alone for "id" and "recorded_at". Every other field
        // must take its default.
        QTest::newRow("missing keys take defaults") << R"({})" << "meeting";
        QTest::newRow("null values take defaults")
            << R"({"title":null,"mode":null,"status":null,"favorite":null,"speaker_names":null,"marks":null})"
            << "meeting";
        // With no stored mode, the source "call" picks the "call" mode. Any other source, as in
        // the next row, gives "meeting".
        QTest::newRow("a call row defaults to the call mode") << R"({"source":"call"})" << "call";
        QTest::newRow("another source gives meeting") << R"({"source":"meet"})" << "meeting";
    }
    void recordingDefaults() {
        QFETCH(QString, row);
        QFETCH(QString, mode);
        const auto r = Recording::fromMap(recordingRow(row.toUtf8().constData()));
        QCOMPARE(r.id, QStringLiteral("r1"));
        // The default title is a fixed Russian text, and a null title gets it too.
        QCOMPARE(r.title, QStringLiteral("Новая запись"));
        QCOMPARE(r.mode, mode);
        QCOMPARE(r.status, QStringLiteral("uploading"));
        QVERIFY(!r.favorite);
        QVERIFY(r.speakerNames.isEmpty());
        QVERIFY(r.marks.isEmpty());
        QVERIFY(!r.stage && !r.error && !r.localAudio && !r.durationSec && !r.folderId && !r.suggestedFolderId);
        QVERIFY(!r.processedAt);
        // The default status "uploading" counts as in progress, which matches the table in
        // inProgress_data.
        QVERIFY(r.inProgress());
    }

    void recordingFullRow() {
        const auto r = Recording::fromMap(obj(R"({
            "id":"r9","title":"Созвон","mode":"lecture","source":"call","status":"ready","stage":"summarizing",
            "error":"нет звука","local_audio":"/a/rec_1.m4a","duration_sec":125,"speaker_names":{"1":"Иван"},
            "folder_id":"f1","suggested_folder_id":"f2","favorite":true,
            "recorded_at":"2025-03-01T10:00:00Z","processed_at":"2025-07-01T10:00:00.250+00:00",
            "marks":[{"type":"important","t":3},"photo",5,null,[1],{"type":"photo","t":9,"path":"/p/1.jpg"}]})"));
        // The fixture's marks hold six entries, and of those only the two JSON objects are kept.
        QCOMPARE(r.mode, QStringLiteral("lecture"));  // a stored mode wins over the source
        QCOMPARE(r.durationSec.value(), 125);
        QCOMPARE(optText(r.localAudio), QStringLiteral("/a/rec_1.m4a"));
        QCOMPARE(optText(r.suggestedFolderId), QStringLiteral("f2"));
        QVERIFY(r.favorite);
        // Converted to local time: winter (+1) and summer (+2) offsets of Berlin.
        QCOMPARE(r.recordedAt.timeZone(), QTimeZone::systemTimeZone());
        // 10:00Z on 1 March falls in Berlin winter time (+1), so it reads as 11:00 local.
        QCOMPARE(r.recordedAt, local(2025, 3, 1, 11, 0));
        QCOMPARE(r.recordedAt.time(), QTime(11, 0));
        // 10:00:00.250Z on 1 July is summer time (+2), so the value reads as 12:00:00.250 and
        // keeps its milliseconds.
        QCOMPARE(r.processedAt->time(), QTime(12, 0, 0, 250));
        QCOMPARE(r.marks.size(), 2);
        // The kept marks stay in their original order, so index 1 is the second object, the photo
        // with a path.
        QCOMPARE(r.marks.at(1).toObject().value(QStringLiteral("path")).toString(), QStringLiteral("/p/1.jpg"));
        // The status "ready" does not count as in progress.
        QVERIFY(!r.inProgress());
    }

    // Every row here must throw core::Error: a required key is missing or null, or a value has the
    // wrong JSON type. A processed_at that is present but not a date also fails, while a missing
    // or null one does not.
    void recordingReadingFails_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("no id") << R"({"recorded_at":"2025-03-01T10:00:00Z"})";
        QTest::newRow("no recorded_at") << R"({"id":"r1"})";
        QTest::newRow("null recorded_at") << R"({"id":"r1","recorded_at":null})";
        QTest::newRow("recorded_at not a date") << R"({"id":"r1","recorded_at":"вчера"})";
        QTest::newRow("id a number") << R"({"id":7,"recorded_at":"2025-03-01T10:00:00Z"})";
        // A numeric title fails here, but an event's numeric title is read as text (see
        // eventTextForms).
        QTest::newRow("title a number") << R"({"id":"r1","title":5,"recorded_at":"2025-03-01T10:00:00Z"})";
        QTest::newRow("favorite a text") << R"({"id":"r1","favorite":"yes","recorded_at":"2025-03-01T10:00:00Z"})";
        QTest::newRow("duration a text") << R"({"id":"r1","duration_sec":"12","recorded_at":"2025-03-01T10:00:00Z"})";
        QTest::newRow("marks a text") << R"({"id":"r1","marks":"[]","recorded_at":"2025-03-01T10:00:00Z"})";
        QTest::newRow("speaker names a list") << R"({"id":"r1","speaker_names":[],"recorded_at":"2025-03-01T10:00:00Z"})";
        QTest::newRow("processed_at broken") << R"({"id":"r1","processed_at":"x","recorded_at":"2025-03-01T10:00:00Z"})";
    }
    void recordingReadingFails() {
        QFETCH(QString, row);
        QVERIFY_THROWS_EXCEPTION(core::Error, Recording::fromMap(obj(row.toUtf8().constData())));
    }

    // Names are looked up by the speaker number as a text key. A value that is blank after
    // trimming, including a lone non-breaking space, falls back to "Спикер N". Any other value is
    // returned exactly as stored, surrounding spaces and all.
    void speakerName_data() {
        QTest::addColumn<int>("speaker");
        QTest::addColumn<QString>("name");
        QTest::newRow("stored name") << 1 << "Иван";
        QTest::newRow("spaces around are kept") << 2 << " Анна ";
        QTest::newRow("only spaces falls back") << 3 << "Спикер 3";
        QTest::newRow("not named") << 4 << "Спикер 4";
        QTest::newRow("empty name falls back") << 5 << "Спикер 5";
        QTest::newRow("null falls back") << 6 << "Спикер 6";
        QTest::newRow("non-breaking space only falls back") << 7 << "Спикер 7";
    }
    void speakerName() {
        QFETCH(int, speaker);
        QFETCH(QString, name);
        // Speaker 4 has no key at all. Speakers 3, 5 and 6 cover spaces only, an empty string and
        // null.
        auto row = recordingRow(R"({"speaker_names":{"1":"Иван","2":" Анна ","3":"   ","5":"","6":null}})");
        auto names = row.value(QStringLiteral("speaker_names")).toObject();
        // Speaker 7's name is inserted after parsing, as a QString holding only U+00A0.
        names.insert(QStringLiteral("7"), QStringLiteral("\u00a0"));
        row.insert(QStringLiteral("speaker_names"), names);
        QCOMPARE(Recording::fromMap(row).speakerName(speaker), name);
    }

    // Only marks of type "photo" that have a non-null path and no non-null key count as pending.
    // In this fixture those are t=1 (no key) and t=3 (key null), giving 2. The photo with a key,
    // the two without a usable path and the "important" mark are not counted.
    void pendingPhotosCountsUnsentPhotoFiles() {
        const auto r = Recording::fromMap(recordingRow(R"({"marks":[
            {"type":"photo","t":1,"path":"/p/1.jpg"},
            {"type":"photo","t":2,"path":"/p/2.jpg","key":"u/r1/2.jpg"},
            {"type":"photo","t":3,"path":"/p/3.jpg","key":null},
            {"type":"photo","t":4},
            {"type":"photo","t":5,"path":null},
            {"type":"important","t":6,"path":"/p/6.jpg"}]})"));
        QCOMPARE(r.pendingPhotos(), 2);
    }

    void inProgress_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("busy");
        // Each status doubles as the row name. The first three count as in progress, and the rest
        // do not.
        for (const char* s : {"uploading", "queued", "processing"}) QTest::newRow(s) << s << true;
        for (const char* s : {"ready", "error", "deleted"}) QTest::newRow(s) << s << false;
    }
    void inProgress() {
        QFETCH(QString, status);
        QFETCH(bool, busy);
        auto row = recordingRow("{}");
        row.insert(QStringLiteral("status"), status);
        QCOMPARE(Recording::fromMap(row).inProgress(), busy);
    }

    // The zone read once must give what the C library gives for every instant: the wall-clock date and time and
    // the offset, on both sides of each change to and from summer time, in a zone whose rules changed for good,
    // in one with half-hour summer time, beyond the zone file's last transition and long before its first, and
    // for TZ values that are rules rather than names.
    void localTimeAgreesWithTheCLibrary_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<bool>("viaZone");  // the zone is used, not the C library's conversion
        // Adds one row for each instant, named "<tz> <instant>". viaZone defaults to true, so only
        // rule-style rows have to pass false.
        const auto rows = [](const char* tz, std::initializer_list<const char*> instants, bool viaZone = true) {
            for (const char* at : instants) QTest::addRow("%s %s", tz, at) << QByteArray(tz) << QString::fromLatin1(at) << viaZone;
        };
        // The Berlin instants cover the last millisecond before the spring change at 01:00Z and
        // the change itself. They cover the autumn change at 01:00Z, with 00:30Z and 01:30Z on
        // either side of the repeated hour. They also include far-future instants, a 1900 one
        // before the first transition, and the epoch.
        rows("Europe/Berlin", {"2025-03-30T00:59:59.999Z", "2025-03-30T01:00:00Z", "2025-10-26T00:30:00Z",
                               "2025-10-26T00:59:59Z", "2025-10-26T01:00:00Z", "2025-10-26T01:30:00Z",
                               "2100-07-01T12:00:00Z", "2300-01-01T00:00:00Z", "1950-06-01T12:00:00Z",
                               "1900-01-01T00:00:00Z", "1970-01-01T00:00:00Z"});
        // New York changes at 07:00Z in March and at 06:00Z in November. The 06:30Z row lies in
        // the second pass of the repeated hour.
        rows("America/New_York", {"2025-03-09T06:59:59Z", "2025-03-09T07:00:00Z", "2025-11-02T05:59:59Z",
                                  "2025-11-02T06:00:00Z", "2025-11-02T06:30:00Z"});
        // Lord Howe's summer time is only half an hour, so the offset goes between +10:30 and
        // +11:00, and the autumn change falls on a half hour (15:30Z).
        rows("Australia/Lord_Howe", {"2025-04-05T14:59:59Z", "2025-04-05T15:00:00Z", "2025-10-04T15:29:59Z",
                                     "2025-10-04T15:30:00Z"});
        // Moscow moved to permanent +4 in 2011 and back to +3 in 2014. The 2014 change repeats an
        // hour with no summer-time flag on either side.
        rows("Europe/Moscow", {"2011-03-26T22:59:59Z", "2011-03-26T23:00:00Z", "2014-10-25T21:59:59Z",
                               "2014-10-25T22:00:00Z", "2025-07-01T00:00:00Z"});
        // Kolkata is +5:30 all year, so 18:30:00Z is already midnight of 2 June locally, while one
        // second earlier is still 1 June.
        rows("Asia/Kolkata", {"2025-06-01T18:29:59Z", "2025-06-01T18:30:00Z"});
        rows("UTC", {"2025-06-01T00:00:00Z"});
        // A POSIX rule string rather than a zone name. It still goes through the zone path
        // (viaZone true).
        rows("EST5EDT,M3.2.0,M11.1.0", {"2025-03-09T06:59:59Z", "2025-03-09T07:00:00Z", "2025-11-02T06:00:00Z"});
        // The colon-prefixed form is only checked against the C library. The zone-specific checks
        // at the end are skipped.
        rows(":Europe/Berlin", {"2025-03-30T01:00:00Z", "2025-10-26T01:00:00Z"}, false);
    }
    void localTimeAgreesWithTheCLibrary() {
        QFETCH(QByteArray, tz);
        QFETCH(QString, utc);
        QFETCH(bool, viaZone);
        // The old TZ is saved so it can be put back. tzset makes the C library reread TZ, both
        // after the change and after the restore.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", tz);
        tzset();
        // ISODateWithMs reads the trailing "Z" as UTC, so t is an exact instant.
        const QDateTime t = QDateTime::fromString(utc, Qt::ISODateWithMs);
        QVERIFY(t.isValid());
        const QDateTime mine = app::localTime(t);
        // The C library's own answer for the instant (Qt's local time would work its offset out again from the
        // wall clock, which is ambiguous in an hour that repeats without a summer-time flag, as in Moscow 2014).
        const qint64 ms = t.toMSecsSinceEpoch();
        const std::time_t secs = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
        std::tm tm{};
        // localtime_r reports the C library's wall clock and offset for exactly this instant, with
        // no ambiguity in a repeated hour.
        QVERIFY(localtime_r(&secs, &tm));
        // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
        const QDate date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        const QTime time(tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms - qint64(secs) * 1000));
        // tm_gmtoff is seconds east of UTC, the same unit as QDateTime::offsetFromUtc.
        const int offset = int(tm.tm_gmtoff);
        // The fields are read while TZ is still set. A value in Qt local time would be worked out
        // again under whatever zone is current when it is read.
        const auto got = std::tuple(mine.date(), mine.time(), mine.offsetFromUtc(), mine.toMSecsSinceEpoch());
        // Made from the wall clock or converted, the value is the one Qt's own conversion to the zone gives.
        const QTimeZone zone = app::localZone();
        // If localZone gives an invalid zone, the result is a null QDateTime. That only matters
        // for rows that return at the viaZone check before using it.
        const QDateTime converted = zone.isValid() ? t.toTimeZone(zone) : QDateTime();
        // TZ is restored before any QCOMPARE. A failing comparison returns from the slot at once,
        // and would otherwise leave the changed zone in place for every later test.
        qputenv("TZ", before);
        tzset();
        QCOMPARE(std::get<0>(got), date);
        QCOMPARE(std::get<1>(got), time);
        QCOMPARE(std::get<2>(got), offset);
        // The instant itself must not move, only its presentation.
        QCOMPARE(std::get<3>(got), ms);
        // Rule-style TZ values end here, after the four checks against the C library.
        if (!viaZone) return;
        // The result must carry a real zone, not a fixed offset or Qt local time. The checks below
        // then need its zone, summer-time flag, ISO text and abbreviation ("t") to match Qt's own
        // conversion.
        QCOMPARE(mine.timeSpec(), Qt::TimeZone);
        QCOMPARE(mine.timeZone(), converted.timeZone());
        QCOMPARE(mine.isDaylightTime(), converted.isDaylightTime());
        QCOMPARE(mine.toString(Qt::ISODateWithMs), converted.toString(Qt::ISODateWithMs));
        QCOMPARE(mine.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")), converted.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")));
        // Adding 200 days must follow the zone's rules. From the Berlin spring instant, a value
        // pinned to a fixed +2 offset would land an hour away from the converted one in winter.
        QCOMPARE(mine.addDays(200).toMSecsSinceEpoch(), converted.addDays(200).toMSecsSinceEpoch());
    }

    // --- Summary -------------------------------------------------------------------------------------------

    void keyPointCleaning_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");  // empty: dropped from the summary
        // The rows expect a leading label, matched regardless of case, to be removed together with
        // the punctuation after it and any spaces. The label is "важно" or "типичная"/"частая"
        // followed by "ошибка". A colon or any kind of dash follows either label, and "!" follows
        // only "важно". Runs of spaces and non-breaking spaces count as spaces, and the rest is
        // trimmed.
        QTest::newRow("upper-case label") << "ВАЖНО: проверить формулы" << "проверить формулы";
        QTest::newRow("label alone is dropped") << "Важно:" << "";
        QTest::newRow("exclamation mark") << "Важно! Сдать до пятницы" << "Сдать до пятницы";
        QTest::newRow("typical mistake, em dash") << "  Типичная ошибка — путать знаки" << "путать знаки";
        QTest::newRow("frequent mistake, spaces and colon") << "частая   ошибка  :  x" << "x";
        QTest::newRow("en dash") << "важно – срок" << "срок";
        QTest::newRow("hyphen") << "Важно - срок" << "срок";
        QTest::newRow("non-breaking spaces") << "\u00a0Важно\u00a0:\u00a0срок\u00a0" << "срок";
        // Only the first label is removed, so a second "важно:" stays in the text.
        QTest::newRow("only the first label") << "Важно: важно: x" << "важно: x";
        // A label counts only at the start of the text, and only when punctuation follows it, as
        // the next two rows also show.
        QTest::newRow("label words later stay") << "Это важно: помнить" << "Это важно: помнить";
        QTest::newRow("no punctuation, no label") << "Важно сделать" << "Важно сделать";
        QTest::newRow("mistake needs punctuation") << "Типичная ошибка новичков" << "Типичная ошибка новичков";
        QTest::newRow("exclamation is only for важно") << "Частая ошибка! x" << "Частая ошибка! x";
        QTest::newRow("plain text trimmed") << "  формула  " << "формула";
        QTest::newRow("blank is dropped") << "   " << "";
    }
    void keyPointCleaning() {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        // Wraps the text in a single key point inside an otherwise empty summary row. An empty
        // expected value means the point must disappear from the list entirely.
        QJsonObject point;
        point.insert(QStringLiteral("text"), text);
        QJsonObject row;
        row.insert(QStringLiteral("key_points"), QJsonArray{point});
        const auto s = Summary::fromMap(row);
        if (cleaned.isEmpty()) {
            QVERIFY(s.keyPoints.isEmpty());
        } else {
            QCOMPARE(s.keyPoints.size(), 1);
            QCOMPARE(s.keyPoints.first().text, cleaned);
        }
    }

    void summaryKeepsOnlyUsableEntries() {
        // The fixture mixes usable entries with wrong-typed ones in every list, to show which are
        // turned into text and which are dropped.
        const auto s = Summary::fromMap(obj(R"({
            "recording_id": 42, "summary": "Итоги",
            "decisions": ["Запустить", 3, true, null], "open_questions": ["Когда?"],
            "responsibilities": [{"person":"Иван","area":"сервер"}, "Анна"],
            "key_points": [{"text":"Формула","kind":"formula","t_sec":12.9}, {"text":7}, "x", {"text":"Важно:"}],
            "sections": [{"title":"План","items":["a",2]}, {"title":"Пусто","items":[]}, {"title":"Нет"}, "s"],
            "explanations": [{"topic":"Интеграл","t_sec":5,"answer":"…"}, 1],
            "events": [{"title":"Контрольная","date":"2025-03-10","time":"9:05","kind":"test","t_sec":1},
                       {"title":"Сбор","date":"2025-3-1"},
                       {"title":"Дедлайн","date":"2025-03-12T18:00:00Z"}, "e"],
            "figures": [{"key":"u/r/1.jpg","t_sec":30,"caption":"Доска","section":"План","n":1},
                        {"caption":"без ключа"}, {"key":null}]})"));
        QCOMPARE(s.summary, QStringLiteral("Итоги"));
        // Decisions keep every entry. Numbers and booleans become their text, and null becomes an
        // empty string rather than being dropped.
        QCOMPARE(s.decisions, (QStringList{"Запустить", "3", "true", ""}));
        QCOMPARE(s.openQuestions, QStringList{"Когда?"});
        // Only the object entry counts as a responsibility, and the bare string is dropped.
        QCOMPARE(s.responsibilities.size(), 1);
        // Of four key points, two remain. {"text":7} is kept as "7". The bare string "x" is
        // dropped, and so is "Важно:", which is empty after label cleaning.
        QCOMPARE(s.keyPoints.size(), 2);
        QCOMPARE(s.keyPoints.at(0).kind, QStringLiteral("formula"));
        // t_sec 12.9 is truncated to 12.
        QCOMPARE(s.keyPoints.at(0).tSec.value(), 12);
        QCOMPARE(s.keyPoints.at(1).text, QStringLiteral("7"));
        // A point without a kind gets "note".
        QCOMPARE(s.keyPoints.at(1).kind, QStringLiteral("note"));
        QVERIFY(!s.keyPoints.at(1).tSec);
        // Only "План" survives. A section with an empty list or no items key is dropped, and so is
        // the non-object "s".
        QCOMPARE(s.sections.size(), 1);
        QCOMPARE(s.sections.first().title, QStringLiteral("План"));
        // Non-text items become text: 2 becomes "2".
        QCOMPARE(s.sections.first().items, (QStringList{"a", "2"}));
        QCOMPARE(s.explanations.size(), 1);
        QCOMPARE(s.events.size(), 2);  // the badly dated one alone is dropped
        // "Contрольная" comes first, so the kept events stay in their original order.
        QCOMPARE(s.events.at(0).title, QStringLiteral("Контрольная"));
        // The numeric recording_id 42 is passed to each event as the text "42".
        QCOMPARE(s.events.at(0).recordingId, QStringLiteral("42"));
        // Events read from a summary get no recording title.
        QVERIFY(!s.events.at(0).recordingTitle);
        // A full date-time text is accepted as an event date, as eventReading shows in detail.
        QCOMPARE(s.events.at(1).title, QStringLiteral("Дедлайн"));
        // An event without a kind gets "other".
        QCOMPARE(s.events.at(1).kind, QStringLiteral("other"));
        // Only figures with a non-null key are kept, so the one without a key and the null-key one
        // are dropped.
        QCOMPARE(s.figures.size(), 1);
        QCOMPARE(optText(s.figures.first().key), QStringLiteral("u/r/1.jpg"));
        QCOMPARE(s.figures.first().tSec.value(), 30);
        QCOMPARE(optText(s.figures.first().section), QStringLiteral("План"));
    }

    void summaryEmptyRowAndFailures_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("fails");
        QTest::newRow("empty row reads") << R"({})" << false;
        QTest::newRow("nulls read") << R"({"summary":null,"decisions":null,"events":null,"figures":null})" << false;
        QTest::newRow("summary a number") << R"({"summary":5})" << true;
        QTest::newRow("decisions a text") << R"({"decisions":"a"})" << true;
        QTest::newRow("sections a map") << R"({"sections":{}})" << true;
        QTest::newRow("section items a text") << R"({"sections":[{"title":"t","items":"a"}]})" << true;
        QTest::newRow("key point second a text") << R"({"key_points":[{"text":"a","t_sec":"5"}]})" << true;
        QTest::newRow("figure key a number") << R"({"figures":[{"key":5}]})" << true;
        // A dateless event inside a summary is dropped without an error. EventItem::fromMap on the
        // same row throws (see eventReading).
        QTest::newRow("event without a date is only dropped") << R"({"events":[{"title":"x"}]})" << false;
    }
    void summaryEmptyRowAndFailures() {
        QFETCH(QString, row);
        QFETCH(bool, fails);
        const auto m = obj(row.toUtf8().constData());
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(core::Error, Summary::fromMap(m));
        } else {
            const auto s = Summary::fromMap(m);
            // For each non-failing row, absent or null lists and text read as empty.
            QVERIFY(s.summary.isEmpty() && s.decisions.isEmpty() && s.events.isEmpty() && s.figures.isEmpty());
        }
    }

    void eventReading_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QDate>("date");  // null: the reading fails
        QTest::addColumn<QString>("time");
        // A time is kept as written only when it is one or two hour digits, a colon and two minute
        // digits. Any other time text leaves the time absent but still reads the date.
        QTest::newRow("plain date, short hour") << R"({"date":"2025-03-10","time":"9:05"})" << QDate(2025, 3, 10) << "9:05";
        QTest::newRow("two-digit hour") << R"({"date":"2025-03-10","time":"09:05"})" << QDate(2025, 3, 10) << "09:05";
        // Only "2025-03-10" is used, and the offset is ignored. Converting instead would give
        // 04:30Z, which is 05:30 on 11 March in Berlin.
        QTest::newRow("date-time text uses its first ten characters")
            << R"({"date":"2025-03-10T23:30:00-05:00"})" << QDate(2025, 3, 10) << "<none>";
        QTest::newRow("seconds give no time") << R"({"date":"2025-03-10","time":"09:05:00"})" << QDate(2025, 3, 10) << "<none>";
        QTest::newRow("dot gives no time") << R"({"date":"2025-03-10","time":"9.05"})" << QDate(2025, 3, 10) << "<none>";
        QTest::newRow("final newline gives no time") << R"({"date":"2025-03-10","time":"9:05\n"})" << QDate(2025, 3, 10) << "<none>";
        QTest::newRow("leading space gives no time") << R"({"date":"2025-03-10","time":" 9:05"})" << QDate(2025, 3, 10) << "<none>";
        QTest::newRow("three-digit hour gives no time") << R"({"date":"2025-03-10","time":"109:05"})" << QDate(2025, 3, 10) << "<none>";
        QTest::newRow("number time gives no time") << R"({"date":"2025-03-10","time":905})" << QDate(2025, 3, 10) << "<none>";
        // The digits must be ASCII: Arabic-Indic digits are rejected even though they are digits.
        QTest::newRow("Arabic-Indic digits give no time") << R"({"date":"2025-03-10","time":"٩:٠٥"})" << QDate(2025, 3, 10) << "<none>";
        // The date must be exactly yyyy-MM-dd in its first ten characters. "2025-3-10x" is ten
        // characters long and still fails.
        QTest::newRow("short date fails") << R"({"date":"2025-3-1"})" << QDate() << "";
        QTest::newRow("single-digit month padded to ten fails") << R"({"date":"2025-3-10x"})" << QDate() << "";
        QTest::newRow("impossible day fails") << R"({"date":"2025-02-30"})" << QDate() << "";
        QTest::newRow("slashes fail") << R"({"date":"2025/03/10"})" << QDate() << "";
        QTest::newRow("no date fails") << R"({"title":"x"})" << QDate() << "";
        QTest::newRow("null date fails") << R"({"date":null})" << QDate() << "";
        QTest::newRow("number date fails") << R"({"date":20250310})" << QDate() << "";
    }
    void eventReading() {
        QFETCH(QString, row);
        QFETCH(QDate, date);
        QFETCH(QString, time);
        const auto m = obj(row.toUtf8().constData());
        // A null QDate in the table marks the rows that must throw.
        if (date.isNull()) {
            QVERIFY_THROWS_EXCEPTION(core::Error, EventItem::fromMap(m, QStringLiteral("r1")));
            return;
        }
        // The third argument sets the recording title that the event carries.
        const auto e = EventItem::fromMap(m, QStringLiteral("r1"), QStringLiteral("Лекция"));
        QCOMPARE(e.date, QDateTime(date, QTime(0, 0)));
        // The date is local midnight, not UTC.
        QCOMPARE(e.date.timeSpec(), Qt::LocalTime);
        QCOMPARE(optText(e.time), time);
        QCOMPARE(e.recordingId, QStringLiteral("r1"));
        QCOMPARE(optText(e.recordingTitle), QStringLiteral("Лекция"));
        QCOMPARE(e.kind, QStringLiteral("other"));
    }

    void eventTextForms() {
        // A numeric title is turned into text, and a given kind is kept as is.
        const auto e = EventItem::fromMap(obj(R"({"title":12,"date":"2025-03-10","kind":"homework"})"), QStringLiteral("r"));
        QCOMPARE(e.title, QStringLiteral("12"));
        QCOMPARE(e.kind, QStringLiteral("homework"));
        // A missing title reads as empty rather than failing.
        QVERIFY(EventItem::fromMap(obj(R"({"date":"2025-03-10"})"), QStringLiteral("r")).title.isEmpty());
    }

    void eventStart_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("start");
        // start() adds the time's hours and minutes to the date's local midnight, so values out of
        // range carry over. For example, 23:75 is 23 h + 75 min = 24:15, which is 00:15 on the
        // next day.
        QTest::newRow("no time: the day") << "2025-03-10" << "" << local(2025, 3, 10);
        QTest::newRow("morning") << "2025-03-10" << "9:05" << local(2025, 3, 10, 9, 5);
        QTest::newRow("24:30 rolls to the next day") << "2025-03-10" << "24:30" << local(2025, 3, 11, 0, 30);
        QTest::newRow("minutes past 59 roll over") << "2025-03-10" << "23:75" << local(2025, 3, 11, 0, 15);
        // 2025 is not a leap year, so 25:00 on 28 February becomes 01:00 on 1 March.
        QTest::newRow("end of month rolls over") << "2025-02-28" << "25:00" << local(2025, 3, 1, 1, 0);
        // 30 March is Berlin's spring change date. 10:00 must stay 10:00 local and must not shift
        // by the hour that was skipped.
        QTest::newRow("summer-time day keeps the wall clock") << "2025-03-30" << "10:00" << local(2025, 3, 30, 10, 0);
        QTest::newRow("winter-time day keeps the wall clock") << "2025-10-26" << "21:00" << local(2025, 10, 26, 21, 0);
    }
    void eventStart() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDateTime, start);
        QJsonObject m;
        m.insert(QStringLiteral("date"), date);
        // An empty time in the table means the key is left out altogether.
        if (!time.isEmpty()) m.insert(QStringLiteral("time"), time);
        QCOMPARE(EventItem::fromMap(m, QStringLiteral("r")).start(), start);
    }

    // --- Transcript and durations --------------------------------------------------------------------------

    void segmentsGroupIntoTurns() {
        QList<app::Segment> segs;
        // Speakers 1, 1, 2, 1 give three turns. Only adjacent segments by the same speaker merge,
        // so the last segment starts a new turn and is not added to the first.
        const int speakers[] = {1, 1, 2, 1};
        for (int i = 0; i < 4; ++i) {
            QJsonObject m;
            m.insert(QStringLiteral("id"), i + 1);
            m.insert(QStringLiteral("speaker"), speakers[i]);
            m.insert(QStringLiteral("start_ms"), 1000 * (i + 1));
            m.insert(QStringLiteral("text"), QStringLiteral("t%1").arg(i + 1));
            segs.append(app::Segment::fromMap(m));
        }
        const auto turns = app::groupTurns(segs);
        QCOMPARE(turns.size(), 3);
        QCOMPARE(turns[0].speaker, 1);
        // A turn's start is the start of its first segment (1000), not of a later one (2000).
        QCOMPARE(turns[0].startMs, 1000);
        QCOMPARE(turns[0].texts, (QStringList{"t1", "t2"}));
        QCOMPARE(turns[1].speaker, 2);
        QCOMPARE(turns[1].startMs, 3000);
        QCOMPARE(turns[2].texts, QStringList{"t4"});
        // An empty segment list gives no turns.
        QVERIFY(app::groupTurns({}).isEmpty());
    }

    void segmentReadingFails_data() {
        QTest::addColumn<QString>("row");
        // Each row drops one required field or gives it the wrong JSON type.
        QTest::newRow("no id") << R"({"speaker":1,"start_ms":0,"text":"a"})";
        QTest::newRow("no speaker") << R"({"id":1,"start_ms":0,"text":"a"})";
        QTest::newRow("no start") << R"({"id":1,"speaker":1,"text":"a"})";
        QTest::newRow("no text") << R"({"id":1,"speaker":1,"start_ms":0})";
        QTest::newRow("speaker a text") << R"({"id":1,"speaker":"1","start_ms":0,"text":"a"})";
        QTest::newRow("text a number") << R"({"id":1,"speaker":1,"start_ms":0,"text":5})";
    }
    void segmentReadingFails() {
        QFETCH(QString, row);
        QVERIFY_THROWS_EXCEPTION(core::Error, app::Segment::fromMap(obj(row.toUtf8().constData())));
    }

    void durations_data() {
        QTest::addColumn<bool>("none");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // No value gives an empty text, while zero gives "00:00".
        QTest::newRow("none") << true << qint64(0) << "";
        QTest::newRow("zero") << false << qint64(0) << "00:00";
        // Below an hour the format is mm:ss with both parts padded. From an hour on, it is h:mm:ss
        // with unpadded hours. For example, 43389 = 12·3600 + 189 = 12 h 3 min 9 s.
        QTest::newRow("65 s") << false << qint64(65) << "01:05";
        QTest::newRow("3599 s") << false << qint64(3599) << "59:59";
        QTest::newRow("3600 s") << false << qint64(3600) << "1:00:00";
        QTest::newRow("43389 s") << false << qint64(43389) << "12:03:09";
        QTest::newRow("45129 s") << false << qint64(45129) << "12:32:09";
        QTest::newRow("100 hours") << false << qint64(360000) << "100:00:00";
        // A negative duration is shown as zero.
        QTest::newRow("negative reads as zero") << false << qint64(-65) << "00:00";
    }
    void durations() {
        QFETCH(bool, none);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(app::fmtDuration(none ? std::nullopt : std::optional<qint64>(seconds)), text);
    }

    void milliseconds_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("999 ms") << qint64(999) << "00:00";
        // Milliseconds are cut down to whole seconds, so 1999 ms shows as one second.
        QTest::newRow("1999 ms rounds toward zero") << qint64(1999) << "00:01";
        QTest::newRow("an hour") << qint64(3600000) << "1:00:00";
        QTest::newRow("negative") << qint64(-1500) << "00:00";
    }
    void milliseconds() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(app::fmtMs(ms), text);
    }

    // --- Account, shelf and other records ------------------------------------------------------------------

    void folderDefaultsAndTutor() {
        const auto f = app::Folder::fromMap(obj(R"({"id":"f1","name":"Физика"})"));
        // A folder without colour or kind gets this colour and "other", and its optional fields
        // stay absent.
        QCOMPARE(f.color, QStringLiteral("#8B7CFF"));
        QCOMPARE(f.kind, QStringLiteral("other"));
        QVERIFY(!f.space && !f.persona && !f.targetLang);
        QVERIFY(!f.isTutor());
        // This folder has both kind and space set to "tutor" and counts as a tutor folder.
        auto row = obj(R"({"id":"f2","name":"English","kind":"tutor","space":"tutor","target_lang":"en"})");
        row.insert(QStringLiteral("color"), QStringLiteral("#112233"));  // moc misreads "#" inside a raw string
        const auto t = app::Folder::fromMap(row);
        QVERIFY(t.isTutor());
        QCOMPARE(t.color, QStringLiteral("#112233"));
        QCOMPARE(optText(t.targetLang), QStringLiteral("en"));
        // The comparison is case-sensitive, so "Tutor" as the space does not make a tutor folder.
        QVERIFY(!app::Folder::fromMap(obj(R"({"id":"f3","name":"x","space":"Tutor"})")).isTutor());
    }

    void profileReading() {
        // Null lists read as empty, and the flags and optional fields stay unset.
        const auto p = app::Profile::fromMap(obj(R"({"id":"u1","roles":null,"name_aliases":null,"default_mode":"lecture"})"));
        QVERIFY(p.roles.isEmpty() && p.nameAliases.isEmpty());
        QVERIFY(!p.onboarded && !p.isAdmin && !p.displayName && !p.grade);
        // This row has no id and still reads.
        const auto q = app::Profile::fromMap(obj(
            R"({"display_name":"Вера","name_aliases":["Верочка"],"roles":["school","tutor"],"grade":9,"onboarded":true,"is_admin":true})"));
        QCOMPARE(q.roles, (QStringList{"school", "tutor"}));
        // grade is an optional number, present here.
        QCOMPARE(q.grade.value(), 9);
        QVERIFY(q.onboarded && q.isAdmin);
    }

    void accountReadingFails_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("row");
        // Each row must make its record's reader throw core::Error.
        QTest::newRow("folder without name") << "folder" << R"({"id":"f1"})";
        QTest::newRow("folder colour a number") << "folder" << R"({"id":"f1","name":"x","color":1})";
        QTest::newRow("profile role a number") << "profile" << R"({"roles":["school",1]})";
        QTest::newRow("profile onboarded a text") << "profile" << R"({"onboarded":"true"})";
        QTest::newRow("task without text") << "task" << R"({"id":"t1"})";
        QTest::newRow("task bad due date") << "task" << R"({"id":"t1","text":"x","due_date":"завтра"})";
        QTest::newRow("space item without type") << "space" << R"({"id":"s1"})";
        QTest::newRow("space item times a text") << "space" << R"({"id":"s1","type":"word","times":"2"})";
        QTest::newRow("support without created_at") << "support" << R"({"id":"m1","direction":"in"})";
        QTest::newRow("english day a text") << "english" << R"({"days":["1"]})";
        QTest::newRow("english minutes a text") << "english" << R"({"minutes":"15"})";
        QTest::newRow("english level a number") << "english" << R"({"level":2})";
    }
    void accountReadingFails() {
        QFETCH(QString, record);
        QFETCH(QString, row);
        const auto m = obj(row.toUtf8().constData());
        // Picks the reader by the record name in the row. Any name not listed falls through to the
        // English profile.
        const auto read = [&] {
            if (record == QLatin1String("folder")) app::Folder::fromMap(m);
            else if (record == QLatin1String("profile")) app::Profile::fromMap(m);
            else if (record == QLatin1String("task")) app::TaskItem::fromMap(m);
            else if (record == QLatin1String("space")) app::SpaceItem::fromMap(m);
            else if (record == QLatin1String("support")) app::SupportMsg::fromMap(m);
            else app::EnglishProfile::fromMap(m);
        };
        QVERIFY_THROWS_EXCEPTION(core::Error, read());
    }

    void taskDueDateIsReadAsWritten() {
        const auto plain = app::TaskItem::fromMap(obj(R"({"id":"t1","text":"Сдать отчёт","due_date":"2025-03-05"})"));
        // A plain date becomes local midnight.
        QCOMPARE(plain.dueDate.value(), local(2025, 3, 5));
        QVERIFY(!plain.forMe && !plain.done && !plain.recordingId);
        const auto utc = app::TaskItem::fromMap(
            obj(R"({"id":"t2","text":"x","due_date":"2025-03-05T23:30:00Z","for_me":true,"done":true,"recording_id":"r1"})"));
        // Not moved to local time (which would be the next day in Berlin).
        QCOMPARE(utc.dueDate->date(), QDate(2025, 3, 5));
        QCOMPARE(utc.dueDate->time(), QTime(23, 30));
        QVERIFY(utc.forMe && utc.done);
    }

    void spaceItemReading() {
        const auto s = app::SpaceItem::fromMap(obj(R"({"id":"s1","type":"mistake"})"));
        // A missing "times" defaults to 1, and text, learned, t_sec and fix stay empty or unset.
        QCOMPARE(s.times, 1);
        QVERIFY(s.text.isEmpty() && !s.learned && !s.tSec && !s.fix);
        const auto w = app::SpaceItem::fromMap(
            obj(R"({"id":"s2","type":"word","text":"apple","fix":"яблоко","t_sec":61,"times":3,"learned":true})"));
        QCOMPARE(w.times, 3);
        QCOMPARE(w.tSec.value(), 61);
        QVERIFY(w.learned);
    }

    void supportMessageDirection_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("mine");
        // Only the exact text "in" marks the user's own message. Any other value, other casing or
        // no value at all does not.
        QTest::newRow("in is the user's") << R"({"direction":"in"})" << true;
        QTest::newRow("out is the staff's") << R"({"direction":"out"})" << false;
        QTest::newRow("anything else is the staff's") << R"({"direction":"x"})" << false;
        QTest::newRow("upper case is not in") << R"({"direction":"IN"})" << false;
        QTest::newRow("missing is the staff's") << R"({})" << false;
    }
    void supportMessageDirection() {
        QFETCH(QString, row);
        QFETCH(bool, mine);
        auto m = obj(row.toUtf8().constData());
        // id and created_at are required, so the same values are added to every row. A missing
        // created_at fails in accountReadingFails.
        m.insert(QStringLiteral("id"), QStringLiteral("m1"));
        m.insert(QStringLiteral("created_at"), QStringLiteral("2025-07-01T08:00:00Z"));
        QCOMPARE(app::SupportMsg::fromMap(m).mine, mine);
    }

    void supportMessageReading() {
        const auto s = app::SupportMsg::fromMap(
            obj(R"({"id":"m1","direction":"out","text":404,"created_at":"2025-07-01T08:00:00Z","read_at":"2025-07-01T09:00:00Z"})"));
        // A numeric text is turned into text.
        QCOMPARE(s.text, QStringLiteral("404"));
        // 08:00Z and 09:00Z in July are 10:00 and 11:00 in Berlin summer time.
        QCOMPARE(s.createdAt, local(2025, 7, 1, 10, 0));
        QCOMPARE(s.readAt.value(), local(2025, 7, 1, 11, 0));
        const auto e = app::SupportMsg::fromMap(obj(R"({"id":"m2","created_at":"2025-07-01T08:00:00Z"})"));
        // Text and read_at are optional.
        QVERIFY(e.text.isEmpty() && !e.readAt);
    }

    void englishProfileReadDefaultsDifferFromNewSettings() {
        // Numbers are truncated toward zero: 3.9 becomes 3, -2.5 becomes -2, and 20.7 minutes
        // becomes 20. A row without a time leaves the time absent.
        const auto read = app::EnglishProfile::fromMap(obj(R"({"user_id":"u1","minutes":20.0,"days":[1,3.9,-2.5]})"));
        QCOMPARE(read.minutes, 20);
        QCOMPARE(read.days, (QList<int>{1, 3, -2}));
        QVERIFY(!read.time);
        QCOMPARE(read.level, QStringLiteral("B1"));
        QCOMPARE(read.goal, QStringLiteral("speak"));
        QCOMPARE(read.correction, QStringLiteral("end"));
        QCOMPARE(read.explainLang, QStringLiteral("ru"));
        QCOMPARE(app::EnglishProfile::fromMap(obj(R"({"minutes":20.7})")).minutes, 20);

        // A profile built from a list of days gets the 19:00 time and 15 minutes, unlike a read
        // one.
        const app::EnglishProfile fresh(QList<int>{1, 3, 5});
        QCOMPARE(optText(fresh.time), QStringLiteral("19:00"));
        QCOMPARE(fresh.days, (QList<int>{1, 3, 5}));
        QCOMPARE(fresh.minutes, 15);
        QCOMPARE(fresh.level, QStringLiteral("B1"));
    }

    void englishProfileRowIsStampedInUtc() {
        // 12:34:56.789 local in July is 10:34:56.789 UTC.
        core::ManualClock clock(QDateTime(QDate(2025, 7, 1), QTime(12, 34, 56, 789)));  // local, summer: UTC+2
        core::setClock(&clock);
        auto e = app::EnglishProfile(QList<int>{2});
        e.interests = QStringList{"music"};
        const auto row = e.toMap();
        // The real clock is put back before any QCOMPARE, so a failed comparison cannot leave the
        // manual clock installed for later tests.
        core::setClock(nullptr);
        // updated_at is written in UTC with milliseconds and "Z", from the injected clock.
        QCOMPARE(row.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2025-07-01T10:34:56.789Z"));
        QCOMPARE(row.value(QStringLiteral("time")).toString(), QStringLiteral("19:00"));
        QCOMPARE(row.value(QStringLiteral("days")).toArray(), QJsonArray{2});
        QCOMPARE(row.value(QStringLiteral("interests")).toArray(), QJsonArray{QStringLiteral("music")});
        QCOMPARE(row.value(QStringLiteral("explain_lang")).toString(), QStringLiteral("ru"));
        QVERIFY(!row.contains(QStringLiteral("user_id")));
        // The written row has nine keys and no user_id.
        QCOMPARE(row.size(), 9);
        // A profile read without a time writes it as null, and reads back the same.
        const auto noTime = app::EnglishProfile().toMap();
        QVERIFY(noTime.value(QStringLiteral("time")).isNull());
        QVERIFY(!app::EnglishProfile::fromMap(noTime).time);
    }
};

// Runs the suite without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(Records)
#include "test_records.moc"
