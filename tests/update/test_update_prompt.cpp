// The update prompt over the self-update service, against a fake product site on loopback: the version table, what is offered, the download and its
// digest, the installer started with its switches from a private folder, and the wait for a running recording.
#include "app/data/update/updater.h"
#include "app/update/update_prompt.h"
#include "core/config.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "support/coro_test.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace app;

// A loopback server stands in for the product site, serving the feed and the installer and
// counting hits on each. The Updater's exit and recording hooks are replaced by lambdas over
// exited_ and recording_, so each test steers them and reads them back.
class UpdatePromptTest : public QObject {
    Q_OBJECT
    QHttpServer site_;
    // The loopback address with its port, which initTestCase also makes the configured site URL,
    // so the Updater reads the feed from this server.
    QString base_;
    QTemporaryDir work_;
    QByteArray installer_;
    QByteArray feed_;
    // The status the feed route answers with, 200 unless a nothingOffered row sets it.
    int feedStatus_ = 200;
    int feedRequests_ = 0;
    int downloads_ = 0;
    bool exited_ = false;
    bool recording_ = false;
    std::unique_ptr<QWidget> root_;

    // The fake installer writes its own path and then its arguments here, one per line.
    QString argsFile() const { return work_.filePath(QStringLiteral("args.txt")); }

    void setFeed(const QJsonObject& o) { feed_ = QJsonDocument(o).toJson(); }
    // A feed one patch above the app version 1.0.10 set in initTestCase, pointing at this site's
    // installer route with the given digest.
    QJsonObject newer(const QString& digest) const {
        return {{"version", "1.0.11"},
                {"url", base_ + "/download/Kelvora-Update"},
                {"sha256", digest},
                {"notes", "Быстрее загрузка"}};
    }
    // The lower-case hex SHA-256 of the exact bytes the installer route serves.
    QString digest() const {
        return QString::fromLatin1(QCryptographicHash::hash(installer_, QCryptographicHash::Sha256).toHex());
    }

    // Returns the first dialog that is not closing, since a closing dialog can still be found as a
    // child of root_.
    kit::Dialog* dialog() const {
        const auto all = root_->findChildren<kit::Dialog*>();
        for (auto* d : all)
            if (!d->isClosing()) return d;
        return nullptr;
    }
    QStringList snacks() const { return kit::SnackHost::of(root_.get())->texts(); }

private slots:
    void initTestCase() {
        // The fake installer notes where it runs from and what it was given, then leaves.
        installer_ = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                         .arg(argsFile())
                         .toUtf8();
        // Each call counts one feed read, which the once-per-run checks below rely on.
        site_.route("/download/latest.json", [this] {
            ++feedRequests_;
            return QHttpServerResponse("application/json", feed_,
                                       static_cast<QHttpServerResponse::StatusCode>(feedStatus_));
        });
        site_.route("/download/Kelvora-Update", [this] {
            ++downloads_;
            return QHttpServerResponse("application/octet-stream", installer_);
        });
        // Listens on any free port; a result of 0 means listening failed.
        const auto port = site_.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        base_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
        core::mutableConfig().siteUrl = base_;
        core::mutableConfig().appVersion = QStringLiteral("1.0.10");
        // Replaced so that the test process goes on running, with exited_ recording that the
        // Updater asked to end.
        Updater::exitProcess = [this] { exited_ = true; };
        Updater::recordingActive = [this] { return recording_; };
    }

    void init() {
        // Clears the once-per-run check, so that each test reads the feed afresh.
        Updater::forgetCheck();
        feedStatus_ = 200;
        feedRequests_ = downloads_ = 0;
        exited_ = recording_ = false;
        // Removed so a later existence check only reflects an installer started in this test.
        QFile::remove(argsFile());
        root_ = std::make_unique<QWidget>();
        root_->resize(480, 800);
        root_->show();
    }

    void cmp_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("sign");
        QTest::newRow("1.0.11 newer") << "1.0.11" << 1;
        QTest::newRow("1.1 newer") << "1.1" << 1;
        QTest::newRow("2 newer") << "2" << 1;
        QTest::newRow("1.0.10 equal") << "1.0.10" << 0;
        QTest::newRow("1.0.10.5: fourth part ignored") << "1.0.10.5" << 0;
        QTest::newRow("1.0.9 older") << "1.0.9" << -1;
        QTest::newRow("1.0.10-beta: letters count 0") << "1.0.10-beta" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void cmp() {
        QFETCH(QString, version);
        QFETCH(int, sign);
        const int r = Updater::cmp(version);
        // Reduces any result to -1, 0 or 1: r = 7 gives 1 - 0 = 1.
        QCOMPARE((r > 0) - (r < 0), sign);
    }

    // A newer version with the right digest, written in capitals: the installer runs from a private folder with
    // the four switches in order, and the program ends.
    void installsNewerVersion() {
        // The upper-case digest must still match the lower-case one computed from the bytes.
        setFeed(newer(digest().toUpper()));
        auto task = offerUpdate(root_.get());
        QTRY_VERIFY(dialog() != nullptr);
        QVERIFY(dialog()->findChildren<QWidget*>().size() > 0);
        QVERIFY(dialog()->trigger(QStringLiteral("Обновить")));
        testing::run(std::move(task), 20000);
        QVERIFY(exited_);
        QTRY_VERIFY(QFile::exists(argsFile()));
        QFile f(argsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(1), Updater::kInstallerArgs);
        QCOMPARE(Updater::kInstallerArgs,
                 (QStringList{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"}));
        const QFileInfo exe(lines.value(0));
        const QFileInfo folder(exe.absolutePath());
        // The installer's folder must give no read or execute rights to group or others, and must
        // not be the temp directory itself.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(folder.absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
        QDir(folder.absoluteFilePath()).removeRecursively();

        // Once per run: a second check reads nothing.
        testing::run(offerUpdate(root_.get()));
        QCOMPARE(feedRequests_, 1);
    }

    void failureStartsNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("rightDigest");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong digest") << "/download/Kelvora-Update" << false
                                      << "Не удалось обновить: файл повреждён при скачивании. Скачайте новую версию на 127.0.0.1";
        QTest::newRow("no such file") << "/download/missing" << true
                                      << "Не удалось обновить: сайт ответил 404. Скачайте новую версию на 127.0.0.1";
    }
    void failureStartsNothing() {
        QFETCH(QString, path);
        QFETCH(bool, rightDigest);
        QFETCH(QString, message);
        // Sixty-four 'a' characters can't be the digest of the installer bytes. The missing path
        // instead answers 404 before any byte of the installer is served.
        QJsonObject feed = newer(rightDigest ? digest() : QString(64, QLatin1Char('a')));
        feed["url"] = base_ + path;
        setFeed(feed);
        auto task = offerUpdate(root_.get());
        QTRY_VERIFY(dialog() != nullptr);
        QVERIFY(dialog()->trigger(QStringLiteral("Обновить")));
        testing::run(std::move(task), 20000);
        QVERIFY(!exited_);
        // downloads_ counts only hits on the installer route, so the 404 row leaves it at 0.
        QCOMPARE(downloads_, rightDigest ? 0 : 1);
        QVERIFY2(snacks().contains(message), qPrintable(snacks().join(" | ")));
        QVERIFY(!snacks().contains("Скачиваю обновление…"));
        // The pause gives a wrongly started installer time to write its file.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(argsFile()));
    }

    void declineDownloadsNothing() {
        setFeed(newer(digest()));
        auto task = offerUpdate(root_.get());
        QTRY_VERIFY(dialog() != nullptr);
        QVERIFY(dialog()->trigger(QStringLiteral("Позже")));
        testing::run(std::move(task));
        QCOMPARE(downloads_, 0);
        QVERIFY(!exited_);
    }

    void nothingOffered_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Builds a valid newer feed, then lets the row change one field.
        const auto feed = [this](std::function<void(QJsonObject&)> f) {
            QJsonObject o = newer(digest());
            f(o);
            return QJsonDocument(o).toJson();
        };
        QTest::newRow("address on another host")
            << 200 << feed([](QJsonObject& o) { o["url"] = "http://127.0.0.2/download/Kelvora-Update"; });
        QTest::newRow("address whose host only starts like the site's")
            << 200 << feed([this](QJsonObject& o) { o["url"] = base_ + "0/download/Kelvora-Update"; });
        QTest::newRow("no digest") << 200 << feed([](QJsonObject& o) { o.remove("sha256"); });
        QTest::newRow("empty digest") << 200 << feed([](QJsonObject& o) { o["sha256"] = ""; });
        QTest::newRow("same version") << 200 << feed([](QJsonObject& o) { o["version"] = "1.0.10"; });
        QTest::newRow("no version") << 200 << feed([](QJsonObject& o) { o.remove("version"); });
        QTest::newRow("status 500") << 500 << feed([](QJsonObject&) {});
        QTest::newRow("a list, not an object") << 200 << QByteArray("[{\"version\":\"9\"}]");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    void nothingOffered() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        feedStatus_ = status;
        feed_ = body;
        testing::run(offerUpdate(root_.get()));
        // Each row reads the feed exactly once and leaves no dialog, no download and no snack.
        QCOMPARE(feedRequests_, 1);
        QVERIFY(!dialog());
        QCOMPARE(downloads_, 0);
        QVERIFY(snacks().isEmpty());
    }

    // Ending the program mid-recording would leave its file without an index: the installer waits for the stop.
    void waitsForRecordingToStop() {
        setFeed(newer(digest()));
        recording_ = true;
        auto task = offerUpdate(root_.get());
        QTRY_VERIFY(dialog() != nullptr);
        QVERIFY(dialog()->trigger(QStringLiteral("Обновить")));
        // The download goes ahead during the recording; only starting the installer and exiting
        // wait.
        QTRY_COMPARE(downloads_, 1);
        // For this whole wait the recording stays active, so neither the exit nor the installer's
        // file may appear.
        QTest::qWait(1500);
        QVERIFY(!exited_);
        QVERIFY(!QFile::exists(argsFile()));
        recording_ = false;
        testing::run(std::move(task), 20000);
        QVERIFY(exited_);
        QTRY_VERIFY(QFile::exists(argsFile()));
        QFile f(argsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The first line is the installer's path, and its private folder is removed.
        QDir(QFileInfo(QString::fromUtf8(f.readLine()).trimmed()).absolutePath()).removeRecursively();
    }
};

QTEST_MAIN(UpdatePromptTest)
#include "test_update_prompt.moc"
