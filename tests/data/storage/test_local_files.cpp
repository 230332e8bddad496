// The recordings folder and its files. HOME and the XDG folders point into a temporary folder before the
// application object exists, so nothing here touches the real user's documents or cache.
#include "app/data/storage/local_files.h"
#include "core/clock.h"
#include "core/error.h"
#include "support/coro_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>
#include <sys/stat.h>

using app::LocalFiles;
using app::LocalPhotos;

namespace {

using testing::failureOf;

// Every permission bit Qt reports (the user bits mirror the owner's for the running user, and are left out).
constexpr QFileDevice::Permissions kAllModeBits(0x7777);
// Owner read, write and execute plus the matching user bits, which is how Qt reports a folder of
// mode 0700 to its owner.
constexpr QFileDevice::Permissions kOwnerDir(0x7700);
// Owner read and write plus the matching user bits, which is how Qt reports a file of mode 0600 to
// its owner.
constexpr QFileDevice::Permissions kOwnerFile(0x6600);

// Creates missing parent folders and ends the whole run with qFatal if the fixture cannot be
// written in full.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) qFatal("cannot write fixture");
}

// A missing or unreadable file gives an empty array, so a comparison fails instead of the run
// stopping.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// All cases run in declaration order against one temporary home. init gives each case its own
// millisecond, and the file names built by the code under test are compared against that stamp.
class LocalFilesTest : public QObject {
    Q_OBJECT
public:
    // home is the canonical path that main has already put into HOME.
    explicit LocalFilesTest(QString home) : home_(std::move(home)) {}

private:
    QString home_;
    // A fixed millisecond count whose millisecond part is not zero, so every digit shows up in the
    // stamp of a file name; the clock only moves in init.
    core::ManualClock clock_{QDateTime::fromMSecsSinceEpoch(1741000000123)};

    // The folder below the home that every case expects the code under test to use.
    QString recordings() const { return home_ + QStringLiteral("/Documents/Kelvora/recordings"); }
    // The current clock time in milliseconds since the epoch, written as plain decimal digits; it
    // is the middle part of each generated file name.
    QString stamp() const { return QString::number(clock_.now().toMSecsSinceEpoch()); }

private slots:
    // Fails early if HOME was not redirected or if a Documents folder already exists, because
    // dirCreatesMissingParents must start without the folder's parents.
    void initTestCase() {
        core::setClock(&clock_);
        QCOMPARE(QDir::homePath(), home_);
        QVERIFY(!QFileInfo::exists(home_ + QStringLiteral("/Documents")));
    }
    void cleanupTestCase() { core::setClock(nullptr); }
    // Every case names its files at its own millisecond.
    void init() { clock_.advance(std::chrono::milliseconds(1000)); }

    // The first call builds Documents and every folder below it. The second returns the same path
    // and does not fail on the existing folder.
    void dirCreatesMissingParents() {
        const QString dir = testing::run(LocalFiles::dir());
        QCOMPARE(dir, recordings());
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(testing::run(LocalFiles::dir()), dir);  // an existing folder is fine
    }

    // The path is only named and no file is created, so two calls in one millisecond give the same
    // name.
    void newRecordingPathOnlyNamesTheFile() {
        const QString path = testing::run(LocalFiles::newRecordingPath());
        QCOMPARE(path, recordings() + QStringLiteral("/rec_") + stamp() + QStringLiteral(".m4a"));
        QVERIFY(!QFileInfo::exists(path));
        // Within one millisecond the same name comes back: callers make one recording at a time.
        QCOMPARE(testing::run(LocalFiles::newRecordingPath()), path);
    }

    // Imports are named "imp_" and photos "photo_", followed by the stamp and the extension after
    // the file name's last dot. A dot in a folder name is ignored; an import without an extension
    // gets none, and a photo without one gets ".jpg".
    void copiesAreNamedByKindAndExtension_data() {
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("source");  // below the fixtures folder
        QTest::addColumn<QString>("name");    // the copy's name after the prefix and the milliseconds
        QTest::newRow("import keeps the extension's case") << false << "Lecture.MP3" << ".MP3";
        QTest::newRow("import without extension") << false << "lecture" << "";
        QTest::newRow("import: a dot in a folder is no extension") << false << "my.folder/lecture" << "";
        QTest::newRow("import: the last dot counts") << false << "talk.2025.m4a" << ".m4a";
        QTest::newRow("import: Cyrillic name") << false << "Лекция.wav" << ".wav";
        QTest::newRow("photo keeps its extension") << true << "IMG_1.png" << ".png";
        QTest::newRow("photo without extension is a jpg") << true << "IMG_1" << ".jpg";
        QTest::newRow("photo: a dot in a folder is no extension") << true << "shots.2025/IMG_2" << ".jpg";
        QTest::newRow("photo: upper-case extension") << true << "scan.JPEG" << ".JPEG";
    }
    void copiesAreNamedByKindAndExtension() {
        QFETCH(bool, photo);
        QFETCH(QString, source);
        QFETCH(QString, name);
        // Each row's source lies under Pictures in the temporary home, and its content names the
        // row, so a copy of the wrong file is noticed.
        const QString src = home_ + QStringLiteral("/Pictures/") + source;
        const QByteArray content = "content of " + source.toUtf8();
        writeFile(src, content);
        const QString copy = photo ? testing::run(LocalPhotos::savePhoto(src)) : testing::run(LocalFiles::importCopy(src));
        // For example, importing "talk.2025.m4a" gives the recordings folder, then "/imp_", the
        // stamp and ".m4a".
        QCOMPARE(copy, recordings() + (photo ? QStringLiteral("/photo_") : QStringLiteral("/imp_")) + stamp() + name);
        QCOMPARE(readFile(copy), content);
        QVERIFY(QFileInfo::exists(src));  // the user's own file stays
    }

    // A missing source throws with a message that names only the file, and no copy appears under
    // the name it would have taken.
    void importFailuresAreThrownAndLoseNothing() {
        const QString missing = home_ + QStringLiteral("/Music/none.mp3");
        const auto failure = failureOf(LocalFiles::importCopy(missing));
        QVERIFY(failure);
        QVERIFY2(failure->startsWith(QStringLiteral("Не удалось скопировать файл «none.mp3»")), qPrintable(*failure));
        QVERIFY(!QFileInfo::exists(recordings() + QStringLiteral("/imp_") + stamp() + QStringLiteral(".mp3")));

        // Imports in the same millisecond take the next free name instead of replacing the first copy.
        const QString a = home_ + QStringLiteral("/Music/a.mp3");
        const QString b = home_ + QStringLiteral("/Music/b.mp3");
        writeFile(a, "first");
        writeFile(b, "second");
        // Worked example within one stamp: a gets base.mp3, b gets base_2.mp3, and a again gets
        // base_3.mp3; each copy keeps its own content.
        const QString copy = testing::run(LocalFiles::importCopy(a));
        const QString base = recordings() + QStringLiteral("/imp_") + stamp();
        QCOMPARE(copy, base + QStringLiteral(".mp3"));
        QCOMPARE(testing::run(LocalFiles::importCopy(b)), base + QStringLiteral("_2.mp3"));
        QCOMPARE(testing::run(LocalFiles::importCopy(a)), base + QStringLiteral("_3.mp3"));
        QCOMPARE(readFile(copy), QByteArray("first"));
        QCOMPARE(readFile(base + QStringLiteral("_2.mp3")), QByteArray("second"));
    }

    // A pick is resolved and taken only when it ends at a plain file with something in it; whatever else it
    // names is refused at once, a FIFO included, whose open would otherwise wait for a writer for ever.
    void onlyAPlainFileWithContentIsImported_data() {
        // Each kind gets its own folder under Music, holding a plain file and a FIFO made for the
        // row; pick is then turned into whatever the kind names.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");  // empty: imported
        QTest::newRow("a link to a plain file is followed") << "link-to-file" << "";
        QTest::newRow("a FIFO") << "fifo" << "это не обычный файл";
        QTest::newRow("a link to a FIFO") << "link-to-fifo" << "это не обычный файл";
        QTest::newRow("a device") << "device" << "это не обычный файл";
        QTest::newRow("a folder") << "folder" << "это папка";
        QTest::newRow("a link to a folder") << "link-to-folder" << "это папка";
        QTest::newRow("an empty file") << "empty" << "файл пустой";
    }
    void onlyAPlainFileWithContentIsImported() {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        const QString music = home_ + QStringLiteral("/Music/") + kind;
        QDir().mkpath(music);
        const QString real = music + QStringLiteral("/real.mp3");
        writeFile(real, "sound");
        const QString fifo = music + QStringLiteral("/pipe.mp3");
        // mkfifo returns 0 on success, here with owner read and write; the FIFO is made in every
        // row, even when the pick is something else.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString pick = music + QStringLiteral("/pick.mp3");
        if (kind == QLatin1String("link-to-file")) QVERIFY(QFile::link(real, pick));
        else if (kind == QLatin1String("fifo")) pick = fifo;
        else if (kind == QLatin1String("link-to-fifo")) QVERIFY(QFile::link(fifo, pick));
        else if (kind == QLatin1String("device")) pick = QStringLiteral("/dev/zero");
        else if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(pick));
        else if (kind == QLatin1String("link-to-folder")) QVERIFY(QFile::link(home_ + QStringLiteral("/Music"), pick));
        else if (kind == QLatin1String("empty")) writeFile(pick, {});

        // A snapshot of the folder's files, used to show that a refused import leaves nothing
        // behind.
        const QStringList before = QDir(recordings()).entryList(QDir::Files);
        if (told.isEmpty()) {
            // The link is followed: the copy holds the target's bytes and is itself a plain file,
            // not a link.
            const QString copy = testing::run(LocalFiles::importCopy(pick), 5000);
            QCOMPARE(readFile(copy), QByteArray("sound"));
            QVERIFY(!QFileInfo(copy).isSymLink());
            return;
        }
        const auto failure = failureOf(LocalFiles::importCopy(pick), 5000);
        QVERIFY2(failure, "taken");
        const QString name = QFileInfo(pick).fileName();
        // The message names the picked file, not its target, and gives the row's reason.
        QCOMPARE(*failure, QStringLiteral("Нельзя импортировать «%1»: %2").arg(name, told));
        QCOMPARE(QDir(recordings()).entryList(QDir::Files), before);
    }

    // Recordings, copies and photos are the user's own: nobody else on the machine reads them, also in a folder
    // an older version left open.
    void theRecordingsFolderAndItsFilesArePrivate() {
        // The folder, an import and a photo saved from the same source must come out at 0700, 0600
        // and 0600.
        const QString folder = testing::run(LocalFiles::dir());
        // Masks the permissions down to the mode bits; the lambda is used for files as well as the
        // folder.
        const auto dirMode = [](const QString& p) { return QFileInfo(p).permissions() & kAllModeBits; };
        QCOMPARE(dirMode(folder), kOwnerDir);
        const QString src = home_ + QStringLiteral("/Music/private.mp3");
        writeFile(src, "sound");
        QCOMPARE(dirMode(testing::run(LocalFiles::importCopy(src))), kOwnerFile);
        QCOMPARE(dirMode(testing::run(LocalPhotos::savePhoto(src))), kOwnerFile);

        // As an older version left it: open to everyone.
        const auto open = QFileDevice::Permissions(0x7755);
        // 0755 on the folder and 0644 on the old file are the open modes that tighten has to
        // narrow.
        QFile::setPermissions(folder, open);
        const QString old = folder + QStringLiteral("/rec_1.m4a");
        writeFile(old, "old");
        QFile::setPermissions(old, QFileDevice::Permissions(0x6644));
        // A link in the folder is not followed: what it points at is not ours to change.
        const QString outside = home_ + QStringLiteral("/Music/shared.mp3");
        writeFile(outside, "shared");
        QFile::setPermissions(outside, QFileDevice::Permissions(0x6644));
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/link.mp3")));
        // tighten narrows the folder to 0700 and its plain file to 0600, but leaves the target
        // behind the link at 0644.
        testing::run(LocalFiles::tighten());
        QCOMPARE(dirMode(folder), kOwnerDir);
        QCOMPARE(dirMode(old), kOwnerFile);
        QCOMPARE(dirMode(outside), QFileDevice::Permissions(0x6644));
        // The link is removed so it does not stay in the shared recordings folder for later cases.
        QFile::remove(folder + QStringLiteral("/link.mp3"));
    }

    // The percent callback must run on the application's thread, be called three times with rising
    // values and end at 100; the copy must also match the source's size.
    void importProgressIsHeardOnTheUiThreadInWholePercents() {
        const QString src = home_ + QStringLiteral("/Music/long.wav");
        writeFile(src, QByteArray(9 * 1024 * 1024 + 17, 'x'));  // three pieces, the last one short
        QList<int> heard;
        bool onUiThread = true;
        // heard and onUiThread are captured by reference and read only after run returns.
        const QString copy = testing::run(LocalFiles::importCopy(src, [&](int percent) {
            heard << percent;
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        }));
        QCOMPARE(QFileInfo(copy).size(), QFileInfo(src).size());
        QVERIFY(onUiThread);
        QCOMPARE(heard.size(), 3);
        QVERIFY(heard[0] < heard[1] && heard[1] < heard[2]);
        QCOMPARE(heard.last(), 100);
    }

    // With HOME pointing at a folder whose Documents is a plain file, the recordings folder cannot
    // be made, so dir and newRecordingPath both fail.
    void folderFailuresAreThrown() {
        // A documents folder that is a plain file cannot hold the recordings folder.
        QTemporaryDir other;
        writeFile(other.filePath(QStringLiteral("Documents")), "not a folder");
        qputenv("HOME", QFile::encodeName(other.path()));
        // The guard puts the test home back into HOME when the case ends, also when a failed check
        // returns early.
        const auto restore = qScopeGuard([this] { qputenv("HOME", QFile::encodeName(home_)); });
        const auto failure = failureOf(LocalFiles::dir());
        QVERIFY(failure);
        QVERIFY2(failure->startsWith(QStringLiteral("Не удалось создать папку записей")), qPrintable(*failure));
        QVERIFY(failureOf(LocalFiles::newRecordingPath()));
    }

    void pickerFolderIsPrivate() {
        // The picker folder lies inside the test home. With the user bits masked out, it must hold
        // exactly the owner's read, write and execute bits, that is mode 0700.
        const QString dir = LocalPhotos::pickerTempDir();
        QVERIFY2(dir.startsWith(home_ + QLatin1Char('/')), qPrintable(dir));
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(QFile::permissions(dir) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // savePhoto always copies. It deletes the source only when the source is a file under the
    // picker's own folder, and not when the path reaches out through "..", through a link, or
    // through a name that only begins with the folder's path.
    void onlyThePickersOwnCopyIsDeleted_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("the picker's temporary copy") << "picker" << true;
        QTest::newRow("a subfolder of the picker's folder") << "picker-sub" << true;
        QTest::newRow("the user's pictures") << "pictures" << false;
        QTest::newRow("the shared system temporary folder") << "system-tmp" << false;
        QTest::newRow("a sibling whose name extends the picker's") << "sibling" << false;
        QTest::newRow("a path that climbs out of the picker's folder") << "climb" << false;
        QTest::newRow("a link in the picker's folder to the user's file") << "link" << false;
    }
    void onlyThePickersOwnCopyIsDeleted() {
        QFETCH(QString, where);
        QFETCH(bool, deleted);
        const QString picker = LocalPhotos::pickerTempDir();
        const QString userFile = home_ + QStringLiteral("/Pictures/board.jpg");
        writeFile(userFile, "board");
        // Created in the shared temporary folder, opened only by the system-tmp row, and removed
        // when the case ends.
        QTemporaryFile shared(QDir::tempPath() + QStringLiteral("/kelvora-test-XXXXXX.jpg"));
        QString source;   // what the picker hands over
        QString guarded;  // the file that must or must not be gone afterwards
        if (where == QLatin1String("picker")) {
            source = guarded = picker + QStringLiteral("/pick_1.jpg");
            writeFile(source, "board");
        } else if (where == QLatin1String("picker-sub")) {
            source = guarded = picker + QStringLiteral("/session/pick_2.jpg");
            writeFile(source, "board");
        } else if (where == QLatin1String("pictures")) {
            source = guarded = userFile;
        } else if (where == QLatin1String("system-tmp")) {
            QVERIFY(shared.open());
            shared.write("board");
            shared.close();
            source = guarded = shared.fileName();
        } else if (where == QLatin1String("sibling")) {
            // Appending "2" to the folder path gives a sibling folder whose name begins with the
            // picker folder's name.
            source = guarded = picker + QStringLiteral("2/pick_3.jpg");
            writeFile(source, "board");
        } else if (where == QLatin1String("climb")) {
            // relativeFilePath from the picker folder to the user's file gives a "../" path, so
            // source sits textually under the picker folder yet names the user's file.
            source = picker + QLatin1Char('/') + QDir(picker).relativeFilePath(userFile);
            QVERIFY(source.contains(QStringLiteral("/../")));
            guarded = userFile;
            QVERIFY(QFileInfo::exists(source));
        } else {
            source = picker + QStringLiteral("/link.jpg");
            guarded = userFile;
            // QFile::link does not replace an existing file, so any earlier link is removed first.
            QFile::remove(source);
            QVERIFY(QFile::link(userFile, source));
        }
        const QString copy = testing::run(LocalPhotos::savePhoto(source));
        QCOMPARE(readFile(copy), QByteArray("board"));
        // guarded is the real file behind source, so for the climb and link rows this checks the
        // user's picture and not the path handed over.
        QCOMPARE(QFileInfo::exists(guarded), !deleted);
    }

    // none turns the argument into std::nullopt; otherwise a non-empty path is joined to the home.
    void exists_data() {
        QTest::addColumn<bool>("none");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::newRow("no path") << true << "" << false;
        QTest::newRow("empty path") << false << "" << false;
        QTest::newRow("a file") << false << "/Pictures/here.jpg" << true;
        QTest::newRow("a folder is no file") << false << "/Pictures" << false;
        QTest::newRow("missing") << false << "/Pictures/gone.jpg" << false;
    }
    void exists() {
        QFETCH(bool, none);
        QFETCH(QString, path);
        QFETCH(bool, found);
        writeFile(home_ + QStringLiteral("/Pictures/here.jpg"), "x");
        // The empty path is passed as it is and not joined to the home, which would name the home
        // folder itself.
        const std::optional<QString> arg = none ? std::nullopt : std::optional<QString>(path.isEmpty() ? path : home_ + path);
        // Only an existing plain file counts: no path, an empty path, a folder or a missing file
        // all give false.
        QCOMPARE(LocalFiles::exists(arg), found);
    }
};

// The environment is changed before the application object exists. The canonical path is the one
// put into HOME and handed to the test, so every expected path is built from the same spelling.
int main(int argc, char** argv) {
    QTemporaryDir home;
    // Without a temporary folder the cases could not run apart from the real home, so the run ends
    // with 1.
    if (!home.isValid()) return 1;
    const QString root = QFileInfo(home.path()).canonicalFilePath();
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/.cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/.local/share")));
    QCoreApplication app(argc, argv);
    LocalFilesTest test(root);
    return QTest::qExec(&test, argc, argv);
}

#include "test_local_files.moc"
