// The import of audio files over a root view, with the real repository and uploader against the fake backend and
// the file dialog faked: the copies, their rows in order, their uploads, what the user is told, and where an
// import ends when a copy or a row fails.
#include "app/library/import_audio.h"
#include "core/launch.h"
#include "data/delivery/delivery_rig.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "plugins/fake_file_selector.h"
#include "support/private_home.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

using testing::DeliveryRig;

namespace {

QString recordingsDir() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }

QStringList copiesOnDisk() {
    return QDir(recordingsDir()).entryList({QStringLiteral("imp_*")}, QDir::Files, QDir::Name);
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every bar shown in a root, in order, with the text it was shown with; bars may expire at once under the
// rig's clock, so the host's own list would not keep them.
class SnackLog : public QObject {
public:
    explicit SnackLog(QWidget* root) : host_(kit::SnackHost::of(root)) { host_->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == host_ && e->type() == QEvent::ChildPolished)
            if (auto* bar = qobject_cast<kit::SnackBar*>(static_cast<QChildEvent*>(e)->child())) texts << bar->text();
        return false;
    }

private:
    kit::SnackHost* host_;
};

}  // namespace

class ImportAudioTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DeliveryRig> rig_;
    std::unique_ptr<QWidget> root_;
    std::unique_ptr<SnackLog> snacks_;
    std::shared_ptr<plugins::FakeFileSelector> files_;
    std::unique_ptr<QTemporaryDir> picked_;  // the user's own files

    QString userFile(const QString& name, const QByteArray& content) {
        return testing::writeFile(QFileInfo(picked_->filePath(name)).absolutePath(), QFileInfo(name).fileName(), content);
    }
    QJsonArray rows() const { return rig_->backend->rows(QStringLiteral("recordings")); }
    void import(app::routes::ImportTarget target = {}) {
        testing::run(app::importAudio(root_.get(), std::move(target)), 60000);
    }
    QString shelf() {
        return rig_->backend->insertRow(QStringLiteral("folders"), QJsonObject{{"user_id", rig_->uid}, {"name", "Физика"}})
            .value(QStringLiteral("id"))
            .toString();
    }
    // Each upload sent its file and marked its row queued.
    bool allUploaded() const {
        const QJsonArray all = rows();
        for (const QJsonValue& r : all)
            if (r[QStringLiteral("status")].toString() != QLatin1String("queued")) return false;
        return rig_->backend->tusUploads().size() == all.size();
    }

    bool uploadsIdle() const {
        const QJsonArray all = rows();
        for (const QJsonValue& r : all)
            if (app::Uploader::isRunning(r[QStringLiteral("id")].toString())) return false;
        return true;
    }

private slots:
    void init() {
        rig_ = std::make_unique<DeliveryRig>();
        files_ = std::make_shared<plugins::FakeFileSelector>();
        engine::PluginRegistry::instance().set<plugins::FileSelector>(files_);
        picked_ = std::make_unique<QTemporaryDir>();
        root_ = std::make_unique<QWidget>();
        kit::markOverlayRoot(root_.get());
        root_->resize(400, 800);
        root_->show();
        snacks_ = std::make_unique<SnackLog>(root_.get());
        QDir(recordingsDir()).removeRecursively();
    }
    void cleanup() {
        // The uploads end before the backend goes.
        QTRY_VERIFY_WITH_TIMEOUT(uploadsIdle(), 30000);
        snacks_.reset();
        root_.reset();
        engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::FileSelector::kName));
        rig_.reset();
    }

    void threeFilesBecomeThreeRowsInOrderEachUploaded() {
        const QString folder = shelf();
        // A dot in a folder's name is no extension: the second copy has none.
        const QStringList sources{userFile(QStringLiteral("Лекция по физике.MP3"), "first"),
                                  userFile(QStringLiteral("записи.2025/разговор"), "second"),
                                  userFile(QStringLiteral("Звонок.m4a"), "third")};
        files_->openAnswer = sources;
        import({.folderId = folder});

        QCOMPARE(files_->opened.size(), 1);
        const plugins::OpenFileOptions& asked = files_->opened.first();
        QVERIFY(asked.multiple);
        QVERIFY(asked.title.isEmpty());
        QCOMPARE(asked.types.size(), 1);
        const QStringList extensions = asked.types.first().extensions;
        for (const char* e : {"m4a", "mp3", "wav", "ogg", "oga", "opus", "aac", "flac", "amr", "3gp", "wma", "mp4", "mov",
                              "webm", "mkv"}) {
            QVERIFY2(extensions.contains(QString::fromLatin1(e)), e);
            QVERIFY2(extensions.contains(QString::fromLatin1(e).toUpper()), e);
        }
        QCOMPARE(extensions.size(), 30);

        const QJsonArray made = rows();
        QCOMPARE(made.size(), 3);
        const QList<QByteArray> contents{"first", "second", "third"};
        const QStringList suffixes{QStringLiteral(".MP3"), QString(), QStringLiteral(".m4a")};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject r = made[i].toObject();
            const QString copy = r[QStringLiteral("local_audio")].toString();
            QCOMPARE(QFileInfo(copy).absolutePath(), recordingsDir());
            const QString name = QFileInfo(copy).fileName();
            QVERIFY2(QRegularExpression(QStringLiteral("^imp_\\d+") + QRegularExpression::escape(suffixes[i]) + "$")
                         .match(name)
                         .hasMatch(),
                     qPrintable(name));
            QCOMPARE(contentOf(copy), contents[i]);
            QCOMPARE(r[QStringLiteral("folder_id")].toString(), folder);
            QCOMPARE(r[QStringLiteral("mode")].toString(), QStringLiteral("auto"));
            QCOMPARE(r[QStringLiteral("source")].toString(), QStringLiteral("import"));
            QVERIFY(QFileInfo::exists(sources[i]));  // the user's own file stays
        }
        // The uploads were started, not awaited: they reach the service on their own.
        QTRY_VERIFY_WITH_TIMEOUT(allUploaded(), 30000);
        QCOMPARE(snacks_->texts, QStringList{QStringLiteral("Добавлено файлов: 3. Орви уже обрабатывает их.")});
    }

    void aCancelledDialogDoesNothing() {
        files_->openAnswer = std::nullopt;
        import();
        QCOMPARE(files_->opened.size(), 1);
        QVERIFY(rows().isEmpty());
        QVERIFY(copiesOnDisk().isEmpty());
        QVERIFY(snacks_->texts.isEmpty());
    }

    void aCallImportAndAGivenModeDecideTheRow_data() {
        QTest::addColumn<bool>("call");
        QTest::addColumn<QString>("mode");  // empty: none given
        QTest::addColumn<QString>("rowMode");
        QTest::addColumn<QString>("rowSource");
        QTest::newRow("a call without a mode") << true << "" << "call" << "call";
        QTest::newRow("a file without a mode") << false << "" << "auto" << "import";
        QTest::newRow("a call with a mode") << true << "lecture" << "lecture" << "call";
        QTest::newRow("a file with a mode") << false << "interview" << "interview" << "import";
    }
    void aCallImportAndAGivenModeDecideTheRow() {
        QFETCH(bool, call);
        QFETCH(QString, mode);
        QFETCH(QString, rowMode);
        QFETCH(QString, rowSource);
        files_->openAnswer = QStringList{userFile(QStringLiteral("Созвон.ogg"), "call")};
        import({.mode = mode.isEmpty() ? std::nullopt : std::optional<QString>(mode),
                .kind = call ? app::routes::ImportKind::Call : app::routes::ImportKind::Audio});
        QCOMPARE(rows().size(), 1);
        const QJsonObject r = rows().first().toObject();
        QCOMPARE(r[QStringLiteral("mode")].toString(), rowMode);
        QCOMPARE(r[QStringLiteral("source")].toString(), rowSource);
        QVERIFY(r[QStringLiteral("folder_id")].isNull());
    }

    void twoCopiesInOneMillisecondKeepTheirOwnNames() {
        // The rig's clock stands still: both copies are named in the same millisecond.
        files_->openAnswer = QStringList{userFile(QStringLiteral("a/запись.mp3"), "one"), userFile(QStringLiteral("b/запись.mp3"), "two")};
        import();
        const QJsonArray made = rows();
        QCOMPARE(made.size(), 2);
        const QString first = made[0][QStringLiteral("local_audio")].toString();
        const QString second = made[1][QStringLiteral("local_audio")].toString();
        QCOMPARE(QFileInfo(second).fileName(), QFileInfo(first).completeBaseName() + QStringLiteral("_2.mp3"));
        QCOMPARE(contentOf(first), QByteArray("one"));
        QCOMPARE(contentOf(second), QByteArray("two"));
    }

    void aFailureEndsTheImportAtThatFileAndRemovesItsCopy_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the second row is refused") << "insert";
        QTest::newRow("the second file cannot be read") << "copy";
    }
    void aFailureEndsTheImportAtThatFileAndRemovesItsCopy() {
        QFETCH(QString, fault);
        QStringList sources{userFile(QStringLiteral("1.mp3"), "first"), userFile(QStringLiteral("2.wav"), "second"),
                            userFile(QStringLiteral("3.flac"), "third")};
        files_->openAnswer = sources;
        if (fault == QLatin1String("insert")) {
            // Armed by the first row, so that only the second insert meets it (the first upload's own requests
            // are no inserts).
            bool armed = false;
            rig_->backend->onClientChange = [this, &armed](const QString& table, const QString& type, const QJsonObject&) {
                if (armed || table != QLatin1String("recordings") || type != QLatin1String("INSERT")) return;
                armed = true;
                // A refusal: no row was made (a server fault or no answer may have left one, see below).
                rig_->backend->failNext(QStringLiteral("POST /rest/v1/recordings"), 1, 403,
                                        QByteArrayLiteral("{\"message\":\"нет места\"}"));
            };
            import();
            rig_->backend->onClientChange = nullptr;
            QVERIFY(armed);
        } else {
            QFile::remove(sources[1]);
            import();
        }
        // The first file stays imported and is uploaded; the second leaves no copy; the third was not touched.
        const QJsonArray made = rows();
        QCOMPARE(made.size(), 1);
        const QString copy = made[0][QStringLiteral("local_audio")].toString();
        QCOMPARE(contentOf(copy), QByteArray("first"));
        QCOMPARE(copiesOnDisk(), QStringList{QFileInfo(copy).fileName()});
        QTRY_VERIFY_WITH_TIMEOUT(allUploaded(), 30000);
        QCOMPARE(snacks_->texts.size(), 1);
        const QString told = snacks_->texts.first();
        QVERIFY2(told.startsWith(QStringLiteral("Не получилось: ")), qPrintable(told));
        if (fault == QLatin1String("copy")) QVERIFY2(told.contains(QStringLiteral("«2.wav»")), qPrintable(told));
        else QVERIFY2(told.contains(QStringLiteral("нет места")), qPrintable(told));
    }

    // The server carried out the insert but its answer came too late: the copy is no orphan to delete but a
    // recording to deliver, once, to that one row.
    void aRowInsertWithoutAnAnswerHandsTheCopyOnAndEndsInOneRow() {
        rig_.reset();
        rig_ = std::make_unique<DeliveryRig>(false, std::chrono::milliseconds(300));
        const QString source = userFile(QStringLiteral("Лекция.mp3"), "lecture");
        files_->openAnswer = QStringList{source};
        rig_->backend->setDelay(QStringLiteral("/rest/v1/recordings"), 900);
        import();
        QCOMPARE(rows().size(), 1);
        const QString copy = rows().first()[QStringLiteral("local_audio")].toString();
        QCOMPARE(contentOf(copy), QByteArray("lecture"));
        const QList<QJsonObject> queued = app::Outbox::items().value();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first().value(QStringLiteral("path")).toString(), copy);
        QCOMPARE(queued.first().value(QStringLiteral("source")).toString(), QStringLiteral("import"));
        QCOMPARE(queued.first().value(QStringLiteral("uid")).toString(), rig_->uid);
        QCOMPARE(snacks_->texts, QStringList{QStringLiteral("Нет связи с сервером — запись сохранена и отправится сама")});

        // The backend answers again: the queued copy goes to the row that is there, not to a second one.
        rig_->backend->clearFaults();
        QCOMPARE(testing::run(app::Outbox::flush()), 1);
        QVERIFY(app::Outbox::items().value().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(allUploaded(), 30000);
        QCOMPARE(rows().size(), 1);
        QCOMPARE(rows().first()[QStringLiteral("source")].toString(), QStringLiteral("import"));
        QVERIFY(QFileInfo::exists(source));
    }

    // A's file never becomes B's recording: a sign-out (and B's sign-in) while the copy runs ends the import
    // without a row, an upload or a word, and takes its copy away; the user's own file stays.
    void aSignOutDuringTheCopyFilesNothingForTheNextAccount() {
        const QString big = picked_->filePath(QStringLiteral("Долгая лекция.mp4"));
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(300LL * 1024 * 1024));
        }
        files_->openAnswer = QStringList{big};
        QString bob;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!bob.isEmpty()) return;
            for (const QString& t : kit::SnackHost::of(root_.get())->texts()) {
                if (!t.startsWith(QStringLiteral("Копирую"))) continue;
                watch.stop();
                testing::run(rig_->client->auth().signOut());
                bob = rig_->signIn(QStringLiteral("bob@example.com"));
                return;
            }
        });
        watch.start(0);
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await app::importAudio(root_.get());
            done = true;
        };
        core::launch(run());
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        QVERIFY(!bob.isEmpty());
        QCOMPARE(app::Repo::signedInUid(), bob);
        QVERIFY(rows().isEmpty());
        QVERIFY(rig_->backend->tusUploads().isEmpty());
        QVERIFY(copiesOnDisk().isEmpty());
        QVERIFY(QFileInfo::exists(big));
        QVERIFY(!snacks_->texts.join(QLatin1Char('|')).contains(QStringLiteral("Добавлено")));
    }

    void aLargeCopyRunsOffTheUiThreadAndShowsItsProgress() {
        // 300 MB with no blocks behind it: quick to make, but the copy must still go through every byte.
        const QString big = picked_->filePath(QStringLiteral("Лекция целиком.mp4"));
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(300LL * 1024 * 1024));
        }
        // The upload is not what is tested: the service refuses it at once.
        rig_->backend->failNext(QStringLiteral("/storage/v1/upload/resumable"), 1000, 500);
        files_->openAnswer = QStringList{big};

        // The event loop keeps turning during the copy, and the bar says how far it has come.
        int ticks = 0;
        QStringList progress;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            for (const QString& t : kit::SnackHost::of(root_.get())->texts())
                if (t.startsWith(QStringLiteral("Копирую")) && (progress.isEmpty() || progress.last() != t)) progress << t;
        });
        ticker.start(0);
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await app::importAudio(root_.get());
            done = true;
        };
        core::launch(run());
        // Until the copy's row exists, every turn of the loop happened while the copy ran.
        QTRY_VERIFY_WITH_TIMEOUT(!rows().isEmpty() || done, 60000);
        const int duringCopy = ticks;
        ticker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);

        QVERIFY2(duringCopy > 20, qPrintable(QString::number(duringCopy)));
        QCOMPARE(snacks_->texts.first(), app::importProgressText(QStringLiteral("Лекция целиком.mp4"), 0));
        QCOMPARE(snacks_->texts.first(), QStringLiteral("Копирую «Лекция целиком.mp4»: 0\u00A0%"));
        QVERIFY2(progress.size() >= 2, qPrintable(progress.join(QLatin1Char('|'))));
        int last = -1;
        for (const QString& t : progress) {
            const int percent = t.section(QStringLiteral(": "), -1).chopped(2).toInt();  // "42 %"
            QVERIFY2(percent > last, qPrintable(progress.join(QLatin1Char('|'))));
            last = percent;
        }
        // The bar went with the copy; the count followed.
        QVERIFY(!kit::SnackHost::of(root_.get())->texts().join(QString()).contains(QStringLiteral("Копирую")));
        QCOMPARE(snacks_->texts.last(), QStringLiteral("Добавлено файлов: 1. Орви уже обрабатывает их."));
        const QString copy = rows().first()[QStringLiteral("local_audio")].toString();
        QCOMPARE(QFileInfo(copy).size(), 300LL * 1024 * 1024);
        QFile::remove(copy);
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    QApplication a(argc, argv);
    ImportAudioTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_import_audio.moc"
