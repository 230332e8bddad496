// The uploader against the fake backend's tus service over loopback: chunking, resumption after cut connections
// and after a restart, the failure texts after five attempts, names and content types.
#include "data/delivery/delivery_rig.h"

#include "core/launch.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using testing::DeliveryRig;

namespace {

// The recordings folder under the home directory; every test writes its files here, and cleanup()
// removes the whole tree after each test, so file names can repeat from test to test.
QString docs() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }

// Collects the Upload-Offset header of each PATCH to a resumable upload address, in the order the
// backend logged them; header keys are looked up in lower case. For 40 MiB sent in 6 MiB chunks
// this gives seven offsets: 0, 6291456, 12582912 and so on up to 37748736.
QList<qint64> patchOffsets(const fakes::FakeBackend& b) {
    QList<qint64> out;
    for (const auto& r : b.requests())
        if (r.method == "PATCH" && r.path.startsWith(QLatin1String("/storage/v1/upload/resumable/")))
            out << r.headers.value("upload-offset").toLongLong();
    return out;
}

// Parses Upload-Metadata from each creation POST: comma-separated pairs of a key, a space and a
// base64 value, decoded to UTF-8. A later POST overwrites the keys of an earlier one, and a key
// without a value maps to an empty string.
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


// Where this process's open descriptors of the file stand, the furthest of them; -1 when none is open. Linux only:
// it shows how far the uploader has read without asking it.
qint64 readPosition(const QString& path) {
    // Links in /proc/self/fd point at resolved paths, so the file's path is made canonical before
    // comparing.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    qint64 furthest = -1;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // One entry per open descriptor of this process; descriptors that point elsewhere (sockets,
    // pipes, other files) are skipped below.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != canonical) continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        // A descriptor can close between the listing and this open; it is then ignored rather than
        // failing the probe.
        if (!info.open(QIODevice::ReadOnly)) continue;
        // The fdinfo "pos:" line holds the descriptor's current offset; the largest offset over
        // all matching descriptors is kept.
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("pos:")) furthest = std::max(furthest, line.mid(4).trimmed().toLongLong());
    }
    return furthest;
}

// A storage service of a single upload that answers in ways the fake backend never does, to which a stored upload
// address can point: HEAD says how much it holds, PATCH appends, and the way of answering is chosen per test.
class ScriptedTus : public QObject {
public:
    // Picked per test in the constructor and fixed for the service's life; each way changes only
    // how PATCH is answered, while HEAD always reports the size of data.
    enum class Way {
        // "Connection: close" after every chunk: each one needs a new connection.
        CloseEach,
        // A 500 whose body comes in pieces of chunked transfer coding.
        ChunkedFault,
        // A 409 to the first PATCH as soon as its head has arrived; the rest of that body is drained and dropped.
        EarlyConflict,
    };

    // Listens on loopback on a free port; each accepted socket is parsed by serve() whenever bytes
    // arrive, with its own Pending state.
    explicit ScriptedTus(Way way) : way_(way) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
        });
    }
    // The upload address a test stores for the uploader, so that its HEAD and PATCH requests come
    // here instead of going to the fake backend.
    [[nodiscard]] QString address() const {
        return QStringLiteral("http://127.0.0.1:%1/storage/v1/upload/resumable/scripted").arg(server_.serverPort());
    }
    // Every body byte accepted so far; its size is the Upload-Offset that HEAD and each 204 answer
    // report.
    QByteArray data;

private:
    // Parse state of one connection: unparsed bytes, the body bytes still expected (-1 while
    // waiting for a request head), and whether those bytes are appended to data or dropped.
    struct Pending {
        QByteArray in;
        qint64 bodyLeft = -1;
        bool keep = true;
    };

    // Handles as many complete requests as are buffered, so pipelined or split requests both work;
    // it returns whenever it needs more bytes.
    void serve(QTcpSocket* s) {
        Pending& p = pending_[s];
        p.in += s->readAll();
        while (true) {
            if (p.bodyLeft < 0) {
                const qsizetype end = p.in.indexOf("\r\n\r\n");
                // The head is not complete yet; the next readyRead appends more bytes and parsing
                // resumes here.
                if (end < 0) return;
                const QByteArray head = p.in.left(end);
                // Drops the head and the four bytes of the blank line that ends it.
                p.in.remove(0, end + 4);
                // HEAD carries no body, so it is answered at once and the loop goes on to any
                // request behind it.
                if (head.startsWith("HEAD ")) {
                    answer(s, "200 OK", {"Upload-Offset: " + QByteArray::number(data.size())}, {});
                    continue;
                }
                const qsizetype at = head.toLower().indexOf("content-length:");
                // "content-length:" is 15 characters long, so the value begins at at + 15 and runs
                // to the next CR; "Content-Length: 6291456" gives 6291456 body bytes. A request
                // without the header has no body.
                p.bodyLeft = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                p.keep = true;
                // conflicted_ is shared by all connections, so only the very first request with a
                // body in the whole run gets the 409; its body is still drained so the connection
                // stays framed.
                if (way_ == Way::EarlyConflict && !conflicted_) {
                    conflicted_ = true;
                    p.keep = false;
                    answer(s, "409 Conflict", {}, "Upload-Offset mismatch");
                }
            }
            // Takes whatever part of the body has arrived; with 6291456 expected and 4 MiB
            // buffered, 4 MiB is taken and 2 MiB stays in bodyLeft.
            const qsizetype take = qsizetype(std::min<qint64>(p.bodyLeft, p.in.size()));
            if (p.keep) data += p.in.left(take);
            p.in.remove(0, take);
            p.bodyLeft -= take;
            // The body is still incomplete; the rest comes with later reads.
            if (p.bodyLeft > 0) return;
            p.bodyLeft = -1;
            // A dropped body was already answered with the 409, so no second answer is sent.
            if (!p.keep) continue;
            // Drops the chunk just taken and answers a 500 whose body comes in two chunked pieces,
            // 6 bytes and then 0xd = 13 bytes with a chunk extension; put together they form
            // {"message":"fault"}, the text the expected error quotes.
            if (way_ == Way::ChunkedFault) {
                data.clear();
                s->write("HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n"
                         "6\r\n{\"mess\r\nd;piece=2\r\nage\":\"fault\"}\r\n0\r\n\r\n");
            } else if (way_ == Way::CloseEach) {
                // The client must open a new connection for the next chunk, because the socket is
                // closed right after this answer.
                answer(s, "204 No Content", {"Upload-Offset: " + QByteArray::number(data.size()), "Connection: close"}, {});
                s->disconnectFromHost();
                return;
            } else {
                // EarlyConflict after its single 409: an ordinary acknowledgement with the new
                // offset.
                answer(s, "204 No Content", {"Upload-Offset: " + QByteArray::number(data.size())}, {});
            }
        }
    }

    // Every answer carries Tus-Resumable; all except 204 also carry Content-Length, so the client
    // can tell where the body ends without the connection closing.
    static void answer(QTcpSocket* s, const QByteArray& status, const QList<QByteArray>& headers, const QByteArray& body) {
        QByteArray out = "HTTP/1.1 " + status + "\r\nTus-Resumable: 1.0.0\r\n";
        for (const QByteArray& h : headers) out += h + "\r\n";
        if (!status.startsWith("204")) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        s->write(out + "\r\n" + body);
    }

    Way way_;
    bool conflicted_ = false;
    QTcpServer server_;
    // Keyed by socket pointer and filled on first read; entries stay in the hash for the service's
    // life.
    QHash<QTcpSocket*, Pending> pending_;
};

}  // namespace

class UploaderTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, so no test sees recordings that an earlier one left behind.
    void cleanup() { QDir(docs()).removeRecursively(); }

    void fortyMiBGoInChunksAndArriveByteIdentical() {
        DeliveryRig rig;
        // 40 MiB is sent as six chunks of 6 MiB and one of 4 MiB, which the offsets below check.
        const QByteArray data = DeliveryRig::randomBytes(40 * 1024 * 1024);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_1.m4a"), data);
        const QString id = rig.newRecording(path);
        QList<double> progress;
        QObject ctx;
        // Records the progress of each state that still lists this recording; ctx bounds the
        // subscription to this test.
        app::Uploader::state().subscribe(&ctx, [&](const app::UploadStates& s) {
            if (s.contains(id)) progress << s.value(id).progress;
        });
        testing::run(app::Repo::uploadAndQueue(id, path), 60000);

        QCOMPARE(patchOffsets(*rig.backend), (QList<qint64>{0, 6291456, 12582912, 18874368, 25165824, 31457280, 37748736}));
        // A 0 at the start, then one value per chunk: 6/40 = 0.15, 12/40 = 0.3 and so on up to
        // 36/40 = 0.9, then 40/40 = 1.0.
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
        // After a success the stored upload address is removed and the recording leaves the shared
        // state.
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
            // At most one cut per attempt (armed), none after the third wait, and only once
            // progress has passed the previous cut, so each cut lands at least one chunk further
            // than the one before.
            if (armed || rig.clock.waits.size() >= 3 || p <= lastCut) return;
            armed = true;
            lastCut = p;
            // 3 MiB into a 6 MiB chunk, so the cut comes in the middle of a body.
            rig.proxy->dropAfter(3 * 1024 * 1024);
        });
        // Each backoff wait restores the line and lets the subscription arm one more cut.
        rig.clock.onWait = [&](int) {
            rig.proxy->reset();
            armed = false;
        };
        rig.upload(id, path);

        QCOMPARE(rig.clock.waits.size(), std::size_t(3));
        // The waits grow by 3 s per attempt: 3000 ms, 6000 ms, 9000 ms.
        QCOMPARE(rig.clock.waits[0], std::chrono::milliseconds(3000));
        QCOMPARE(rig.clock.waits[2], std::chrono::milliseconds(9000));
        // Only one upload is created; each resumption reuses the stored address and asks it for
        // the offset with HEAD.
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
        // 13 MiB gives chunks at 0, 6 MiB and 12 MiB, the last one 1 MiB long.
        const QByteArray data = DeliveryRig::randomBytes(13 * 1024 * 1024);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_3.m4a"), data);
        const QString id = rig.newRecording(path);
        QObject ctx;
        // The network goes away once the first chunk is through.
        app::Uploader::state().subscribe(&ctx, [&](const app::UploadStates& s) {
            // Reacts only to states without an error, so the failure states that come later do not
            // keep cutting the line.
            if (s.value(id).progress > 0 && !s.value(id).error) {
                rig.proxy->setRefusing(true);
                rig.proxy->dropAll();
            }
        });
        rig.upload(id, path);
        const auto waits = rig.clock.waits;
        // Five attempts with four waits between them, growing by 3 s each time.
        QCOMPARE(waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(3), std::chrono::seconds(6),
                                                                 std::chrono::seconds(9), std::chrono::seconds(12)}));
        const auto failed = app::Uploader::state().value().value(id);
        QCOMPARE(failed.error.value_or(QString()), QStringLiteral("Нет связи — загрузка продолжится, когда появится интернет"));
        // Progress stays at the part the service acknowledged: the first 6 MiB out of 13 MiB.
        QVERIFY(qAbs(failed.progress - 6.0 / 13.0) < 1e-9);
        QVERIFY(!app::Uploader::isRunning(id));
        const QString stored = core::Preferences::instance().string(QStringLiteral("tus_") + id).value_or(QString());
        QVERIFY(stored.startsWith(rig.client->baseUrl() + QStringLiteral("/storage/v1/upload/resumable/")));

        // A later run (as after a restart) asks the stored address once and goes on from the service's offset.
        QObject::disconnect(&app::Uploader::state(), nullptr, &ctx, nullptr);
        rig.proxy->setRefusing(false);
        // Clears the log, so the counts below cover only the second run.
        rig.backend->clearLog();
        rig.upload(id, path);
        QCOMPARE(rig.count("HEAD", QStringLiteral("/storage/v1/upload/resumable/")), 1);
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 0);
        // Only the two chunks the service did not have yet are sent.
        QCOMPARE(patchOffsets(*rig.backend), (QList<qint64>{6291456, 12582912}));
        QVERIFY(rig.backend->object(QStringLiteral("audio"), rig.uid + QLatin1Char('/') + id + QStringLiteral(".m4a")) == data);
        QVERIFY(app::Uploader::state().value().isEmpty());
    }

    void failureTextsFollowTheStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // A 5xx failure quotes the status and the body in its text.
        QTest::newRow("server fault") << 500 << QByteArray("{\"message\":\"fault\"}")
                                      << QStringLiteral("Не удалось загрузить: Exception: кусок: 500 {\"message\":\"fault\"}");
        // The status code decides the text, not digits that happen to appear in the body.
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
        // Fails the next 100 requests under the upload prefix, enough to outlast all five
        // attempts.
        rig.backend->failNext(QStringLiteral("/storage/v1/upload/resumable/"), 100, status, body);
        rig.upload(id, path);
        QCOMPARE(app::Uploader::state().value().value(id).error.value_or(QString()), text);
        // A failed upload leaves the row's status as uploading.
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
            // Arms on the first state that lists the recording, which by then has an upload
            // address stored under tus_ plus the id.
            if (armed || !s.contains(id)) return;
            armed = true;
            // Before the first chunk: it meets a conflict (and, with two faults, so does the look-up of the offset).
            const QString address = core::Preferences::instance().string(QStringLiteral("tus_") + id).value_or(QString());
            // Faults are counted on the upload's own path, so with two of them both the PATCH and
            // the HEAD that follows it get a 409.
            rig.backend->failNext(QUrl(address).path(), faults, 409, QByteArray("conflict"));
        });
        rig.upload(id, path);
        QCOMPARE(rig.clock.waits.size(), std::size_t(waits));
        // One HEAD after each conflict: one with no waits, two when the attempt failed and a
        // second attempt ran.
        QCOMPARE(rig.count("HEAD", QStringLiteral("/storage/v1/upload/resumable/")), waits + 1);
        QVERIFY(rig.backend->object(QStringLiteral("audio"), rig.uid + QLatin1Char('/') + id + QStringLiteral(".m4a")) == data);
        QCOMPARE(rig.row(id).value("status").toString(), QStringLiteral("queued"));
    }

    void namesAndContentTypesFollowTheExtension_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("type");
        // The extension is lower-cased in the object name.
        QTest::newRow("upper-case mp3") << "talk.MP3" << 5000 << ".mp3" << "audio/mpeg";
        // A file without an extension is stored as .m4a with the mp4 audio type.
        QTest::newRow("no extension") << "talk" << 5000 << ".m4a" << "audio/mp4";
        QTest::newRow("opus") << "a.opus" << 10 << ".opus" << "audio/ogg";
        // An unknown extension is kept, with a generic binary content type.
        QTest::newRow("unknown") << "a.xyz" << 10 << ".xyz" << "application/octet-stream";
        // A file of zero bytes is still created and queued, but no PATCH is sent.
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
        // Every non-empty size here fits in one chunk.
        QCOMPARE(patchOffsets(*rig.backend).size(), size == 0 ? 0 : 1);
        for (const auto& r : rig.backend->requests())
            if (r.method == "POST" && r.path == QLatin1String("/storage/v1/upload/resumable"))
                QCOMPARE(r.headers.value("upload-length"), QByteArray::number(size));
    }

    void aSecondStartWhileRunningDoesNothing() {
        DeliveryRig rig;
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_6.m4a"), DeliveryRig::randomBytes(3000000));
        const QString id = rig.newRecording(path);
        // Holds back the creation POST by 200, so the first start is still running when the second
        // one begins.
        rig.backend->setDelay(QStringLiteral("/storage/v1/upload/resumable"), 200);
        bool firstDone = false;
        // The lambda captures nothing and takes its arguments by value, so the coroutine frame
        // owns copies that outlive the temporary lambda.
        auto first = [](QString id, QString path, bool* done) -> QCoro::Task<> {
            co_await app::Uploader::start(id, path);
            *done = true;
        };
        core::launch(first(id, path, &firstDone));
        QVERIFY(app::Uploader::isRunning(id));
        // Returns at once because the id is already running; the first upload has not finished at
        // this point.
        rig.upload(id, path);  // returns at once
        QVERIFY(!firstDone);
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 20000);
        // One creation and one chunk: the second start added no requests.
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 1);
        QCOMPARE(patchOffsets(*rig.backend).size(), 1);
    }

    void theNextChunkIsReadWhileTheOneBeforeIsInFlight() {
        DeliveryRig rig(true);
        // 7 MiB gives two chunks: 6 MiB, then 1 MiB.
        const QByteArray data = DeliveryRig::randomBytes(7 * 1024 * 1024);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_8.m4a"), data);
        const QString id = rig.newRecording(path);
        // The first chunk cannot reach the service until the line is released.
        QObject ctx;
        app::Uploader::state().subscribe(&ctx, [&](const app::UploadStates& s) {
            // Stalls the line as soon as the upload shows progress 0, before the first chunk can
            // get through.
            if (s.contains(id) && s.value(id).progress == 0) rig.proxy->setStalled(true);
        });
        bool done = false;
        auto run = [](QString id, QString path, bool* done) -> QCoro::Task<> {
            co_await app::Uploader::start(id, path);
            *done = true;
        };
        core::launch(run(id, path, &done));
        // The last mebibyte has been read while the first chunk is still held on the line.
        QTRY_COMPARE_WITH_TIMEOUT(readPosition(path), qint64(data.size()), 20000);
        QCOMPARE(app::Uploader::state().value().value(id).progress, 0.0);
        QVERIFY(patchOffsets(*rig.backend).isEmpty());
        rig.proxy->setStalled(false);
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        // Both chunks arrive once the line is released, in order.
        QCOMPARE(patchOffsets(*rig.backend), (QList<qint64>{0, 6291456}));
        QVERIFY(rig.backend->object(QStringLiteral("audio"), rig.uid + QLatin1Char('/') + id + QStringLiteral(".m4a")) == data);
        QCOMPARE(rig.row(id).value("status").toString(), QStringLiteral("queued"));
    }

    void allChunksOfAnAttemptShareOneConnection() {
        DeliveryRig rig(true);
        // 20 MiB gives four chunks: three of 6 MiB and one of 2 MiB.
        const QByteArray data = DeliveryRig::randomBytes(20 * 1024 * 1024);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_9.m4a"), data);
        const QString id = rig.newRecording(path);
        // Connections opened from the first chunk's start to the last chunk's answer.
        int before = -1;
        int after = -1;
        QObject ctx;
        app::Uploader::state().subscribe(&ctx, [&](const app::UploadStates& s) {
            if (!s.contains(id)) return;
            // Counts the proxy's connections when the upload starts and again at completion.
            if (s.value(id).progress == 0) before = rig.proxy->connections();
            if (s.value(id).progress == 1.0) after = rig.proxy->connections();
        });
        rig.upload(id, path);
        QCOMPARE(patchOffsets(*rig.backend).size(), 4);
        // At most one: the attempt may go on over a connection it already had.
        QVERIFY(after >= before && after - before <= 1);
        QVERIFY(rig.backend->object(QStringLiteral("audio"), rig.uid + QLatin1Char('/') + id + QStringLiteral(".m4a")) == data);
    }

    void answersInEveryHttp1FramingAreRead_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("error");
        QTest::newRow("connection closed after each chunk: the next one reconnects")
            << int(ScriptedTus::Way::CloseEach) << QString();
        QTest::newRow("a fault whose body comes in chunked pieces")
            << int(ScriptedTus::Way::ChunkedFault)
            << QStringLiteral("Не удалось загрузить: Exception: кусок: 500 {\"message\":\"fault\"}");
        // The refused chunk's connection is out of step with the server; the same chunk goes again after the HEAD.
        QTest::newRow("a conflict before the body is taken") << int(ScriptedTus::Way::EarlyConflict) << QString();
    }
    void answersInEveryHttp1FramingAreRead() {
        QFETCH(int, way);
        QFETCH(QString, error);
        DeliveryRig rig;
        ScriptedTus service{ScriptedTus::Way(way)};
        const QByteArray data = DeliveryRig::randomBytes(13 * 1024 * 1024);
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_10.m4a"), data);
        const QString id = rig.newRecording(path);
        // Stores ScriptedTus as the upload address, so the uploader resumes against it: its first
        // HEAD gets offset 0 and no POST is needed.
        core::Preferences::instance().set(QStringLiteral("tus_") + id, service.address());
        rig.upload(id, path);
        QCOMPARE(app::Uploader::state().value().value(id).error.value_or(QString()), error);
        // After a fault the bytes the service holds are not compared.
        if (!error.isEmpty()) return;
        QVERIFY(service.data == data);
        QCOMPARE(rig.row(id).value("status").toString(), QStringLiteral("queued"));
    }

    void withoutASignedInUserNothingIsCreatedUnderAnEmptyPrefix() {
        DeliveryRig rig;
        const QString path = testing::writeFile(docs(), QStringLiteral("rec_7.m4a"), QByteArray(100, 'x'));
        const QString id = rig.newRecording(path);
        // Signs out after the recording is created, so the upload starts with no user.
        testing::run(rig.client->auth().signOut());
        // Clears the log, so the count below covers only the upload attempt.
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
        // A file outside the recordings folder.
        const QString secret = testing::writeFile(QDir::homePath() + QStringLiteral("/.ssh"), QStringLiteral("id_ed25519"), "KEY");
        // The folder "recordings2" starts with the same text as the recordings folder's path but
        // is a different folder.
        const QString sibling = testing::writeFile(docs() + QStringLiteral("2"), QStringLiteral("rec_1.m4a"), "alike");
        const QString own = testing::writeFile(docs(), QStringLiteral("rec_2.m4a"), QByteArray(100, 'x'));
        const QString link = docs() + QStringLiteral("/rec_3.m4a");
        // A link inside the folder that points to the file outside it.
        QVERIFY(QFile::link(secret, link));
        QList<app::Recording> rows;
        // Four paths that must be refused, then the one real recording last; the fourth climbs out
        // of the folder with "..".
        for (const QString& path : {secret, sibling, link, docs() + QStringLiteral("/../../../.ssh/id_ed25519"), own}) {
            app::Recording r;
            r.id = rig.newRecording(path);
            r.status = QStringLiteral("uploading");
            r.localAudio = path;
            rows << r;
        }
        app::Uploader::resumePending(rows);
        // Waits until the real recording is queued; the other four would have started by then if
        // they were accepted.
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(rows.last().id).value("status").toString(), QLatin1String("queued"), 20000);
        // Exactly one creation POST, the one for the real recording.
        QCOMPARE(rig.count("POST", QStringLiteral("/storage/v1/upload/resumable")), 1);
        for (const auto& r : rows.mid(0, 4)) QCOMPARE(rig.row(r.id).value("status").toString(), QStringLiteral("uploading"));
        // These two lie outside the folder that cleanup() removes, so the test deletes them
        // itself.
        QFile::remove(secret);
        QDir(docs() + QStringLiteral("2")).removeRecursively();
    }
};

int main(int argc, char** argv) {
    // Runs before the application object and the tests, so every path built from the home
    // directory (docs() included) points into the home set here.
    testing::isolateHome();
    QCoreApplication a(argc, argv);
    UploaderTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_uploader.moc"
