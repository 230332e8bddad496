// The repository's recording operations against the fake backend over loopback: paging, photos, events, moves.
#include "app/data/repo/repo.h"
#include "core/error.h"
#include "data/repo/repo_rig.h"
#include "support/isolated_home.h"

#include <QCoreApplication>
#include <QtTest>

using app::EventItem;
using app::Repo;

namespace {

using testing::failureOf;

// Set in main before any slot runs. writePhoto and the photo tests build their paths from it.
testing::IsolatedHome* gHome = nullptr;

// A board photo where the application keeps them, or (outside) anywhere else.
QString writePhoto(const QString& name, const QByteArray& bytes, bool outside = false) {
    // Inside paths land in the application's recordings folder. Outside paths go to a photos
    // folder under the isolated home's root.
    const QString path = (outside ? gHome->root() + QStringLiteral("/photos") : gHome->recordings()) + QLatin1Char('/') + name;
    // Creates the parent folder first, since the photos folder under the root may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open or a short write stops the run, because every later check depends on the
    // file's exact bytes.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write photo");
    return path;
}

// Collects event titles in the order returned, so one comparison checks both filtering and order.
QStringList titles(const QList<EventItem>& events) {
    QStringList out;
    for (const auto& e : events) out << e.title;
    return out;
}

}  // namespace

// Each slot gets a fresh RepoRig from init(), so backend rows, objects and the request log never
// carry over between slots.
class RepoRecordingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;

    // Reads the marks array straight from the backend row, so checks see what was stored rather
    // than anything Repo holds.
    QJsonArray marksOf(const QString& id) const {
        return rig_->backend->row(QStringLiteral("recordings"), id)->value(QStringLiteral("marks")).toArray();
    }

private slots:
    void init() { rig_ = std::make_unique<testing::RepoRig>(); }
    void cleanup() { rig_.reset(); }

    // The new row belongs to the signed-in user. The POST body starts with status "uploading" and
    // the local UTC offset in minutes. It carries explicit nulls for duration and folder, and
    // leaves out speaker_timeline, created_at and user_id.
    void createRecordingSendsTheRowAndAnswersItsId() {
        const QString id = testing::run(Repo::createRecording(std::nullopt, QStringLiteral("/x/rec_1.m4a"),
                                                              QStringLiteral("lesson"), QStringLiteral("desktop")));
        const auto row = rig_->backend->row(QStringLiteral("recordings"), id);
        QVERIFY(row);
        QCOMPARE(row->value("user_id").toString(), rig_->uid);
        const QJsonObject sent = rig_->lastBody("POST", "/rest/v1/recordings").toObject();
        QCOMPARE(sent.value("status").toString(), QStringLiteral("uploading"));
        // offsetFromUtc is in seconds; at UTC+3 it is 10800, which gives 180.
        QCOMPARE(sent.value("tz_offset_min").toInt(), QDateTime::currentDateTime().offsetFromUtc() / 60);
        QVERIFY(sent.contains("duration_sec") && sent.value("duration_sec").isNull());
        QVERIFY(sent.contains("folder_id") && sent.value("folder_id").isNull());
        QVERIFY(!sent.contains("speaker_timeline"));
        QVERIFY(!sent.contains("created_at"));
        QVERIFY(!sent.contains("user_id"));
    }

    // Segments are read 1000 per page until a page comes back short. 0 rows and 999 rows take one
    // request each. 1000 rows need a second, empty page. 2500 rows take pages of 1000, 1000 and
    // 500, which is three requests.
    void segmentsAreReadInPagesOfAThousand_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("requests");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("999") << 999 << 1;
        QTest::newRow("exactly 1000: the second page is empty") << 1000 << 2;
        QTest::newRow("2500") << 2500 << 3;
    }
    void segmentsAreReadInPagesOfAThousand() {
        QFETCH(int, rows);
        QFETCH(int, requests);
        // A second recording whose one segment, with id 999999, must not appear in the first
        // recording's list.
        const QString rid = rig_->recording().value("id").toString();
        const QString other = rig_->recording().value("id").toString();
        rig_->backend->insertRow("segments", {{"id", 999999}, {"recording_id", other}, {"idx", 0}, {"speaker", 1},
                                              {"start_ms", 0}, {"text", "чужое"}});
        // Stored out of order: the order comes from idx.
        for (int i = rows - 1; i >= 0; --i)
            rig_->backend->insertRow("segments", {{"id", i + 1}, {"recording_id", rid}, {"idx", i}, {"speaker", i % 3},
                                                  {"start_ms", i * 1000}, {"text", QString::number(i)}});
        // Clears the setup writes so the count covers only the segment reads.
        rig_->backend->clearLog();
        const auto list = testing::run(Repo::segments(rid), 30000);
        QCOMPARE(rig_->backend->count("GET", "/rest/v1/segments"), requests);
        QCOMPARE(list.size(), rows);
        // The first out-of-place segment is reported by its position.
        for (int i = 0; i < rows; ++i)
            if (list[i].text != QString::number(i)) QFAIL(qPrintable(QStringLiteral("segment %1 out of order").arg(i)));
    }

    // Of the six marks, only t=2 is uploaded. t=1 already has a key, t=3 is not a photo, and t=4's
    // file does not exist. t=5 lies outside the recordings folder, and t=6 is a symlink there, not
    // a plain file.
    void photoMarksUploadOnlyTheMissingOnes() {
        const QString png = writePhoto(QStringLiteral("photo_2.png"), QByteArrayLiteral("\x89PNG-two"));
        const QJsonArray marks{
            QJsonObject{{"type", "photo"}, {"t", 1}, {"path", writePhoto("photo_1.jpg", "one")}, {"key", "earlier/1.jpg"}},
            QJsonObject{{"type", "photo"}, {"t", 2}, {"path", png}},
            QJsonObject{{"type", "important"}, {"t", 3}},
            QJsonObject{{"type", "photo"}, {"t", 4}, {"path", gHome->recordings() + "/gone.jpg"}},
            // A row's path may name any file: only plain files of the recordings folder are sent.
            QJsonObject{{"type", "photo"}, {"t", 5}, {"path", writePhoto("private.jpg", "private", true)}},
            QJsonObject{{"type", "photo"}, {"t", 6}, {"path", gHome->recordings() + "/photo_link.jpg"}},
        };
        // The link points at the private file, so reading through it would send a file from
        // outside the recordings folder.
        QVERIFY(QFile::link(gHome->root() + "/photos/private.jpg", gHome->recordings() + "/photo_link.jpg"));
        const QString rid = rig_->recording({{"marks", marks}}).value("id").toString();
        testing::run(Repo::uploadPhotos(rid));
        QCOMPARE(rig_->backend->count("POST", "/storage/v1/object/photos/"), 1);
        // The key is user id, recording id and the mark's t with ".jpg". For t=2 that is
        // ".../2.jpg", even though the file is a PNG.
        const QString key = rig_->uid + "/" + rid + "/2.jpg";
        QCOMPARE(rig_->backend->object("photos", key), std::optional<QByteArray>("\x89PNG-two"));
        // The real type travels with it although the key ends in .jpg.
        QCOMPARE(rig_->backend->requests().last().method, QByteArray("PATCH"));
        bool typed = false;
        // The last request to the 2.jpg path decides whether the PNG content type was sent.
        for (const auto& r : rig_->backend->requests())
            if (r.path.endsWith("/2.jpg")) typed = r.headers.value("content-type") == "image/png";
        QVERIFY(typed);
        // Only the uploaded mark gains its key; every other mark is stored exactly as it was.
        QJsonArray expected = marks;
        QJsonObject second = marks[1].toObject();
        second.insert("key", key);
        expected.replace(1, second);
        QCOMPARE(marksOf(rid), expected);
    }

    // A recording with only non-photo marks, and one with no marks at all, must cause neither a
    // storage upload nor a PATCH of the recording.
    void noPhotoMarksNoWrite() {
        const QString rid =
            rig_->recording({{"marks", QJsonArray{QJsonObject{{"type", "important"}, {"t", 3}}}}}).value("id").toString();
        const QString bare = rig_->recording().value("id").toString();
        rig_->backend->clearLog();
        testing::run(Repo::uploadPhotos(rid));
        testing::run(Repo::uploadPhotos(bare));
        QCOMPARE(rig_->backend->count("PATCH", "/rest/v1/recordings"), 0);
        QCOMPARE(rig_->backend->count("POST", "/storage/v1/"), 0);
    }

    // A run cut by a failed upload must leave nothing that a second run cannot finish: the photos that arrived
    // keep their keys, and an object already stored under a key (from a run whose marks were never written)
    // is overwritten rather than refused.
    void aRetryAfterAFailedUploadAttachesEveryPhoto() {
        const QJsonArray marks{
            QJsonObject{{"type", "photo"}, {"t", 1}, {"path", writePhoto("a.jpg", "A")}},
            QJsonObject{{"type", "photo"}, {"t", 2}, {"path", writePhoto("b.jpg", "B")}},
            QJsonObject{{"type", "photo"}, {"t", 3}, {"path", writePhoto("c.jpg", "C")}},
        };
        const QString rid = rig_->recording({{"marks", marks}}).value("id").toString();
        const QString prefix = rig_->uid + "/" + rid + "/";
        // An object already stored at 1.jpg that the upload has to overwrite, not be refused by.
        rig_->backend->putObject("photos", prefix + "1.jpg", "stale from an earlier run", "image/jpeg");
        // Only the first upload of 2.jpg fails, with a 500. The retry finds the path working.
        rig_->backend->failNext("/storage/v1/object/photos/" + prefix + "2.jpg", 1, 500);
        // The run fails, yet the key for photo 1 was already written and photo 2 has none.
        QVERIFY(failureOf(Repo::uploadPhotos(rid)).has_value());
        QCOMPARE(marksOf(rid)[0].toObject().value("key").toString(), prefix + "1.jpg");
        QVERIFY(!marksOf(rid)[1].toObject().contains("key"));

        // The second run uploads 2 and 3 and leaves each mark with its own key.
        testing::run(Repo::uploadPhotos(rid));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(marksOf(rid)[n - 1].toObject().value("key").toString(), prefix + QString::number(n) + ".jpg");
        // 1.jpg holds "A", so the first run replaced the stale object.
        QCOMPARE(rig_->backend->object("photos", prefix + "1.jpg"), std::optional<QByteArray>("A"));
        QCOMPARE(rig_->backend->object("photos", prefix + "3.jpg"), std::optional<QByteArray>("C"));
    }

    // A photo URL is a signed storage URL valid for 3600 seconds. When signing fails, photoUrl
    // answers nullopt instead of throwing.
    void photoUrlIsSignedOrNone() {
        const QString key = rig_->uid + "/r/1.jpg";
        rig_->backend->putObject("photos", key, "pic", "image/jpeg");
        const auto url = testing::run(Repo::photoUrl(key));
        QVERIFY(url && url->startsWith(rig_->backend->url() + "/storage/v1/object/sign/photos/"));
        QCOMPARE(rig_->lastBody("POST", "/storage/v1/object/sign/").toObject().value("expiresIn").toInt(), 3600);
        rig_->backend->failNext("/storage/v1/object/sign/", 1, 500);
        QCOMPARE(testing::run(Repo::photoUrl(key)), std::nullopt);
    }

    void eventsLeaveOutDeletedRecordingsAndKeepTodaysPast() {
        const QDate today = QDate::currentDate();
        // Formats today plus d days as yyyy-MM-dd, the date form the summaries store.
        auto day = [&](int d) { return today.addDays(d).toString("yyyy-MM-dd"); };
        const QString live = rig_->recording({{"title", "Алгебра"}}).value("id").toString();
        const QString gone = rig_->recording({{"deleted_at", "2025-03-02T10:00:00Z"}}).value("id").toString();
        // The events are: tomorrow, today at 00:00 (already past), yesterday, a date without zero
        // padding, and a plain string that is not an event object.
        rig_->backend->insertRow("summaries", {{"recording_id", live}, {"events", QJsonArray{
            QJsonObject{{"title", "завтра"}, {"date", day(1)}},
            QJsonObject{{"title", "сегодня утром"}, {"date", day(0)}, {"time", "00:00"}},
            QJsonObject{{"title", "вчера"}, {"date", day(-1)}},
            QJsonObject{{"title", "кривая дата"}, {"date", "2025-3-1"}},
            QString("не событие"),
        }}});
        rig_->backend->insertRow("summaries", {{"recording_id", gone}, {"events", QJsonArray{
            QJsonObject{{"title", "из удалённой"}, {"date", day(2)}}}}});

        const auto upcoming = testing::run(Repo::upcomingEvents());
        QCOMPARE(titles(upcoming), (QStringList{"сегодня утром", "завтра"}));
        QCOMPARE(upcoming[0].recordingId, live);
        QCOMPARE(upcoming[0].recordingTitle, std::optional<QString>("Алгебра"));
        QVERIFY(rig_->lastQuery("GET", "/rest/v1/summaries").contains("recordings.deleted_at=is.null"));
        // events() keeps yesterday as well, still in date order.
        QCOMPARE(titles(testing::run(Repo::events())), (QStringList{"вчера", "сегодня утром", "завтра"}));
    }

    // Dismissing removes every event with exactly that title on that day, including the one whose
    // date carries a time. "Контрольная работа" and the entry on 03-08 stay.
    void dismissEventRemovesThatTitleOnThatDay() {
        const QString rid = rig_->recording().value("id").toString();
        const auto row = rig_->backend->insertRow("summaries", {{"recording_id", rid}, {"events", QJsonArray{
            QJsonObject{{"title", "Контрольная"}, {"date", "2025-03-07"}},
            QJsonObject{{"title", "Контрольная"}, {"date", "2025-03-07T10:00"}, {"time", "10:00"}},
            QJsonObject{{"title", "Контрольная работа"}, {"date", "2025-03-07"}},
            QJsonObject{{"title", "Контрольная"}, {"date", "2025-03-08"}},
        }}});
        EventItem e;
        e.recordingId = rid;
        e.title = QStringLiteral("Контрольная");
        e.date = QDateTime(QDate(2025, 3, 7), QTime(0, 0));
        testing::run(Repo::dismissEvent(e));
        const QJsonArray left = rig_->backend->row("summaries", row.value("id").toString())->value("events").toArray();
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0].toObject().value("title").toString(), QStringLiteral("Контрольная работа"));
        QCOMPARE(left[1].toObject().value("date").toString(), QStringLiteral("2025-03-08"));
        // A recording id with no summary finds nothing to change, and the call must still succeed.
        e.recordingId = QStringLiteral("no-such-recording");
        testing::run(Repo::dismissEvent(e));  // nothing to do, no failure
    }

    // rename stores the title untrimmed. delete_ only stamps deleted_at, and a deleted recording
    // no longer counts as a pending upload.
    void simpleChangesAndSoftDeletion() {
        const QString rid = rig_->recording().value("id").toString();
        testing::run(Repo::rename(rid, QStringLiteral("  Новое имя ")));
        testing::run(Repo::setFavorite(rid, true));
        testing::run(Repo::setSpeakerNames(rid, QJsonObject{{"1", "Анна"}}));
        testing::run(Repo::delete_(rid));
        const auto row = rig_->backend->row("recordings", rid);
        QVERIFY(row);  // the row stays
        QCOMPARE(row->value("title").toString(), QStringLiteral("  Новое имя "));
        QCOMPARE(row->value("favorite").toBool(), true);
        QCOMPARE(row->value("speaker_names").toObject(), (QJsonObject{{"1", "Анна"}}));
        const QDateTime deleted = QDateTime::fromString(row->value("deleted_at").toString(), Qt::ISODateWithMs);
        // The stamp is a recent UTC time, within a minute of now.
        QVERIFY(deleted.isValid() && qAbs(deleted.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        QVERIFY(row->value("deleted_at").toString().endsWith('Z'));
        QVERIFY(testing::run(Repo::pendingUploads()).isEmpty());
    }

    // Moving into a tutor shelf clears suggested_folder_id and sends one POST to /spaces/learn on
    // the fake API with the recording id. Moving to a plain shelf or to no shelf sends nothing.
    void moveToATutorShelfAsksTheServerToLearn() {
        const auto tutor = rig_->backend->insertRow("folders", {{"user_id", rig_->uid}, {"name", "Ученики"},
                                                                 {"space", "tutor"}, {"sort", 0}});
        const auto plain = rig_->backend->insertRow("folders", {{"user_id", rig_->uid}, {"name", "Физика"}, {"sort", 1}});
        const QString rid = rig_->recording({{"suggested_folder_id", plain.value("id")}}).value("id").toString();
        testing::run(Repo::loadFolders());

        testing::run(Repo::moveToFolder(rid, tutor.value("id").toString()));
        // QTRY waits because the learn request can arrive after moveToFolder has returned.
        QTRY_COMPARE(rig_->api->requests().size(), 1);
        QCOMPARE(rig_->api->last()->path, QStringLiteral("/spaces/learn"));
        QCOMPARE(QJsonDocument::fromJson(rig_->api->last()->body).object(), (QJsonObject{{"recording_id", rid}}));
        QCOMPARE(rig_->backend->row("recordings", rid)->value("folder_id").toString(), tutor.value("id").toString());
        QVERIFY(rig_->backend->row("recordings", rid)->value("suggested_folder_id").isNull());

        // A suggestion is put back so the next moves show that they clear it again.
        rig_->backend->updateRow("recordings", rid, {{"suggested_folder_id", plain.value("id")}});
        testing::run(Repo::moveToFolder(rid, plain.value("id").toString()));
        testing::run(Repo::moveToFolder(rid, std::nullopt));
        const auto row = rig_->backend->row("recordings", rid);
        QVERIFY(row->value("folder_id").isNull());
        QVERIFY(row->value("suggested_folder_id").isNull());
        // The clearing is sent as an explicit null in the PATCH body, not as a missing key.
        const QJsonObject sent = rig_->lastBody("PATCH", "/rest/v1/recordings").toObject();
        QVERIFY(sent.contains("suggested_folder_id") && sent.value("suggested_folder_id").isNull());
        // Still one request, so neither the plain shelf nor no shelf asked the server to learn.
        QTRY_COMPARE(rig_->api->requests().size(), 1);

        // The server's refusal to learn does not fail the move.
        rig_->api->setReply("/spaces/learn", 500, "{\"detail\":\"нет\"}");
        testing::run(Repo::moveToFolder(rid, tutor.value("id").toString()));
        // The learn request was still sent after the refusal reply was set, making two in all.
        QTRY_COMPARE(rig_->api->requests().size(), 2);
    }

    // Search matches part of the title, and only one of the three recordings contains "истории".
    // pendingUploads lists uploading recordings but skips the deleted one.
    void searchAndPendingUploads() {
        rig_->recording({{"title", "Лекция по истории"}, {"status", "ready"}});
        const QString pending = rig_->recording({{"title", "Ждёт"}, {"status", "uploading"}}).value("id").toString();
        rig_->recording({{"title", "Удалённая"}, {"status", "uploading"}, {"deleted_at", "2025-03-02T10:00:00Z"}});
        const auto found = testing::run(Repo::search(QStringLiteral("истории")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].title, QStringLiteral("Лекция по истории"));
        const auto waiting = testing::run(Repo::pendingUploads());
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting[0].id, pending);
    }

    // The first ping adds one activity row. A 500 reply, a signed-out session and a null client
    // each pass without error and add nothing, so the count stays at 1.
    void activityPingNeverFails() {
        testing::run(Repo::touchActivity());
        QCOMPARE(rig_->backend->rows("activity").size(), 1);
        QCOMPARE(rig_->backend->rows("activity")[0].toObject().value("user_id").toString(), rig_->uid);
        rig_->backend->failNext("/rest/v1/activity", 1, 500);
        testing::run(Repo::touchActivity());
        testing::run(rig_->client->auth().signOut());
        testing::run(Repo::touchActivity());
        Repo::setClient(nullptr);
        testing::run(Repo::touchActivity());
        // The client is restored so the rig's teardown and later slots see the same client as
        // before.
        Repo::setClient(rig_->client.get());
        QCOMPARE(rig_->backend->rows("activity").size(), 1);
    }
};

// gHome must point at the isolated home before qExec, since writePhoto dereferences it.
int main(int argc, char** argv) {
    testing::IsolatedHome home;
    gHome = &home;
    QCoreApplication app(argc, argv);
    RepoRecordingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_repo_recordings.moc"
