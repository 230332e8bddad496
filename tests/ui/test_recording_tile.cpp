// The recording tile: its status texts by status, stage and upload, the meta line's shelf or mode, the one status
// element on the right, updates in place while the list keeps the tile, its compact height in any list, and a
// retry that sends the file through the real uploader to the fake backend.
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"
#include "app/ui/recording_tile.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/style.h"
#include "kit/text.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"
#include "support/private_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QVBoxLayout>
#include <QtTest>

using app::Recording;
using app::RecordingTile;
using app::UploadState;
using Trailing = RecordingTile::Trailing;

// QTest::addColumn and QFETCH only accept types known to the meta-type system, so the optional
// upload entry, stage and length, and the trailing-element enum, are declared before the data
// functions below use them as columns.
Q_DECLARE_METATYPE(std::optional<UploadState>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(RecordingTile::Trailing)

namespace {

// Every test row shares the id r1 and the lecture mode, and is recorded on 7 March at 09:05. The
// meta-line checks expect that date text, and each published uploader entry is keyed by this same
// id.
Recording rec(const QString& status, std::optional<QString> stage = std::nullopt) {
    Recording r;
    r.id = QStringLiteral("r1");
    r.title = QStringLiteral("Планёрка");
    r.mode = QStringLiteral("lecture");
    r.status = status;
    r.stage = std::move(stage);
    r.recordedAt = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
    return r;
}

// An entry counts as failed only by carrying an error text, whatever its progress. The failed(0.0)
// used for retry and the failed(0.4) rows both read as failed, while progress(0) reads as a
// running upload.
std::optional<UploadState> progress(double p) { return UploadState{p, std::nullopt}; }
std::optional<UploadState> failed(double p) { return UploadState{p, QStringLiteral("Нет связи")}; }

// Reads the uploader's whole map, changes the one id and sets the map back, so entries for other
// ids survive. A nullopt removes the id. Setting the shared state is what a watching tile reacts
// to.
void publish(const QString& id, std::optional<UploadState> s) {
    auto states = app::Uploader::state().value();
    if (s)
        states.insert(id, *s);
    else
        states.remove(id);
    app::Uploader::state().set(states);
}

// Only the id and the name are filled in, which is all a tile needs to name the shelf in its meta
// line.
app::Folder shelf(const QString& id, const QString& name) {
    app::Folder f;
    f.id = id;
    f.name = name;
    return f;
}

// The meta line's last part, after the shelf and the date.
QString statusPart(RecordingTile& t) { return t.metaText().section(QStringLiteral(" · "), 2); }

}  // namespace

// The uploader map and the folder list are process-wide, and every tile here shares the id r1.
// Each test therefore starts from the empty state that cleanup restores.
class TestRecordingTile : public QObject {
    Q_OBJECT
private slots:
    // With motion scale 0 changes show at once, not after an animation. The glyph check stops the
    // run early, naming the icon, if either icon has no codepoint, rather than failing later as a
    // puzzling element count.
    void initTestCase() {
        kit::motion().scale = 0;
        for (const char* name : {"refresh", "favorite"})
            QVERIFY2(kit::iconCodepoint(QString::fromLatin1(name)), name);
    }
    // Without this reset, an entry published for r1 in one test would reach the next test's tile,
    // and a shelf set earlier would replace the mode title in the meta line.
    void cleanup() {
        app::Uploader::state().set({});
        app::Repo::folders().set({});
    }

    // Worked numbers from the rows: 0.426 is 42.6, shown as 43%; 0.125 is 12.5, rounded up to 13%;
    // 0 shows no percentage at all. 3725 s is 1 h 2 min 5 s, so it shows as 1:02:05.
    void statusText_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("stage");
        QTest::addColumn<std::optional<UploadState>>("upload");
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<QString>("text");
        const std::optional<QString> none;
        const std::optional<UploadState> noUpload;
        const std::optional<qint64> noLength;
        QTest::newRow("uploading without an entry") << "uploading" << none << noUpload << noLength << "загрузка…";
        QTest::newRow("uploading at 0") << "uploading" << none << progress(0) << noLength << "загрузка…";
        QTest::newRow("uploading at 0.426 is 43") << "uploading" << none << progress(0.426) << noLength << "загрузка 43%";
        QTest::newRow("a half rounds up") << "uploading" << none << progress(0.125) << noLength << "загрузка 13%";
        QTest::newRow("uploading done") << "uploading" << none << progress(1.0) << noLength << "загрузка 100%";
        QTest::newRow("a failed upload") << "uploading" << none << failed(0.4) << noLength << "не загрузилось";
        QTest::newRow("queued") << "queued" << none << noUpload << noLength << "В очереди";
        QTest::newRow("processing without a stage") << "processing" << none << noUpload << noLength << "Расшифровка…";
        QTest::newRow("processing, another stage")
            << "processing" << std::optional<QString>("transcribing") << noUpload << noLength << "Расшифровка…";
        QTest::newRow("diarizing") << "processing" << std::optional<QString>("diarizing") << noUpload << noLength
                                   << "Определяю спикеров…";
        QTest::newRow("summarizing") << "processing" << std::optional<QString>("summarizing") << noUpload << noLength
                                     << "Собираю итог…";
        // The length is given here only to show that an error text leaves it out; only a ready
        // recording shows its length.
        QTest::newRow("error") << "error" << none << noUpload << std::optional<qint64>(60) << "Ошибка обработки";
        QTest::newRow("ready, over an hour") << "ready" << none << noUpload << std::optional<qint64>(3725) << "1:02:05";
        // A ready recording with no length gives an empty status part.
        QTest::newRow("ready, no length") << "ready" << none << noUpload << noLength << "";
        // Only an uploading recording reads the uploader's entry.
        QTest::newRow("queued with a stale entry") << "queued" << none << failed(0.4) << noLength << "В очереди";
    }
    // Both ways of reaching the text must agree: the static function given the entry directly, and
    // a tile reading the published uploader state. Rows with no entry publish nothing, since
    // cleanup has emptied the map.
    void statusText() {
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, stage);
        QFETCH(std::optional<UploadState>, upload);
        QFETCH(std::optional<qint64>, duration);
        QFETCH(QString, text);
        Recording r = rec(status, stage);
        r.durationSec = duration;
        QCOMPARE(RecordingTile::statusText(r, upload), text);

        // The tile shows the same text from the uploader's own state.
        if (upload) publish(r.id, upload);
        RecordingTile tile(r);
        QCOMPARE(statusPart(tile), text);
    }

    // The meta line is shelf or mode title, then the date, then the length, joined by " · ". A
    // length of 65 s shows as 01:05.
    void theMetaLineNamesTheShelfOrElseTheMode() {
        app::Repo::folders().set({shelf(QStringLiteral("f1"), QStringLiteral("Физика"))});
        Recording r = rec(QStringLiteral("ready"));
        r.durationSec = 65;
        r.folderId = QStringLiteral("f1");
        RecordingTile tile(r);
        QCOMPARE(tile.metaText(), QStringLiteral("Физика · 7 мар., 09:05 · 01:05"));
        QCOMPARE(tile.titleLabel()->text(), QStringLiteral("Планёрка"));
        // A shelf that is not loaded (deleted, or not loaded yet) gives the mode's title; loading it names it.
        r.folderId = QStringLiteral("f-gone");
        tile.setRecording(r);
        QCOMPARE(tile.metaText(), QStringLiteral("Лекция · 7 мар., 09:05 · 01:05"));
        // Only the folder list changes here, with no setRecording call, yet the existing tile
        // renames its shelf. The tile must therefore follow Repo::folders itself.
        app::Repo::folders().set({shelf(QStringLiteral("f-gone"), QStringLiteral("Химия"))});
        QCOMPARE(tile.metaText(), QStringLiteral("Химия · 7 мар., 09:05 · 01:05"));

        // A long shelf name gives way on a narrow tile; the date and the status stay whole.
        app::Repo::folders().set({shelf(QStringLiteral("f-gone"), QStringLiteral("Еженедельные планёрки отдела продаж и маркетинга"))});
        // At 340 px the long name cannot fit. The tile shortens only the shelf part, and the label
        // reports no elision of its own, so the date and the length at the end stay whole.
        tile.resize(340, 90);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        const QString shown = tile.metaLabel()->text();
        QVERIFY2(shown.startsWith(QStringLiteral("Еженедельные")) && shown.endsWith(QStringLiteral("… · 7 мар., 09:05 · 01:05")),
                 qPrintable(shown));
        QVERIFY(!tile.metaLabel()->elided());
    }

    // A failed upload shows retry even for a favourite. The heart shows for ready and error
    // favourites but not while processing, when the spinner wins.
    void theStatusElement_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<std::optional<UploadState>>("upload");
        QTest::addColumn<Trailing>("shown");
        const std::optional<UploadState> noUpload;
        QTest::newRow("uploading, no entry: a ring") << "uploading" << false << noUpload << Trailing::UploadRing;
        QTest::newRow("uploading: a ring") << "uploading" << true << progress(0.46) << Trailing::UploadRing;
        QTest::newRow("a failed upload: retry") << "uploading" << true << failed(0.2) << Trailing::Retry;
        QTest::newRow("queued: a spinner") << "queued" << false << noUpload << Trailing::Spinner;
        QTest::newRow("a processing favourite: a spinner, no heart") << "processing" << true << noUpload << Trailing::Spinner;
        QTest::newRow("a ready favourite: the heart") << "ready" << true << noUpload << Trailing::Heart;
        QTest::newRow("a failed favourite: the heart") << "error" << true << noUpload << Trailing::Heart;
        QTest::newRow("ready: nothing") << "ready" << false << noUpload << Trailing::None;
    }
    void theStatusElement() {
        QFETCH(QString, status);
        QFETCH(bool, favorite);
        QFETCH(std::optional<UploadState>, upload);
        QFETCH(Trailing, shown);
        Recording r = rec(status);
        r.favorite = favorite;
        if (upload) publish(r.id, upload);
        RecordingTile tile(r);
        tile.show();
        QCOMPARE(tile.trailing(), shown);
        // Exactly one element is visible, and only while there is one.
        int visible = 0;
        for (auto* w : tile.findChildren<QWidget*>())
            if (w->isVisible() && (qobject_cast<kit::ProgressRing*>(w) || qobject_cast<kit::IconButton*>(w) ||
                                   (qobject_cast<kit::Icon*>(w) && static_cast<kit::Icon*>(w)->name() == "favorite")))
                ++visible;
        QCOMPARE(visible, shown == Trailing::None ? 0 : 1);
        // The ring carries the entry's progress exactly, or nullopt when the uploading row has no
        // entry yet.
        if (shown == Trailing::UploadRing)
            QCOMPARE(tile.uploadRing()->value(), upload ? std::optional<double>(upload->progress) : std::nullopt);
    }

    void aFailedUploadWithoutAFileCannotBeRetried() {
        Recording r = rec(QStringLiteral("uploading"));
        publish(r.id, failed(0.3));
        RecordingTile tile(r);
        QCOMPARE(tile.trailing(), Trailing::Retry);
        // Retry stays disabled while the row has no local file. setRecording recomputes it, so
        // giving the row a path enables the same button.
        QVERIFY(!tile.retryButton()->isEnabled());
        QCOMPARE(tile.retryButton()->toolTip(), QStringLiteral("Повторить загрузку"));
        r.localAudio = QStringLiteral("/x/rec.m4a");
        tile.setRecording(r);
        QVERIFY(tile.retryButton()->isEnabled());
    }

    // The list keeps one tile per id and hands it each new row; it follows the uploader only while uploading.
    void aKeptTileFollowsItsRowAndItsUploadInPlace() {
        // A freshly built uploading tile already watches the uploader, with an empty ring before
        // any entry arrives.
        Recording r = rec(QStringLiteral("uploading"));
        RecordingTile tile(r);
        auto* title = tile.titleLabel();
        auto* ring = tile.uploadRing();
        QVERIFY(tile.watchingUploads());
        QCOMPARE(ring->value(), std::nullopt);

        // An entry under another id leaves this tile at the bare uploading text, so the tile
        // filters the map by its own id.
        publish(QStringLiteral("other"), progress(0.9));
        QCOMPARE(statusPart(tile), QStringLiteral("загрузка…"));
        // 0.456 is 45.6, shown as 46%, and the ring holds 0.456 unrounded.
        publish(r.id, progress(0.456));
        QCOMPARE(statusPart(tile), QStringLiteral("загрузка 46%"));
        QCOMPARE(ring->value(), std::optional<double>(0.456));
        publish(r.id, failed(0.456));
        QCOMPARE(tile.trailing(), Trailing::Retry);
        QCOMPARE(statusPart(tile), QStringLiteral("не загрузилось"));

        r.status = QStringLiteral("queued");
        r.title = QStringLiteral("Планёрка отдела");
        // Once the row is queued the tile stops watching. The title label and ring are the very
        // same objects as before, so the row is updated in place and not rebuilt.
        tile.setRecording(r);
        QVERIFY(!tile.watchingUploads());
        QCOMPARE(tile.titleLabel(), title);
        QCOMPARE(tile.uploadRing(), ring);
        QCOMPARE(title->text(), QStringLiteral("Планёрка отдела"));
        QCOMPARE(tile.trailing(), Trailing::Spinner);
        // Once the tile has stopped watching, a fresh entry for its own id changes nothing; it
        // stays queued.
        publish(r.id, progress(0.5));
        QCOMPARE(statusPart(tile), QStringLiteral("В очереди"));
    }

    // However much room a short list leaves, each tile keeps its compact height and the room stays below.
    void aTileKeepsItsCompactHeightInATallList() {
        // With one and then four tiles in a 900 px column, the stretch below takes the spare room.
        // Each tile sits at exactly its heightForWidth, under 100 px.
        for (const int count : {1, 4}) {
            QWidget list;
            auto* box = new QVBoxLayout(&list);
            QList<RecordingTile*> tiles;
            for (int i = 0; i < count; ++i) box->addWidget(tiles.emplace_back(new RecordingTile(rec(QStringLiteral("ready")))));
            box->addStretch();
            list.resize(420, 900);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            for (RecordingTile* t : tiles) {
                QCOMPARE(t->height(), t->heightForWidth(t->width()));
                QVERIFY2(t->height() < 100, qPrintable(QString::number(t->height())));
            }
        }
    }

    // A long list knows every row's height without a tile for it: the same height a tile of the row takes.
    void heightsWithoutATileMatchTheTile_data() {
        // TileHeights must give, from the row and a width alone, the height a real tile would
        // take. Titles that wrap, line breaks, empty titles, favourites and the status all enter
        // into it.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("favorite");
        const QString longTitle = QStringLiteral("Лекция по органической химии: кинетика, равновесие и катализ, "
                                                 "с задачами к семинару");
        QTest::newRow("short") << "Планёрка" << "ready" << false;
        QTest::newRow("short favourite") << "Планёрка" << "ready" << true;
        QTest::newRow("long, wraps to two lines") << longTitle << "ready" << false;
        QTest::newRow("long, processing") << longTitle << "processing" << false;
        QTest::newRow("long, uploading") << longTitle << "uploading" << false;
        QTest::newRow("a line break") << "Планёрка\nотдела" << "ready" << false;
        QTest::newRow("empty") << "" << "ready" << false;
    }
    void heightsWithoutATileMatchTheTile() {
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(bool, favorite);
        Recording r = rec(status);
        r.title = title;
        r.favorite = favorite;
        app::TileHeights heights;
        // Widths a few pixels apart, so a title falls near the edge of one line at some of them.
        for (int width = 262; width <= 820; width += 7) {
            RecordingTile tile(r);
            const int expected = tile.heightForWidth(width);
            const int got = heights.height(r, width);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("at %1 px: %2, the tile %3").arg(width).arg(got).arg(expected)));
        }
    }

    void tapLongPressAndRightClickReachTheList() {
        QStringList calls;
        RecordingTile tile(
            rec(QStringLiteral("ready")), [&](const Recording& r) { calls << "tap " + r.title; },
            [&](const Recording& r) { calls << "hold " + r.title; });
        tile.resize(360, 90);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        auto* card = tile.findChild<kit::Card*>();
        QVERIFY(card);
        const QPoint mid = card->rect().center();
        QTest::mouseClick(card, Qt::LeftButton, {}, mid);
        QCOMPARE(calls, QStringList{"tap Планёрка"});

        // The row changed meanwhile: the callbacks get what the tile shows now.
        Recording renamed = rec(QStringLiteral("ready"));
        renamed.title = QStringLiteral("Урок");
        tile.setRecording(renamed);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, mid, card->mapToGlobal(mid));
        QApplication::sendEvent(card, &menu);
        QCOMPARE(calls.last(), QStringLiteral("hold Урок"));

        // Held: the long press, and the release that ends it is no tap.
        calls.clear();
        // The press is held without a release until the long-press fires, which QTRY waits for.
        // The later release must not add a tap as well.
        QTest::mousePress(card, Qt::LeftButton, {}, mid);
        QTRY_COMPARE(calls, QStringList{"hold Урок"});
        QTest::mouseRelease(card, Qt::LeftButton, {}, mid);
        QCOMPARE(calls, QStringList{"hold Урок"});
    }

    // Its copy is gone, no upload of it runs and no audio reached the service: nothing will ever move this row on,
    // so it reads as failed and can be deleted, instead of spinning for ever.
    void aRowWithNothingLeftToSendIsFailedAndCanBeDeleted() {
        // The row points at a file under the isolated home that does not exist. No uploader entry
        // is published, and the row has no audio path.
        testing::BackendRig rig;
        const QString dir = QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings");
        const QString gone = dir + QStringLiteral("/imp_1.mp3");
        const QJsonObject row = rig.backend->insertRow(
            QStringLiteral("recordings"), {{"user_id", rig.uid}, {"status", "uploading"}, {"local_audio", gone},
                                           {"recorded_at", "2025-03-07T09:05:00Z"}});
        const Recording r = Recording::fromMap(row);
        RecordingTile tile(r);
        tile.show();
        QCOMPARE(tile.trailing(), Trailing::Delete);
        QCOMPARE(statusPart(tile), QStringLiteral("не загрузилось"));
        QCOMPARE(tile.deleteButton()->toolTip(), QStringLiteral("Удалить запись"));
        QTest::mouseClick(tile.deleteButton(), Qt::LeftButton);
        // The click reaches the fake backend, which marks the row deleted by filling deleted_at
        // rather than removing the row.
        QTRY_VERIFY(!rig.backend->row(QStringLiteral("recordings"), r.id)->value("deleted_at").toString().isEmpty());

        // Audio on the service, or the file back on this device: still on its way.
        Recording sent = r;
        // Once the row has an audio path on the service, the tile shows the upload ring again and
        // no longer offers delete.
        sent.audioPath = rig.uid + QStringLiteral("/") + r.id + QStringLiteral(".mp3");
        tile.setRecording(sent);
        QCOMPARE(tile.trailing(), Trailing::UploadRing);
        // Writing the missing file back makes the original row, still without audio path, count as
        // on its way again. It is removed afterwards so later tests find no stray file.
        QDir().mkpath(dir);
        QFile f(gone);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("audio");
        f.close();
        tile.setRecording(r);
        QCOMPARE(tile.trailing(), Trailing::UploadRing);
        QFile::remove(gone);
    }

    void retrySendsTheFileThroughTheUploader() {
        testing::BackendRig rig;
        const QString dir = QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings");
        QDir().mkpath(dir);
        // The file holds known bytes, so the object stored on the backend can be compared with
        // them after the retry.
        const QString path = dir + QStringLiteral("/rec_1.m4a");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("tile audio");
        f.close();
        const QJsonObject row = rig.backend->insertRow(
            QStringLiteral("recordings"), {{"user_id", rig.uid}, {"status", "uploading"}, {"local_audio", path},
                                           {"recorded_at", "2025-03-07T09:05:00Z"}});
        const Recording r = Recording::fromMap(row);
        // A failed entry at progress 0 is enough to show retry, since failure is judged by the
        // error text alone.
        publish(r.id, failed(0.0));
        RecordingTile tile(r);
        tile.show();
        QCOMPARE(tile.trailing(), Trailing::Retry);
        QTest::mouseClick(tile.retryButton(), Qt::LeftButton);
        // A successful retry moves the backend row to queued and stores the bytes under the row's
        // audio_path in the audio bucket.
        QTRY_COMPARE(rig.backend->row(QStringLiteral("recordings"), r.id)->value("status").toString(), QStringLiteral("queued"));
        const auto done = *rig.backend->row(QStringLiteral("recordings"), r.id);
        QCOMPARE(rig.backend->object(QStringLiteral("audio"), done.value("audio_path").toString()),
                 std::optional<QByteArray>("tile audio"));
        // The uploader cleared the entry: the tile reads as uploading again until the row arrives.
        QTRY_VERIFY(!app::Uploader::state().value().contains(r.id));
        // With the entry gone and the tile's own row still saying uploading, the tile falls back
        // to the ring until a newer row is handed to it.
        QCOMPARE(tile.trailing(), Trailing::UploadRing);
    }
};

int main(int argc, char** argv) {
    // Both file tests build paths from QDir::homePath and write into them, so the home is isolated
    // first, before the application or any test runs.
    testing::isolateHome();
    QApplication app(argc, argv);
    TestRecordingTile t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_recording_tile.moc"
