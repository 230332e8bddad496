// Audio retention: the setting, the byte formatter, the folder's size and the clean-up of old local files.
#include "app/data/storage/device_storage.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "support/coro_test.h"
#include "support/isolated_home.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStorageInfo>
#include <QtTest>

using app::DeviceStorage;
using app::Recording;

namespace {

// Points at the IsolatedHome that main keeps on its stack, so it is valid for the whole qExec run
// and null before main sets it.
testing::IsolatedHome* gHome = nullptr;

// Creates any missing parent folders, fills the file with size bytes of 'x', and stops the whole
// run with qFatal if the fixture cannot be written in full; the path is returned so one call can
// both name and create a file.
QString writeFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, 'x')) != size) qFatal("cannot write fixture");
    return path;
}

// Every recording built here has the id "r1"; the status, the time, the optional local audio path
// and the marks come from the caller, and marks default to none.
Recording rec(const QString& status, QDateTime recordedAt, std::optional<QString> audio, QJsonArray marks = {}) {
    Recording r;
    r.id = QStringLiteral("r1");
    r.status = status;
    r.recordedAt = std::move(recordedAt);
    r.localAudio = std::move(audio);
    r.marks = std::move(marks);
    return r;
}

// Builds a photo mark at time 3 for the given path. Only an uploaded photo gets a "key": the
// cleanup rows expect a photo with a key to go together with the audio, and one without a key to
// stay.
QJsonObject photo(const QString& path, bool uploaded) {
    QJsonObject m{{"type", "photo"}, {"t", 3}, {"path", path}};
    if (uploaded) m.insert(QStringLiteral("key"), QStringLiteral("u/r1/1.jpg"));
    return m;
}

}  // namespace

// Qt runs the slots in declaration order and calls init before each case; the manual clock makes
// every recording's age exact to the second.
class DeviceStorageTest : public QObject {
    Q_OBJECT
    core::ManualClock clock_{QDateTime(QDate(2025, 6, 1), QTime(12, 0))};

    // Joins a name under the recordings folder without checking that anything exists there; init
    // recreates the folder before each case.
    QString inFolder(const QString& name) const { return gHome->recordings() + QLatin1Char('/') + name; }

private slots:
    // The manual clock is installed once for all cases and removed in cleanupTestCase, so now()
    // returns the same instant throughout.
    void initTestCase() {
        gHome->usePreferences();
        core::setClock(&clock_);
    }
    void cleanupTestCase() { core::setClock(nullptr); }
    void init() {
        // Emptying and recreating the folder before every case keeps the byte counts, such as the
        // 1024 of usedAndFreeBytes, free of files left by earlier cases.
        QDir(gHome->recordings()).removeRecursively();
        QDir().mkpath(gHome->recordings());
    }

    // Worked rows: 1572864 bytes is 1.5 MiB and rounds up to 2; 1073741823 is just under 1024 MiB,
    // rounds to 1024 and still stays in megabytes; from 1073741824, one GiB, on, gigabytes are
    // shown with one decimal and a point.
    void fmt_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 МБ";
        QTest::newRow("1.5 MiB rounds half up") << qint64(1572864) << "2 МБ";
        QTest::newRow("one byte under a GiB") << qint64(1073741823) << "1024 МБ";
        QTest::newRow("one GiB") << qint64(1073741824) << "1.0 ГБ";
        QTest::newRow("1.5 GiB") << qint64(1610612736) << "1.5 ГБ";
    }
    void fmt() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::Russian));  // a decimal comma locale must not leak in
        QCOMPARE(DeviceStorage::fmt(bytes), text);
    }

    // load replaces whatever the in-memory setting holds: a missing or non-numeric preference
    // gives 30 even after set(7). setKeepDays both notifies subscribers and stores the number, and
    // a stored -1 survives a later load. The final setKeepDays(30) leaves the stored preference at
    // 30 for the later cases.
    void keepDaysSetting() {
        auto& prefs = core::Preferences::instance();
        prefs.remove(QStringLiteral("audio_keep_days"));
        DeviceStorage::keepDays().set(7);
        testing::run(DeviceStorage::load());
        QCOMPARE(DeviceStorage::keepDays().value(), 30);

        prefs.set(QStringLiteral("audio_keep_days"), QStringLiteral("много"));
        testing::run(DeviceStorage::load());
        QCOMPARE(DeviceStorage::keepDays().value(), 30);

        int told = 0;
        QObject context;
        // context owns the subscription, so it ends when context goes out of scope at the end of
        // this case.
        DeviceStorage::keepDays().subscribe(&context, [&](const int& v) { told = v; });
        testing::run(DeviceStorage::setKeepDays(-1));
        QCOMPARE(told, -1);
        QCOMPARE(prefs.integer(QStringLiteral("audio_keep_days")), std::optional<qint64>(-1));
        DeviceStorage::keepDays().set(30);
        testing::run(DeviceStorage::load());
        QCOMPARE(DeviceStorage::keepDays().value(), -1);
        testing::run(DeviceStorage::setKeepDays(30));
    }

    void usedAndFreeBytes() {
        writeFile(inFolder(QStringLiteral("rec_1.m4a")), 1000);
        writeFile(inFolder(QStringLiteral(".hidden")), 24);
        writeFile(inFolder(QStringLiteral("sub/rec_2.m4a")), 5000);  // subfolders are not counted
        QFile::link(inFolder(QStringLiteral("rec_1.m4a")), inFolder(QStringLiteral("link.m4a")));
        // 1000 bytes from rec_1.m4a plus 24 from .hidden gives 1024: hidden files count, while the
        // 5000 bytes in sub and the link to rec_1.m4a do not.
        QCOMPARE(testing::run(DeviceStorage::usedBytes()), qint64(1024));
        const auto free = testing::run(DeviceStorage::freeBytes());
        QVERIFY(free.has_value());
        // The volume of the recordings folder; other programs write meanwhile, so only roughly the same figure.
        const QStorageInfo volume(gHome->recordings());
        // Only the volume's bounds are checked, and closeness to its available bytes within 256
        // MiB.
        QVERIFY(*free > 0 && *free <= volume.bytesTotal());
        QVERIFY(qAbs(*free - volume.bytesAvailable()) < 256LL * 1024 * 1024);
    }

    // Each row: the recordings given, the days, which files must be gone afterwards and the bytes freed.
    void cleanupCases_data() {
        // A recording counts as expired when recordedAt is at or before now minus days: at 30 days
        // old against 30 it is deleted, at 29 it is not, and with days 0 one made now is deleted.
        // The uploading, queued, processing and error rows are kept at any age, and negative days
        // keep everything.
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("audioGone");
        QTest::newRow("30 days and a second, ready") << "ready" << qint64(30 * 86400 + 1) << 30 << true;
        QTest::newRow("exactly 30 days is not later than the cutoff") << "ready" << qint64(30 * 86400) << 30 << true;
        QTest::newRow("29 days kept") << "ready" << qint64(29 * 86400) << 30 << false;
        QTest::newRow("days 0 clears up to now") << "ready" << qint64(0) << 0 << true;
        QTest::newRow("uploading kept however old") << "uploading" << qint64(400 * 86400) << 30 << false;
        QTest::newRow("queued kept") << "queued" << qint64(400 * 86400) << 30 << false;
        QTest::newRow("processing kept") << "processing" << qint64(400 * 86400) << 30 << false;
        QTest::newRow("error kept") << "error" << qint64(400 * 86400) << 30 << false;
        QTest::newRow("negative days keeps everything") << "ready" << qint64(400 * 86400) << -1 << false;
    }
    // A deleted recording frees 3200 bytes, the 3000-byte audio plus the 200-byte uploaded photo;
    // the 50-byte photo without a key stays in every row.
    void cleanupCases() {
        QFETCH(QString, status);
        QFETCH(qint64, ageSecs);
        QFETCH(int, days);
        QFETCH(bool, audioGone);
        const QString audio = writeFile(inFolder(QStringLiteral("rec_1.m4a")), 3000);
        const QString uploaded = writeFile(inFolder(QStringLiteral("photo_1.jpg")), 200);
        const QString notUploaded = writeFile(inFolder(QStringLiteral("photo_2.jpg")), 50);
        QJsonArray marks{photo(uploaded, true), photo(notUploaded, false), QJsonObject{{"type", "important"}, {"t", 1}}};
        QList<Recording> list{rec(status, clock_.now().addSecs(-ageSecs), audio, marks)};
        const qint64 freed = testing::run(DeviceStorage::cleanup(list, days));
        QCOMPARE(freed, audioGone ? qint64(3200) : qint64(0));
        QCOMPARE(QFile::exists(audio), !audioGone);
        QCOMPARE(QFile::exists(uploaded), !audioGone);
        QVERIFY(QFile::exists(notUploaded));  // a photo never uploaded is never deleted
    }

    // cleanup without days uses keepDays. With 2, three recordings 3 days old free only the 10
    // bytes of the one whose file exists, and the missing file and the recording without audio add
    // nothing and raise no failure. With -5 nothing goes, although the file is back. The setting
    // is put back to 30 at the end.
    void cleanupUsesTheSettingAndSkipsMissingFiles() {
        const QString audio = writeFile(inFolder(QStringLiteral("rec_1.m4a")), 10);
        DeviceStorage::keepDays().set(2);
        QList<Recording> list{rec("ready", clock_.now().addDays(-3), audio),
                              rec("ready", clock_.now().addDays(-3), inFolder(QStringLiteral("rec_gone.m4a"))),
                              rec("ready", clock_.now().addDays(-3), std::nullopt)};
        QCOMPARE(testing::run(DeviceStorage::cleanup(list)), qint64(10));
        DeviceStorage::keepDays().set(-5);
        const QString again = writeFile(inFolder(QStringLiteral("rec_1.m4a")), 10);
        QCOMPARE(testing::run(DeviceStorage::cleanup(list)), qint64(0));
        QVERIFY(QFile::exists(again));
        DeviceStorage::keepDays().set(30);
    }

    // Rows come from the backend and are shared by every device of the account: a path they carry must never
    // reach a file outside the recordings folder, however it is spelt.
    void pathsOutsideTheFolderAreNeverDeleted() {
        // outside lies above the recordings folder, and "../../thesis.docx" climbs out of the
        // folder with two ".." steps. sibling is in a folder whose name begins with the recordings
        // folder's name, so a plain prefix test on the path would accept it.
        const QString outside = writeFile(gHome->root() + QStringLiteral("/Documents/thesis.docx"), 100);
        const QString sibling = writeFile(gHome->root() + QStringLiteral("/Documents/Kelvora/recordings2/rec_9.m4a"), 100);
        const QString inside = writeFile(inFolder(QStringLiteral("rec_1.m4a")), 7);
        // The link lies inside the folder but points at outside; the checks afterwards require
        // that neither the target nor the link itself is removed.
        QFile::link(outside, inFolder(QStringLiteral("rec_link.m4a")));
        const QDateTime old = clock_.now().addDays(-100);
        QList<Recording> list{
            rec("ready", old, outside),
            rec("ready", old, inFolder(QStringLiteral("../../thesis.docx"))),
            rec("ready", old, sibling),
            rec("ready", old, inFolder(QStringLiteral("rec_link.m4a"))),
            rec("ready", old, gHome->recordings()),  // the folder itself
            rec("ready", old, std::nullopt, QJsonArray{photo(outside, true)}),
            rec("ready", old, inside),
        };
        // Of the seven old recordings, only inside, at 7 bytes, is a plain file within the folder,
        // so 7 is everything that is freed.
        QCOMPARE(testing::run(DeviceStorage::cleanup(list, 30)), qint64(7));
        QVERIFY(QFile::exists(outside));
        QVERIFY(QFile::exists(sibling));
        QVERIFY(QFileInfo(inFolder(QStringLiteral("rec_link.m4a"))).isSymLink());
        QVERIFY(QFileInfo(gHome->recordings()).isDir());
        QVERIFY(!QFile::exists(inside));
    }
};

// The home and gHome are set up before the application object and the test object, and they live
// until qExec returns.
int main(int argc, char** argv) {
    testing::IsolatedHome home;
    gHome = &home;
    QCoreApplication app(argc, argv);
    DeviceStorageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_device_storage.moc"
