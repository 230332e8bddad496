// The uploader against the fake backend's tus service over loopback: chunking, resumption after cut connections
// and after a restart, the failure texts after five attempts, names and content types.
#include "data/delivery/delivery_rig.h"

#include "core/launch.h"

#include <QtTest>

using testing::DeliveryRig;

namespace {

QString docs() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }

QList<qint64> patchOffsets(const fakes::FakeBackend& b) {
    QList<qint64> out;
    for (const auto& r : b.requests())
        if (r.method == "PATCH" && r.path.startsWith(QLatin1String("/storage/v1/upload/resumable/")))
            out << r.headers.value("upload-offset").toLongLong();
    return out;
}

QHash<QString, QString> metadataOf(const fakes::FakeBackend& b) {
    QHash<QString, QString> out;
    for (const auto& r : b.requests()) {
        if (r.method != "POST" || r.path != QLatin1String("/storage/v1/upload/resumable")) continue;
        for (const QByteArray& pair : r.headers.value("upload-metadata").split(',')) {
            const auto kv = pair.split(' ');
            out.insert(QString::fromLatin1(kv.value(0)), QString::fromUtf8(QByteArray::fromBase64(kv.value(1))));
        }
    }
    return out;
}

}  // namespace

class UploaderTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QDir(docs()).removeRecursively(); }

    void fortyMiBGoInChunksAndArriveByteIdentical() {
        DeliveryRig rig;
        const QByteArray data = DeliveryRig::randomBytes(40 * 1024 * 1024);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_1.m4a"), data);
        const QString id = rig.newRecording(path);
        QList<double> progress;
        QObject ctx;
        app::Uploader::state().subscribe(&ctx, [&](const app::UploadStates& s) {
            if (s.contains(id)) progress << s.value(id).progress;
        });
        testing::run(app::Repo::uploadAndQueue(id, path), 60000);

        QCOMPARE(patchOffsets(*rig.backend), (QList<qint64>{0, 6291456, 12582912, 18874368, 25165824, 31457280, 37748736}));
        const QList<double> expected{0.0, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9, 1.0};
        QCOMPARE(progress.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) QVERIFY(qAbs(progress[i] - expected[i]) < 1e-9);
        const QString object = rig.uid + QLatin1Char('/') + id + QStringLiteral(".m4a");
        QVERIFY(rig.backend->object(QStringLiteral("audio"), object) == data);
        const auto meta = metadataOf(*rig.backend);
        QCOMPARE(meta.value(QStringLiteral("bucketName")), QStringLiteral("audio"));
        QCOMPARE(meta.value(QStringLiteral("objectName")), object);
        QCOMPARE(meta.value(QStringLiteral("contentType")), QStringLiteral("audio/mp4"));
        QCOMPARE(meta.value(QStringLiteral("cacheControl")), QStringLiteral("3600"));
        QCOMPARE(rig.row(id).value("status").toString(), QStringLiteral("queued"));
        QCOMPARE(rig.row(id).value("audio_path").toString(), object);
        QVERIFY(!core::Preferences::instance().contains(QStringLiteral("tus_") + id));
        QVERIFY(app::Uploader::state().value().isEmpty());
        QVERIFY(!app::Uploader::isRunning(id));
    }

    void connectionsCutInTheMiddleOfChunksResumeFromTheServersOffset() {
        DeliveryRig rig(true);
        const QByteArray data = DeliveryRig::randomBytes(40 * 1024 * 1024);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_2.m4a"), data);
        const QString id = rig.newRecording(path);
        // Three times, once a chunk further than the last cut, every connection dies 3 MiB into the chunk; each
        // wait between attempts heals the line.
        double lastCut = 0;
        bool armed = false;
        QObject ctx;
        app::Uploader::state().subscribe(&ctx, [&](const app::UploadStates& s) {
            const double p = s.value(id).progress;
            if (armed || rig.clock.waits.size() >= 3 || p <= lastCut) return;
            armed = true;
            lastCut = p;
            rig.proxy->dropAfter(3 * 1024 * 1024);
        });
        rig.clock.onWait = [&](int) {
            rig.proxy->reset();
            armed = false;
        };
        rig.upload(id, path);

        QCOMPARE(rig.clock.waits.size(), std::size_t(3));
        QCOMPARE(rig.clock.waits[0], std::chrono::milliseconds(3000));
        QCOMPARE(rig.clock.waits[2], std::chrono::milliseconds(9000));
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 1);
        QVERIFY(rig.count("HEAD", QStringLiteral("/storage/v1/upload/resumable/")) >= 3);
        // Every resumed chunk starts where the service says it has the data: at a chunk boundary.
        // The service saw every chunk exactly once (a cut one never arrives): each attempt went on from its offset.
        QCOMPARE(patchOffsets(*rig.backend), (QList<qint64>{0, 6291456, 12582912, 18874368, 25165824, 31457280, 37748736}));
        QVERIFY(rig.backend->object(QStringLiteral("audio"), rig.uid + QLatin1Char('/') + id + QStringLiteral(".m4a")) == data);
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 1);
        QCOMPARE(rig.row(id).value("status").toString(), QStringLiteral("queued"));
    }

    void fiveFailuresLeaveTheTextAndARestartResumesFromTheStoredAddress() {
        DeliveryRig rig(true);
        const QByteArray data = DeliveryRig::randomBytes(13 * 1024 * 1024);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_3.m4a"), data);
        const QString id = rig.newRecording(path);
        QObject ctx;
        // The network goes away once the first chunk is through.
        app::Uploader::state().subscribe(&ctx, [&](const app::UploadStates& s) {
            if (s.value(id).progress > 0 && !s.value(id).error) {
                rig.proxy->setRefusing(true);
                rig.proxy->dropAll();
            }
        });
        rig.upload(id, path);
        const auto waits = rig.clock.waits;
        QCOMPARE(waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(3), std::chrono::seconds(6),
                                                                 std::chrono::seconds(9), std::chrono::seconds(12)}));
        const auto failed = app::Uploader::state().value().value(id);
        QCOMPARE(failed.error.value_or(QString()), QStringLiteral("Нет связи — загрузка продолжится, когда появится интернет"));
        QVERIFY(qAbs(failed.progress - 6.0 / 13.0) < 1e-9);
        QVERIFY(!app::Uploader::isRunning(id));
        const QString stored = core::Preferences::instance().string(QStringLiteral("tus_") + id).value_or(QString());
        QVERIFY(stored.startsWith(rig.client->baseUrl() + QStringLiteral("/storage/v1/upload/resumable/")));

        // A later run (as after a restart) asks the stored address once and goes on from the service's offset.
        QObject::disconnect(&app::Uploader::state(), nullptr, &ctx, nullptr);
        rig.proxy->setRefusing(false);
        rig.backend->clearLog();
        rig.upload(id, path);
        QCOMPARE(rig.count("HEAD", QStringLiteral("/storage/v1/upload/resumable/")), 1);
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 0);
        QCOMPARE(patchOffsets(*rig.backend), (QList<qint64>{6291456, 12582912}));
        QVERIFY(rig.backend->object(QStringLiteral("audio"), rig.uid + QLatin1Char('/') + id + QStringLiteral(".m4a")) == data);
        QVERIFY(app::Uploader::state().value().isEmpty());
    }

    void failureTextsFollowTheStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("server fault") << 500 << QByteArray("{\"message\":\"fault\"}")
                                      << QStringLiteral("Не удалось загрузить: Exception: кусок: 500 {\"message\":\"fault\"}");
        QTest::newRow("413 in the body is not a size") << 500 << QByteArray("offset 413 too large?")
                                                       << QStringLiteral("Не удалось загрузить: Exception: кусок: 500 offset 413 too large?");
        QTest::newRow("payload too large") << 413 << QByteArray("{}") << QStringLiteral("Файл слишком большой (больше 1 ГБ)");
    }
    void failureTextsFollowTheStatus() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        DeliveryRig rig;
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_4.m4a"), QByteArray(1000, 'a'));
        const QString id = rig.newRecording(path);
        rig.backend->failNext(QStringLiteral("/storage/v1/upload/resumable/"), 100, status, body);
        rig.upload(id, path);
        QCOMPARE(app::Uploader::state().value().value(id).error.value_or(QString()), text);
        QCOMPARE(rig.row(id).value("status").toString(), QStringLiteral("uploading"));
    }

    void aConflictRereadsTheOffsetAndOneWithoutAUsableOffsetFailsTheAttempt_data() {
        QTest::addColumn<int>("faults");
        QTest::addColumn<int>("waits");
        // One 409: the HEAD after it answers the offset, the chunk goes again at once.
        QTest::newRow("conflict, then the offset") << 1 << 0;
        // A 409 whose HEAD fails too: the attempt ends and the next one, after its wait, completes.
        QTest::newRow("conflict without an offset") << 2 << 1;
    }
    void aConflictRereadsTheOffsetAndOneWithoutAUsableOffsetFailsTheAttempt() {
        QFETCH(int, faults);
        QFETCH(int, waits);
        DeliveryRig rig;
        const QByteArray data = DeliveryRig::randomBytes(100000);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_5.m4a"), data);
        const QString id = rig.newRecording(path);
        bool armed = false;
        QObject ctx;
        app::Uploader::state().subscribe(&ctx, [&](const app::UploadStates& s) {
            if (armed || !s.contains(id)) return;
            armed = true;
            // Before the first chunk: it meets a conflict (and, with two faults, so does the look-up of the offset).
            const QString address = core::Preferences::instance().string(QStringLiteral("tus_") + id).value_or(QString());
            rig.backend->failNext(QUrl(address).path(), faults, 409, QByteArray("conflict"));
        });
        rig.upload(id, path);
        QCOMPARE(rig.clock.waits.size(), std::size_t(waits));
        QCOMPARE(rig.count("HEAD", QStringLiteral("/storage/v1/upload/resumable/")), waits + 1);
        QVERIFY(rig.backend->object(QStringLiteral("audio"), rig.uid + QLatin1Char('/') + id + QStringLiteral(".m4a")) == data);
        QCOMPARE(rig.row(id).value("status").toString(), QStringLiteral("queued"));
    }

    void namesAndContentTypesFollowTheExtension_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper-case mp3") << "talk.MP3" << 5000 << ".mp3" << "audio/mpeg";
        QTest::newRow("no extension") << "talk" << 5000 << ".m4a" << "audio/mp4";
        QTest::newRow("opus") << "a.opus" << 10 << ".opus" << "audio/ogg";
        QTest::newRow("unknown") << "a.xyz" << 10 << ".xyz" << "application/octet-stream";
        QTest::newRow("empty file") << "rec_0.m4a" << 0 << ".m4a" << "audio/mp4";
    }
    void namesAndContentTypesFollowTheExtension() {
        QFETCH(QString, file);
        QFETCH(int, size);
        QFETCH(QString, ext);
        QFETCH(QString, type);
        DeliveryRig rig;
        const QString path = testing::writeFile(docs(), file, QByteArray(size, 'x'));
        const QString id = rig.newRecording(path);
        rig.upload(id, path);
        const auto meta = metadataOf(*rig.backend);
        QCOMPARE(meta.value(QStringLiteral("objectName")), rig.uid + QLatin1Char('/') + id + ext);
        QCOMPARE(meta.value(QStringLiteral("contentType")), type);
        QCOMPARE(rig.row(id).value("status").toString(), QStringLiteral("queued"));
        QCOMPARE(patchOffsets(*rig.backend).size(), size == 0 ? 0 : 1);
        for (const auto& r : rig.backend->requests())
            if (r.method == "POST" && r.path == QLatin1String("/storage/v1/upload/resumable"))
                QCOMPARE(r.headers.value("upload-length"), QByteArray::number(size));
    }

    void aSecondStartWhileRunningDoesNothing() {
        DeliveryRig rig;
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_6.m4a"), DeliveryRig::randomBytes(3000000));
        const QString id = rig.newRecording(path);
        rig.backend->setDelay(QStringLiteral("/storage/v1/upload/resumable"), 200);
        bool firstDone = false;
        auto first = [](QString id, QString path, bool* done) -> QCoro::Task<> {
            co_await app::Uploader::start(id, path);
            *done = true;
        };
        core::launch(first(id, path, &firstDone));
        QVERIFY(app::Uploader::isRunning(id));
        rig.upload(id, path);  // returns at once
        QVERIFY(!firstDone);
        QVERIFY(testing::waitUntil([&] { return firstDone; }, 20000));
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 1);
        QCOMPARE(patchOffsets(*rig.backend).size(), 1);
    }

    void withoutASignedInUserNothingIsCreatedUnderAnEmptyPrefix() {
        DeliveryRig rig;
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_7.m4a"), QByteArray(100, 'x'));
        const QString id = rig.newRecording(path);
        testing::run(rig.client->auth().signOut());
        rig.backend->clearLog();
        rig.upload(id, path);
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 0);
        QCOMPARE(app::Uploader::state().value().value(id).error.value_or(QString()),
                 QStringLiteral("Не удалось загрузить: Не выполнен вход"));
    }

    // Rows come from the backend and name any path: at start only plain files of the recordings folder are
    // resumed, never a file elsewhere, a link out of the folder, or a sibling folder that merely looks alike.
    void onlyTheApplicationsOwnFilesAreResumed() {
        DeliveryRig rig;
        const QString secret = testing::writeFile(QDir::homePath() + QStringLiteral("/.ssh"), QStringLiteral("id_ed25519"), "KEY");
        const QString sibling = testing::writeFile(docs() + QStringLiteral("2"), QStringLiteral("rec_1.m4a"), "alike");
        const QString own = testing::writeFile(docs(), QStringLiteral("rec_2.m4a"), QByteArray(100, 'x'));
        const QString link = docs() + QStringLiteral("/rec_3.m4a");
        QVERIFY(QFile::link(secret, link));
        QList<app::Recording> rows;
        for (const QString& path : {secret, sibling, link, docs() + QStringLiteral("/../../../.ssh/id_ed25519"), own}) {
            app::Recording r;
            r.id = rig.newRecording(path);
            r.status = QStringLiteral("uploading");
            r.localAudio = path;
            rows << r;
        }
        app::Uploader::resumePending(rows);
        QVERIFY(testing::waitUntil([&] { return rig.row(rows.last().id).value("status") == QLatin1String("queued"); }, 20000));
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 1);
        for (const auto& r : rows.mid(0, 4)) QCOMPARE(rig.row(r.id).value("status").toString(), QStringLiteral("uploading"));
        QFile::remove(secret);
        QDir(docs() + QStringLiteral("2")).removeRecursively();
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    QCoreApplication a(argc, argv);
    UploaderTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_uploader.moc"
