// The outbox against the fake backend over loopback: creating and queuing, the stored queue, flushing with the
// service down, rejecting or back, and the rescue of orphan files.
#include "core/json.h"
#include "core/launch.h"
#include "core/lifecycle.h"
#include "data/delivery/delivery_rig.h"
#include "data/delivery/m4a_file.h"

#include <QJsonDocument>
#include <QtTest>

using testing::DeliveryRig;

namespace {

// The recordings folder inside the isolated home, where the outbox looks for orphan files; cleanup
// deletes it after every test.
QString docs() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }

// One queue entry in the stored form: 42 s long, one mark, created at a fixed UTC time, with no
// folder, no uid and no row id; tests change single fields of it.
QJsonObject entry(const QString& path, const QString& mode = QStringLiteral("lesson")) {
    QJsonObject e{{"source", "desktop"}, {"path", path}, {"mode", mode}, {"folderId", QJsonValue()}, {"dur", 42},
                  {"marks", QJsonArray{QJsonObject{{"type", "important"}, {"t", 7}}}}, {"timeline", QJsonValue()},
                  {"at", "2025-03-01T09:00:00.000Z"}};
    return e;
}

// Writes the queue as compact JSON text under the outbox's own preference key, where Outbox::start
// reads it back.
void storeQueue(const QJsonArray& a) {
    core::Preferences::instance().set(QString::fromLatin1(app::Outbox::kKey),
                                      QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
}

// A missing key reads as an empty string, which fails to parse and gives an empty array.
QJsonArray storedQueue() {
    return QJsonDocument::fromJson(core::Preferences::instance().string(QString::fromLatin1(app::Outbox::kKey)).value_or(QString()).toUtf8())
        .array();
}

QStringList paths(const QList<QJsonObject>& items) {
    QStringList out;
    for (const auto& e : items) out << e.value(QStringLiteral("path")).toString();
    return out;
}

// In the backend's row order, so a test can skip the rows it made itself with mid().
QStringList localAudios(const fakes::FakeBackend& b) {
    QStringList out;
    for (const auto& r : b.rows(QStringLiteral("recordings"))) out << r.toObject().value(QStringLiteral("local_audio")).toString();
    return out;
}

QStringList statuses(const fakes::FakeBackend& b) {
    QStringList out;
    for (const auto& r : b.rows(QStringLiteral("recordings"))) out << r.toObject().value(QStringLiteral("status")).toString();
    return out;
}

// Backdates the modification time by secs against core::now(), the rig's clock; the orphan rescue
// decides by this age.
void setAge(const QString& path, qint64 secs) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) qFatal("cannot open %s", qPrintable(path));
    f.setFileTime(core::now().addSecs(-secs), QFileDevice::FileModificationTime);
}


}  // namespace

class OutboxTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and after each of its data rows.
    void cleanup() {
        // Files left behind would be orphans in the next test's folder and could be rescued there.
        QDir(docs()).removeRecursively();
        // Uploads launched by a test finish before its backend goes.
        QVERIFY2(testing::waitUntil(
                     [] { return app::Uploader::state().value().isEmpty() && !app::Outbox::isFlushing(); }, 20000),
                 "the test's uploads and flushes ended");
        QTest::qWait(50);
    }

    void createMakesTheRowAndUploadsOrQueuesWhenTheRowCannotBeMade() {
        // Through the proxy, so the test can cut the connection midway.
        DeliveryRig rig(true);
        const QByteArray data = DeliveryRig::randomBytes(70000);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_100.m4a"), data);
        const QJsonArray marks{QJsonObject{{"type", "important"}, {"t", 3}}};
        // Makes the row and starts the upload at once; nothing goes into the queue.
        const QString id = testing::run(app::Outbox::create(12, std::nullopt, path, marks, QStringLiteral("lecture")));
        QVERIFY(app::Outbox::items().value().isEmpty());
        // The row reaches queued once the upload has finished.
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(id).value("status").toString(), QLatin1String("queued"), 20000);
        QCOMPARE(rig.row(id).value("source").toString(), QStringLiteral("desktop"));
        QCOMPARE(rig.row(id).value("marks").toArray(), marks);
        QCOMPARE(rig.row(id).value("duration_sec").toInt(), 12);

        // The service is out of reach: queued, twice for the same file is still one entry.
        rig.proxy->setRefusing(true);
        // Refusing new connections and dropping the open ones makes the service unreachable.
        rig.proxy->dropAll();
        const QString other = testing::writeFile(docs(), QStringLiteral("rec_101.m4a"), data);
        // The same file twice, each time with another mode; each call throws OutboxQueued naming
        // the file, and the second call's values replace the first's.
        for (const QString& mode : {QStringLiteral("lesson"), QStringLiteral("meeting")}) {
            bool queued = false;
            try {
                testing::run(app::Outbox::create(5, QStringLiteral("f1"), other, marks, mode));
            } catch (const app::OutboxQueued& q) {
                queued = q.path == other;
                // A fixed message for the user.
                QCOMPARE(q.message(), QStringLiteral("Нет связи с сервером — запись сохранена и отправится сама"));
            }
            QVERIFY(queued);
        }
        // One entry for the file, not two.
        QCOMPARE(app::Outbox::items().value().size(), 1);
        const QJsonObject e = app::Outbox::items().value().first();
        // The later call's mode and folder win.
        QCOMPARE(e.value("mode").toString(), QStringLiteral("meeting"));
        QCOMPARE(e.value("folderId").toString(), QStringLiteral("f1"));
        QCOMPARE(e.value("dur").toInt(), 5);
        QCOMPARE(e.value("marks").toArray(), marks);
        QVERIFY(e.value("at").toString().endsWith(QLatin1Char('Z')));
        // The entry is bound to the signed-in account.
        QCOMPARE(e.value("uid").toString(), rig.uid);
        // Written to preferences straight away.
        QCOMPARE(storedQueue().size(), 1);
        // The queued file made no row; only the first recording's row exists.
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 1);
    }

    void aStopWithTheServiceDownIsSentWhenItReturns() {
        DeliveryRig rig(true);
        // A 100 ms timer makes retries quick; the end of the test puts it back to 120 s, which a
        // failed check skips.
        app::Outbox::setFlushInterval(std::chrono::milliseconds(100));
        // start sets the flush timer going.
        testing::run(app::Outbox::start());
        rig.proxy->setRefusing(true);
        rig.proxy->dropAll();
        const QByteArray data = DeliveryRig::randomBytes(50000);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_110.m4a"), data);
        QVERIFY_THROWS_EXCEPTION(app::OutboxQueued, testing::run(app::Outbox::create(9, std::nullopt, path, {}, QStringLiteral("call"))));
        QTest::qWait(300);  // a few passes of the timer against a closed door
        QCOMPARE(app::Outbox::items().value().size(), 1);
        rig.proxy->setRefusing(false);
        // Once connections are let through, the timer's next flush empties the queue and the
        // upload then runs.
        QTRY_COMPARE_WITH_TIMEOUT(paths(app::Outbox::items().value()), QStringList(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(statuses(*rig.backend), QStringList{"queued"}, 20000);
        const auto row = rig.backend->rows(QStringLiteral("recordings"))[0].toObject();
        QCOMPARE(row.value("mode").toString(), QStringLiteral("call"));
        // The row keeps the local path, and the stored audio matches the file byte for byte.
        QCOMPARE(row.value("local_audio").toString(), path);
        QVERIFY(rig.backend->object(QStringLiteral("audio"), row.value("audio_path").toString()) == data);
        app::Outbox::setFlushInterval(std::chrono::seconds(120));
    }

    // The service carried out the insert, but its answer came after the deadline: the recording is queued, and
    // the retry meets that row instead of making a second one.
    void anInsertThatTimedOutButWasCarriedOutEndsInOneRow() {
        // No proxy, and a 300 ms request deadline against an insert the backend delays by 900 ms:
        // the client gives up while the backend still carries the insert out.
        DeliveryRig rig(false, std::chrono::milliseconds(300));
        const QByteArray data = DeliveryRig::randomBytes(40000);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_120.m4a"), data);
        rig.backend->setDelay(QStringLiteral("/rest/v1/recordings"), 900);
        QVERIFY_THROWS_EXCEPTION(app::OutboxQueued, testing::run(app::Outbox::create(7, std::nullopt, path, {}, QStringLiteral("lesson"))));
        // The row exists although the client never heard back.
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 1);
        QCOMPARE(app::Outbox::items().value().size(), 1);

        rig.backend->clearFaults();
        // The retry sends one entry and, as the single row shows, reuses the existing row.
        QCOMPARE(testing::run(app::Outbox::flush()), 1);
        QVERIFY(app::Outbox::items().value().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(statuses(*rig.backend), QStringList{"queued"}, 20000);
        const auto row = rig.backend->rows(QStringLiteral("recordings"))[0].toObject();
        QVERIFY(rig.backend->object(QStringLiteral("audio"), row.value("audio_path").toString()) == data);
        // Once delivered, a stale entry for the same row sends nothing again.
        QJsonObject stale = entry(path);
        stale.insert(QStringLiteral("rowId"), row.value("id").toString());
        app::Outbox::items().set({stale});
        // Nothing is sent for it, and the entry is dropped.
        QCOMPARE(testing::run(app::Outbox::flush()), 0);
        QVERIFY(app::Outbox::items().value().isEmpty());
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 1);
        // Still a single resumable upload, so the stale entry started no second upload.
        QCOMPARE(rig.backend->tusUploads().size(), 1);
    }

    void aBrokenStoredEntryKeepsTheOthers() {
        DeliveryRig rig;
        const QString a = testing::writeFile(docs(), QStringLiteral("rec_120.m4a"), "a");
        const QString b = testing::writeFile(docs(), QStringLiteral("rec_121.m4a"), "b");
        // An entry without a path, a plain string, a numeric path and a file that no longer exists
        // surround the two good entries.
        QJsonObject noPath = entry(a);
        noPath.remove(QStringLiteral("path"));
        storeQueue(QJsonArray{entry(a), noPath, QStringLiteral("not an entry"), QJsonObject{{"path", 5}}, entry(b),
                              entry(docs() + QStringLiteral("/rec_gone.m4a"))});
        // 100 failures in a row keep the start's flush from delivering, so the queue can be
        // inspected.
        rig.backend->failNext(QStringLiteral("/rest/v1/recordings"), 100, 503);
        testing::run(app::Outbox::start());
        // Only the two entries with a real file and a string path survive loading.
        QCOMPARE(paths(app::Outbox::items().value()), (QStringList{a, b}));
        // The stored text is rewritten at the next change with both entries in it.
        const QString c = testing::writeFile(docs(), QStringLiteral("rec_122.m4a"), "c");
        QVERIFY_THROWS_EXCEPTION(app::OutboxQueued, testing::run(app::Outbox::create(1, std::nullopt, c, {}, QStringLiteral("auto"))));
        // The rewritten text holds a, b and the new c.
        QCOMPARE(storedQueue().size(), 3);
        QTRY_VERIFY(!app::Outbox::isFlushing());  // the start's flush has failed
        rig.backend->clearFaults();
        // Back in front: the queue goes.
        core::Lifecycle::instance().setInFront(false);
        core::Lifecycle::instance().setInFront(true);
        QTRY_COMPARE(paths(app::Outbox::items().value()), QStringList());
        // Rows are made in queue order.
        QCOMPARE(localAudios(*rig.backend), (QStringList{a, b, c}));
        const auto first = rig.backend->rows(QStringLiteral("recordings"))[0].toObject();
        // The row takes its creation time, length and marks from the stored entry.
        QCOMPARE(first.value("created_at").toString(), QStringLiteral("2025-03-01T09:00:00.000Z"));
        QCOMPARE(first.value("duration_sec").toInt(), 42);
        QCOMPARE(first.value("marks").toArray().size(), 1);
        QVERIFY(storedQueue().isEmpty());
    }

    // A 4xx keeps the entry and goes on to the next (2 sent, 1 left); a 5xx stops the walk (1
    // sent, 2 left).
    void aRejectedEntryIsKeptAndTheWalkGoesOnButAnOutageStopsIt_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("left");
        QTest::newRow("refused for good (4xx)") << 400 << 2 << 1;
        QTest::newRow("service fault (5xx)") << 502 << 1 << 2;
    }
    void aRejectedEntryIsKeptAndTheWalkGoesOnButAnOutageStopsIt() {
        QFETCH(int, status);
        QFETCH(int, sent);
        QFETCH(int, left);
        DeliveryRig rig;
        QJsonArray stored;
        for (int i = 0; i < 3; ++i)
            stored << entry(testing::writeFile(docs(), QStringLiteral("rec_13%1.m4a").arg(i), QByteArray(10 + i, 'x')));
        storeQueue(stored);
        rig.backend->failNext(QStringLiteral("/rest/v1/recordings"), 100, 503);
        // With the inserts failing, the start's flush leaves all three entries.
        testing::run(app::Outbox::start());  // its own flush meets the outage
        QTRY_VERIFY(!app::Outbox::isFlushing());
        rig.backend->clearFaults();
        QCOMPARE(app::Outbox::items().value().size(), 3);
        // The second create is refused.
        QObject ctx;
        bool armed = false;
        // When the queue first shrinks to two, after the first entry is sent, one failure with the
        // row's status is armed for the next insert; armed keeps it to once.
        app::Outbox::items().subscribe(&ctx, [&](const QList<QJsonObject>& items) {
            if (!armed && items.size() == 2) {
                armed = true;
                rig.backend->failNext(QStringLiteral("/rest/v1/recordings"), 1, status);
            }
        });
        // flush returns how many entries it sent.
        QCOMPARE(testing::run(app::Outbox::flush()), sent);
        QCOMPARE(app::Outbox::items().value().size(), left);
        // Either way the second stored entry heads the queue: kept after the rejection, or where
        // the walk stopped.
        QCOMPARE(paths(app::Outbox::items().value()).first(), stored[1].toObject().value("path").toString());
    }

    void aFlushDuringAFlushReturnsZero() {
        DeliveryRig rig;
        storeQueue(QJsonArray{entry(testing::writeFile(docs(), QStringLiteral("rec_140.m4a"), "x"))});
        // One failure makes the start's flush fail and keep the entry.
        rig.backend->failNext(QStringLiteral("/rest/v1/recordings"), 1, 503);
        testing::run(app::Outbox::start());
        QTRY_VERIFY(!app::Outbox::isFlushing());
        // A 300 ms delay keeps the first flush busy inside its insert.
        rig.backend->setDelay(QStringLiteral("/rest/v1/recordings"), 300);
        int first = -1;
        auto flushInto = [](int* out) -> QCoro::Task<> { *out = co_await app::Outbox::flush(); };
        // launch starts the first flush without waiting for it; the second call finds a flush
        // under way and returns 0 at once.
        core::launch(flushInto(&first));
        QCOMPARE(testing::run(app::Outbox::flush()), 0);
        QTRY_COMPARE_GE(first, 0);
        // The first flush still sends its one entry.
        QCOMPARE(first, 1);
        rig.backend->clearFaults();
    }

    void entriesOfAnotherAccountWaitForIt() {
        DeliveryRig rig;
        QJsonObject theirs = entry(testing::writeFile(docs(), QStringLiteral("rec_150.m4a"), "x"));
        // An entry bound to another account.
        theirs.insert(QStringLiteral("uid"), QStringLiteral("someone-else"));
        QJsonObject mine = entry(testing::writeFile(docs(), QStringLiteral("rec_151.m4a"), "y"));
        mine.insert(QStringLiteral("uid"), rig.uid);
        storeQueue(QJsonArray{theirs, mine});
        testing::run(app::Outbox::start());
        // Only the signed-in account's entry is sent; the other one stays queued.
        QTRY_COMPARE(app::Outbox::items().value().size(), 1);
        QCOMPARE(app::Outbox::items().value().first().value("uid").toString(), QStringLiteral("someone-else"));
        QCOMPARE(localAudios(*rig.backend), QStringList{mine.value("path").toString()});
    }

    void orphanFilesTheServiceDoesNotKnowAreRescuedOnce() {
        DeliveryRig rig;
        // Writes a file into the recordings folder and backdates it by age seconds.
        const auto make = [&](const QString& name, qint64 age, const QByteArray& data = "orphan") {
            const QString p = testing::writeFile(docs(), name, data);
            setAge(p, age);
            return p;
        };
        // 240 s old is too young to be rescued.
        const QString young = make(QStringLiteral("rec_1.m4a"), 240);
        // Exactly 300 s and exactly 2592000 s (30 days) are both still rescued; 31 days is too
        // old.
        const QString edgeNew = make(QStringLiteral("rec_2.m4a"), 300, "edge-new");
        const QString edgeOld = make(QStringLiteral("rec_3.m4a"), 2592000, "edge-old");
        const QString old = make(QStringLiteral("rec_4.m4a"), 31 * 86400, "too-old");
        // A row names a file of this name under another folder and in another path style, so the
        // name alone makes it known.
        const QString known = make(QStringLiteral("rec_5.m4a"), 3600, "known-by-name");
        // The same byte count as imp_7, which a row names; it is not rescued either.
        const QString sameSize = make(QStringLiteral("rec_6.m4a"), 3600, "sized-alike-1");
        make(QStringLiteral("imp_7.m4a"), 3600, "sized-alike-2");
        // Not a recording by its name.
        const QString notRec = make(QStringLiteral("photo_8.jpg"), 3600, "photo");
        const QString recording = make(QStringLiteral("rec_9.m4a"), 3600, "being-written");
        const QString foreign = make(QStringLiteral("rec_10.m4a"), 3600, "another-user");
        rig.newRecording(QStringLiteral("C:\\Users\\ann\\Documents\\Kelvora\\recordings\\rec_5.m4a"));
        rig.newRecording(QStringLiteral("/elsewhere/imp_7.m4a"));
        // A deleted row with no local file, so three rows exist before start.
        rig.backend->insertRow(QStringLiteral("recordings"), QJsonObject{{"user_id", rig.uid}, {"status", "ready"},
                                                                        {"deleted_at", "2025-01-01T00:00:00Z"}});
        // A recording under way, and one made in another account.
        app::Outbox::recordingStarted(recording);
        QJsonObject owners = core::Preferences::instance().value(QString::fromLatin1(app::Outbox::kOwnersKey)).toObject();
        owners.insert(foreign, QStringLiteral("someone-else"));
        // The owner map binds this file to another account.
        core::Preferences::instance().set(QString::fromLatin1(app::Outbox::kOwnersKey), owners);

        testing::run(app::Outbox::start());
        // Three rows before start plus two rescued ones.
        QTRY_COMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 5);
        const auto rescued = [&] {
            // The first three rows are the ones the test inserted.
            QStringList paths = localAudios(*rig.backend).mid(3);
            paths.sort();
            return paths;
        };
        QTRY_COMPARE(rescued(), (QStringList{edgeNew, edgeOld}));
        for (const auto& r : rig.backend->rows(QStringLiteral("recordings"))) {
            const auto o = r.toObject();
            if (o.value("local_audio").toString() == edgeNew) {
                // A rescued file is sent as mode auto, created at its modification time in UTC.
                QCOMPARE(o.value("mode").toString(), QStringLiteral("auto"));
                QCOMPARE(o.value("created_at").toString(), core::json::isoUtc(QFileInfo(edgeNew).lastModified()));
            }
        }
        // Once the service knows them, a second start sends nothing more.
        testing::run(app::Outbox::start());
        QTest::qWait(200);
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 5);
        // Pairs with recordingStarted above.
        app::Outbox::recordingEnded(recording);
        Q_UNUSED(young);
        Q_UNUSED(old);
        Q_UNUSED(known);
        Q_UNUSED(sameSize);
        Q_UNUSED(notRec);
    }

    // Stored entries are read back from a file anyone can edit: what they say is checked against the recording.
    void storedValuesAreCheckedAgainstTheFile_data() {
        // The stored length as JSON text, so numbers, strings and null can all be written.
        QTest::addColumn<QByteArray>("dur");
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("audio");        // a real recording of 3.4 s, else a few bytes of something
        QTest::addColumn<QJsonValue>("seconds");  // what is sent
        QTest::addColumn<bool>("atIsFiles");    // the created time sent is the file's modification time
        const QString at = QStringLiteral("2025-03-01T09:00:00.000Z");
        QTest::newRow("a plausible value") << QByteArray("2") << at << true << QJsonValue(2) << false;
        QTest::newRow("a fraction rounds down") << QByteArray("2.7") << at << true << QJsonValue(2) << false;
        QTest::newRow("the file's length itself") << QByteArray("3") << at << true << QJsonValue(3) << false;
        // The file holds 3.4 s, so 3 whole seconds replace any length that is larger, negative or
        // not a number.
        QTest::newRow("far too large") << QByteArray("1e300") << at << true << QJsonValue(3) << false;
        QTest::newRow("longer than the file") << QByteArray("29") << at << true << QJsonValue(3) << false;
        QTest::newRow("negative") << QByteArray("-4") << at << true << QJsonValue(3) << false;
        QTest::newRow("not a number") << QByteArray("\"ten\"") << at << true << QJsonValue(3) << false;
        QTest::newRow("none") << QByteArray("null") << at << true << QJsonValue(3) << false;
        QTest::newRow("an unreadable time") << QByteArray("2") << QStringLiteral("yesterday") << true << QJsonValue(2) << true;
        // Without a readable length, a value that cannot be true is sent as null, while a
        // plausible one is kept.
        QTest::newRow("far too large, no length to take") << QByteArray("1e300") << at << false << QJsonValue() << false;
        QTest::newRow("a plausible value, no length to check") << QByteArray("42") << at << false << QJsonValue(42) << false;
    }
    void storedValuesAreCheckedAgainstTheFile() {
        QFETCH(QByteArray, dur);
        QFETCH(QString, at);
        QFETCH(bool, audio);
        QFETCH(QJsonValue, seconds);
        QFETCH(bool, atIsFiles);
        DeliveryRig rig;
        const QString path = audio ? testing::writeM4a(docs() + QStringLiteral("/rec_170.m4a"), 3.4)
                                   : testing::writeFile(docs(), QStringLiteral("rec_170.m4a"), "x");
        QJsonObject e = entry(path);
        // Wrapping the text in brackets lets fromJson parse a bare value such as 2.7 or null.
        e.insert(QStringLiteral("dur"), QJsonDocument::fromJson("[" + dur + "]").array().first());
        e.insert(QStringLiteral("at"), at);
        storeQueue(QJsonArray{e});
        testing::run(app::Outbox::start());
        QTRY_COMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 1);
        const QJsonObject row = rig.backend->rows(QStringLiteral("recordings"))[0].toObject();
        QCOMPARE(row.value("duration_sec"), seconds);
        // A time that cannot be read is replaced by the file's modification time.
        QCOMPARE(row.value("created_at").toString(), atIsFiles ? core::json::isoUtc(QFileInfo(path).lastModified()) : at);
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(row.value("id").toString()).value("status").toString(), QLatin1String("queued"), 20000);
    }

    // Only the application's own files are ever sent: a link in the recordings folder is no recording, and a
    // queued entry naming a file elsewhere is dropped without a row.
    void onlyPlainFilesOfTheFolderAreRescuedOrSent() {
        DeliveryRig rig;
        // A file outside the recordings folder.
        const QString secret = testing::writeFile(QDir::homePath() + QStringLiteral("/.ssh"), QStringLiteral("id_ed25519"), "KEY");
        QDir().mkpath(docs());
        // A link in the recordings folder with a recording's name, pointing at that outside file.
        QVERIFY(QFile::link(secret, docs() + QStringLiteral("/rec_180.m4a")));
        // Old enough to be rescued, so only its kind can keep the link out.
        setAge(secret, 3600);
        const QString plain = testing::writeFile(docs(), QStringLiteral("rec_181.m4a"), "orphan");
        setAge(plain, 3600);
        // One entry names the outside file directly, the other names the link.
        storeQueue(QJsonArray{entry(secret), entry(docs() + QStringLiteral("/rec_180.m4a"))});
        testing::run(app::Outbox::start());
        QTRY_VERIFY(app::Outbox::items().value().isEmpty() && !app::Outbox::isFlushing());
        // Only the plain file in the folder got a row.
        QCOMPARE(localAudios(*rig.backend), QStringList{plain});
        const QString id = rig.backend->rows(QStringLiteral("recordings"))[0].toObject().value("id").toString();
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(id).value("status").toString(), QLatin1String("queued"), 20000);
        // One resumable upload in all, for the plain file.
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 1);
        QFile::remove(secret);
    }
};

int main(int argc, char** argv) {
    // The home is isolated before QCoreApplication is created.
    testing::isolateHome();
    QCoreApplication a(argc, argv);
    OutboxTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_outbox.moc"
