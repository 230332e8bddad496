// The recording screen while a recording is uploaded and processed (a failed upload at 46 %, transcription with
// its estimate, speakers, the queue, failed processing), and a column of recording tiles in every state.
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"
#include "app/result/recording_screen.h"
#include "app/ui/recording_tile.h"
#include "kit/app_bar.h"
#include "kit/navigator.h"
#include "kit/style.h"
#include "tools/screenshot/scene_registry.h"

#include <QScrollArea>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

// Every recording the screen scenes build gets this title, so the header always has to wrap a long
// Russian line.
const QString kLongTitle =
    QStringLiteral("Стратегическая сессия: бюджет на следующий год, найм в отдел продаж и запуск в регионах");

// Builds the one recording the screen scenes share; a missing stage leaves `stage` empty, and the
// local audio path points at no file.
app::Recording recording(const QString& id, const QString& status, std::optional<QString> stage = std::nullopt) {
    app::Recording r;
    r.id = id;
    r.title = kLongTitle;
    r.mode = QStringLiteral("meeting");
    r.status = status;
    r.stage = std::move(stage);
    // 47 × 60 + 12 = 2832 seconds, shown as 47:12.
    r.durationSec = 47 * 60 + 12;
    r.localAudio = QStringLiteral("/nonexistent/rec_1.m4a");
    r.recordedAt = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
    return r;
}

// The uploader's state is shared by every scene in the run. Each builder calls this first, with an
// empty map where it wants no upload, so a state set by a scene built earlier cannot show up in a
// later one.
void uploads(app::UploadStates states) { app::Uploader::state().set(std::move(states)); }

// The screen as a page over another, so its back arrow shows, with the row it would get from its stream.
QWidget* screen(const app::Recording& r) {
    auto* nav = new kit::Navigator(new QWidget);
    auto* page = new app::RecordingScreen(r.id);
    nav->open(page);
    page->showRecording(r);
    return nav;
}

QWidget* uploadFailed() {
    // Keyed by "p1", the id of the recording below, so this 46 % progress and its message belong
    // to the screen shown; the message is what makes it a failed upload.
    uploads({{QStringLiteral("p1"),
              app::UploadState{0.46, QStringLiteral("Нет связи — загрузка продолжится, когда появится интернет")}}});
    return screen(recording(QStringLiteral("p1"), QStringLiteral("uploading")));
}

QWidget* uploading() {
    // The same 46 % with no message: an upload still running.
    uploads({{QStringLiteral("p1"), app::UploadState{0.46, std::nullopt}}});
    return screen(recording(QStringLiteral("p1"), QStringLiteral("uploading")));
}

QWidget* transcribing() {
    uploads({});
    // "processing" with no stage, the case the screen shows as transcription with its estimate.
    return screen(recording(QStringLiteral("p2"), QStringLiteral("processing")));
}

QWidget* diarizing() {
    uploads({});
    // The same status with the "diarizing" stage, for the speakers step.
    return screen(recording(QStringLiteral("p2"), QStringLiteral("processing"), QStringLiteral("diarizing")));
}

QWidget* queued() {
    uploads({});
    return screen(recording(QStringLiteral("p3"), QStringLiteral("queued")));
}

QWidget* failed() {
    uploads({});
    auto r = recording(QStringLiteral("p4"), QStringLiteral("error"));
    // The `error` text is what the failed screen shows under its heading.
    r.error = QStringLiteral("Не удалось распознать речь: в записи почти нет звука. Проверьте микрофон и попробуйте ещё раз.");
    return screen(r);
}

// The screen gets only an id and never `showRecording`, so it stays in the state it has before any
// row arrives.
QWidget* waiting() {
    uploads({});
    auto* nav = new kit::Navigator(new QWidget);
    nav->open(new app::RecordingScreen(QStringLiteral("p5")));
    return nav;
}

// Every state a tile can show, as a list gives them.
QWidget* tiles() {
    // Two shelves, f1 with a long name and f2 with a short one; the rows below point at f1, f2 or
    // "gone", which is in neither, and at no shelf.
    app::Folder work;
    work.id = QStringLiteral("f1");
    work.name = QStringLiteral("Еженедельные планёрки отдела продаж и маркетинга");
    app::Folder english;
    english.id = QStringLiteral("f2");
    english.name = QStringLiteral("Английский");
    app::Repo::folders().set({work, english});
    // Upload states only for t2 (running at 46 %), t3 (stopped at 12 % with an error) and t4 (at 0
    // with an error); t1 and t12 are "uploading" with no state at all.
    uploads({{QStringLiteral("t2"), app::UploadState{0.46, std::nullopt}},
             {QStringLiteral("t3"), app::UploadState{0.12, QStringLiteral("Нет связи")}},
             {QStringLiteral("t4"), app::UploadState{0, QStringLiteral("Нет связи")}}});

    // A null `stage` or `folder` leaves that field unset, `local` false gives no local audio, and
    // an empty `length` gives no duration.
    struct Row {
        const char* id;
        const char* title;
        const char* mode;
        const char* status;
        const char* stage;
        const char* folder;
        bool favorite;
        bool local;
        std::optional<qint64> length;
    };
    const Row rows[] = {
        {"t1", "Планёрка", "meeting", "uploading", nullptr, "f1", false, true, 1800},
        {"t2", "Лекция по квантовой механике: уравнение Шрёдингера и его решения", "lecture", "uploading", nullptr,
         "f2", false, true, 5400},
        {"t3", "Звонок с клиентом о продлении договора поставки", "call", "uploading", nullptr, nullptr, false, true, 600},
        {"t4", "Собеседование на должность ведущего аналитика данных", "interview", "uploading", nullptr, nullptr, false,
         false, 3000},
        {"t12", "Импорт, копия которого пропала", "lecture", "uploading", nullptr, nullptr, false, true, std::nullopt},
        {"t5", "Урок английского", "lesson", "queued", nullptr, "f2", false, true, 2700},
        {"t6", "Семинар по истории России XIX века", "seminar", "processing", nullptr, nullptr, false, true, 4000},
        {"t7", "Переговоры с поставщиком", "sales", "processing", "diarizing", "f1", false, true, 2400},
        {"t8", "Стратегическая сессия: бюджет на следующий год, найм в отдел продаж и запуск новых направлений в регионах", "meeting", "processing", "summarizing", "f1", true, true, 9000},
        {"t9", "Занятие с репетитором по физике", "tutor", "error", nullptr, nullptr, false, true, 3600},
        {"t10", "Итоги квартала: выручка, расходы и планы на весну", "meeting", "ready", nullptr, "f1", true, true, 3725},
        {"t11", "Запись без длительности", "auto", "ready", nullptr, "gone", false, false, std::nullopt},
    };
    // The audio of the uploads on their way is on this device; the last one's copy has gone.
    static QTemporaryFile here;
    // The temporary file is static and opened only once, so across scene builds it keeps a real
    // path on disk for the tiles that need their audio present.
    if (!here.isOpen()) here.open();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(kit::metrics::cardMarginH, kit::metrics::spacingLarge, kit::metrics::cardMarginH, 0);
    box->setSpacing(0);
    for (const Row& row : rows) {
        app::Recording r;
        r.id = QString::fromLatin1(row.id);
        r.title = QString::fromUtf8(row.title);
        r.mode = QString::fromLatin1(row.mode);
        r.status = QString::fromLatin1(row.status);
        if (row.stage) r.stage = QString::fromLatin1(row.stage);
        if (row.folder) r.folderId = QString::fromLatin1(row.folder);
        r.favorite = row.favorite;
        // Every local row except t12 gets the existing temporary file; t12 gets a path that does
        // not exist.
        if (row.local) r.localAudio = r.id == QLatin1String("t12") ? QStringLiteral("/nonexistent/imp_1.mp3") : here.fileName();
        r.durationSec = row.length;
        // Each tile is one day older than the one above. `count()` is the number of tiles added so
        // far, so the third tile (count 2) is dated 5 March at 9:05.
        r.recordedAt = QDateTime(QDate(2025, 3, 7), QTime(9, 5)).addDays(-int(box->count()));
        box->addWidget(new app::RecordingTile(r));
    }
    // The stretch holds the tiles at the top when the column is taller than they are.
    box->addStretch();
    scroll->setWidget(column);
    return scroll;
}

// Every scene here is drawn at the wide width.
SHOT_SCENE(processing_upload_error, {.build = uploadFailed, .wide = true});
SHOT_SCENE(processing_uploading, {.build = uploading, .wide = true});
SHOT_SCENE(processing_transcribing, {.build = transcribing, .wide = true});
SHOT_SCENE(processing_diarizing, {.build = diarizing, .wide = true});
SHOT_SCENE(processing_queued, {.build = queued, .wide = true});
SHOT_SCENE(processing_failed, {.build = failed, .wide = true});
SHOT_SCENE(processing_waiting, {.build = waiting, .wide = true});
SHOT_SCENE(recording_tiles, {.build = tiles, .wide = true});

}  // namespace
