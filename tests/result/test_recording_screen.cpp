// The recording screen over the real Repo and Uploader against the fake backend: the row's live changes drive it
// from waiting through upload and processing to the result and back; failed uploads and failed processing send
// the audio again or say that the file is gone; one result view per processing time. And the step rules alone.
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"
#include "app/result/processing_view.h"
#include "app/result/ready_view.h"
#include "app/result/recording_screen.h"
#include "app/routes/routes.h"
#include "core/clock.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/icon.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "kit/text.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"
#include "support/private_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QVBoxLayout>
#include "tests/support/page_window.h"

#include <QtTest>
#include <limits>

using app::ProcessingStep;
using app::StepState;
using app::UploadState;

// Drives each scenario through ScreenRig, which inserts and patches rows in the fake backend,
// opens the screen by its route and runs every wait through a manual clock. The screen is then
// read back through its views' widgets, while the step and estimate rules are also checked on
// their own as pure functions. Uploader::state() is one global map shared by the screen and the
// tests: tests write it to fake progress, and the rig empties it once all uploads have settled.
// These declarations let QTest data columns and QFETCH carry the optional and list types used
// below.
Q_DECLARE_METATYPE(std::optional<UploadState>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(QList<ProcessingStep>)

namespace {

using S = StepState;
const std::optional<double> kIndeterminate;

// A missing bar means the step shows no determinate value.
ProcessingStep step(const char* title, StepState s, QString trailing = {}, std::optional<double> bar = {}) {
    return {QString::fromUtf8(title), s, std::move(trailing), bar};
}
// The four steps in their states; the first carries the given trailing text and bar.
QList<ProcessingStep> steps(S upload, S text, S speakers, S summary, QString uploadTrailing = {},
                            std::optional<double> uploadBar = {}, QString textTrailing = {}) {
    // The bar is kept only while the upload step is Active, so a Done or Waiting upload never
    // carries one, even if a bar value is passed.
    return {step("Загрузка", upload, std::move(uploadTrailing), upload == S::Active ? uploadBar : std::nullopt),
            step("Расшифровка", text, std::move(textTrailing)), step("Спикеры", speakers), step("Итог и задачи", summary)};
}

// What the screen's step cards show, read back from the widgets.
QList<ProcessingStep> shownSteps(app::ProcessingView* v) {
    // Builds steps comparable with steps(), so a test can check the widgets against the same
    // expectations as the pure rule.
    QList<ProcessingStep> out;
    for (auto* card : v->stepCards()) {
        ProcessingStep s = card->step();
        // The widgets must agree with the rule they were given.
        if (card->bar()->isVisible() != (s.state == S::Active)) qWarning("%s: bar shown while not active", qPrintable(s.title));
        // A hidden bar reads back as empty. A shown one reports the bar's own value, which the
        // comparisons expect to be empty while the bar is indeterminate, for example before any
        // upload state exists.
        s.bar = card->bar()->isVisible() ? card->bar()->value() : std::nullopt;
        out << s;
    }
    return out;
}

// Lies under the home that main isolates, so the audio files written here stay inside the private
// home.
QString recordingsDir() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }

QString writeAudio(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(recordingsDir());
    const QString path = recordingsDir() + QLatin1Char('/') + name;
    QFile f(path);
    // qFatal stops the whole run, not just the current test, because nothing after this can work
    // without the file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The signed-in user against the fake, a window with a navigator to open the screen on, and waits that pass at
// once (upload retries, snack durations).
class ScreenRig : public testing::BackendRig, public testing::PageWindow {
public:
    ScreenRig() {
        // From here on, code that waits through core's clock waits on this manual one. Its
        // recorded waits let a test check durations such as a snack's.
        core::setClock(&clock);
    }
    ~ScreenRig() override {
        // Waits for every upload known to the shared state to stop. Otherwise an upload could
        // still be running after the pages and the clock are gone.
        const bool settled = testing::waitUntil([] {
            for (const QString& id : app::Uploader::state().value().keys())
                if (app::Uploader::isRunning(id)) return false;
            return true;
        });
        if (!settled) qWarning("uploads still running as the rig goes");
        closePages();
        // The uploader state is global, so it is emptied to keep one test's progress or errors out
        // of the next.
        app::Uploader::state().set({});
        core::setClock(nullptr);
        // Deletes widgets queued with deleteLater now, so they go before the next test builds its
        // rig.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString add(QJsonObject extra) {
        // Every row starts with the signed-in user, a title and a recording time. Keys in extra
        // override these because insert replaces them.
        QJsonObject row{{"user_id", uid}, {"title", "Планёрка"}, {"recorded_at", "2025-03-07T09:05:00Z"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        // The id is the one the fake backend assigned on insert.
        return backend->insertRow(QStringLiteral("recordings"), row).value(QStringLiteral("id")).toString();
    }
    void set(const QString& id, const QJsonObject& patch) { backend->updateRow(QStringLiteral("recordings"), id, patch); }

    // The screen as its route opens it.
    app::RecordingScreen* open(const QString& id) {
        // Opens from whatever page is on top, as the app's route would. The cast yields null if
        // the route pushed some other page.
        app::routes::openRecording(nav->top(), id);
        return qobject_cast<app::RecordingScreen*>(nav->top());
    }
    // The screen of a new row, once it shows the processing view.
    app::ProcessingView* openProcessing(const QJsonObject& row) {
        auto* screen = open(add(row));
        // The view only appears after the row arrives over the live channel, so this waits rather
        // than checking at once. A null return is left for the caller's QVERIFY.
        if (!testing::waitUntil([&] { return screen->processingView() != nullptr; })) {
            qWarning("no processing view");
            return nullptr;
        }
        return screen->processingView();
    }
    QStringList snacks() { return kit::SnackHost::of(&window)->texts(); }
    // Each new resumable-upload session is one POST, so this counts upload attempts that reached
    // storage.
    int uploadsCreated() const { return backend->count("POST", QStringLiteral("/storage/v1/upload/resumable")); }

    core::ManualClock clock;
};

}  // namespace

class TestRecordingScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Zero motion makes animations finish at once, so visibility checks need not wait for
        // them.
        kit::motion().scale = 0;
        // The step cards and retry buttons use these icons; a missing codepoint would render blank
        // without any other failure.
        for (const char* name : {"check_circle", "radio_button_checked", "radio_button_unchecked", "refresh"})
            QVERIFY2(kit::iconCodepoint(QString::fromLatin1(name)), name);
    }

    void theSteps_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("stage");
        QTest::addColumn<std::optional<UploadState>>("upload");
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<QList<ProcessingStep>>("expected");
        const std::optional<QString> none;
        const std::optional<UploadState> noUpload;
        const std::optional<qint64> ten = 600;
        // Builds an upload state with progress p and an optional error text.
        const auto at = [](double p, std::optional<QString> e = std::nullopt) {
            return std::optional<UploadState>(UploadState{p, std::move(e)});
        };
        // With no upload state the step is Active with no per cent. The bar stays empty, meaning
        // indeterminate.
        QTest::newRow("uploading, no state yet: indeterminate, no per cent")
            << "uploading" << none << noUpload << ten << steps(S::Active, S::Waiting, S::Waiting, S::Waiting);
        // The per cent is rounded: 0.456 gives 45.6, shown as 46%, while the bar keeps the exact
        // 0.456.
        QTest::newRow("uploading at 0.456: 46 % and the bar at 0.456")
            << "uploading" << none << at(0.456) << ten << steps(S::Active, S::Waiting, S::Waiting, S::Waiting, "46%", 0.456);
        // Progress 0 still shows 0%, but the bar stays indeterminate instead of showing an empty
        // fill.
        QTest::newRow("uploading at 0: 0 %, indeterminate")
            << "uploading" << none << at(0) << ten << steps(S::Active, S::Waiting, S::Waiting, S::Waiting, "0%");
        // An error in the upload state does not clear its progress: 0.3 still shows 30% and a bar
        // of 0.3.
        QTest::newRow("a failed upload keeps its per cent")
            << "uploading" << none << at(0.3, QStringLiteral("Нет связи")) << ten
            << steps(S::Active, S::Waiting, S::Waiting, S::Waiting, "30%", 0.3);
        QTest::newRow("queued: transcription waits for its turn, no estimate")
            << "queued" << none << noUpload << ten << steps(S::Done, S::Active, S::Waiting, S::Waiting);
        // Once queued, the upload step is Done, so even a full stale upload state adds no trailing
        // text.
        QTest::newRow("queued with a stale upload state shows no per cent")
            << "queued" << none << at(1.0) << ten << steps(S::Done, S::Active, S::Waiting, S::Waiting);
        // With 600 s of audio the estimate is 3 minutes, matching 600 / 200 in the estimate rows
        // below.
        QTest::newRow("processing without a stage, 600 s: about 3 minutes")
            << "processing" << none << noUpload << ten
            << steps(S::Done, S::Active, S::Waiting, S::Waiting, {}, {}, "примерно 3 мин");
        // Any stage other than diarizing or summarizing counts as transcription. Here 20 s gives
        // the minimum of 1 minute.
        QTest::newRow("processing in another stage is transcription")
            << "processing" << std::optional<QString>("transcribing") << noUpload << std::optional<qint64>(20)
            << steps(S::Done, S::Active, S::Waiting, S::Waiting, {}, {}, "примерно 1 мин");
        // An empty duration leaves the transcription step with no trailing text at all.
        QTest::newRow("length unknown: no estimate")
            << "processing" << none << noUpload << std::optional<qint64>() << steps(S::Done, S::Active, S::Waiting, S::Waiting);
        QTest::newRow("diarizing") << "processing" << std::optional<QString>("diarizing") << noUpload << ten
                                   << steps(S::Done, S::Done, S::Active, S::Waiting);
        QTest::newRow("summarizing") << "processing" << std::optional<QString>("summarizing") << noUpload << ten
                                     << steps(S::Done, S::Done, S::Done, S::Active);
    }
    void theSteps() {
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, stage);
        QFETCH(std::optional<UploadState>, upload);
        QFETCH(std::optional<qint64>, duration);
        QFETCH(QList<ProcessingStep>, expected);
        QCOMPARE(app::processingSteps(status, stage, upload, duration), expected);
    }

    // Taken together, the rows pin the rule: one minute per 200 s, rounded up, and never below 1
    // or above 120.
    void theEstimate_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("20 s") << qint64(20) << qint64(1);
        QTest::newRow("nothing yet") << qint64(0) << qint64(1);
        // 200 / 200 is exactly 1, and 201 s moves to 2, so the division rounds up.
        QTest::newRow("200 s is exactly one") << qint64(200) << qint64(1);
        QTest::newRow("201 s rounds up") << qint64(201) << qint64(2);
        // 3600 / 200 gives 18.
        QTest::newRow("an hour") << qint64(3600) << qint64(18);
        // 6 h 40 min is 24000 s, which is exactly 120 minutes, the cap.
        QTest::newRow("six hours and a bit") << qint64(6 * 3600 + 40 * 60) << qint64(120);
        // 25200 s would give 126, so the result is capped at 120.
        QTest::newRow("seven hours") << qint64(7 * 3600) << qint64(120);
        // The largest qint64 must still yield 120, so the computation cannot overflow before the
        // cap applies.
        QTest::newRow("the largest length") << std::numeric_limits<qint64>::max() << qint64(120);
        // Negative lengths fall to the same minimum as zero.
        QTest::newRow("a negative length") << qint64(-50) << qint64(1);
    }
    void theEstimate() {
        QFETCH(qint64, seconds);
        QFETCH(qint64, minutes);
        QCOMPARE(app::transcriptionMinutes(seconds), minutes);
        // The text form must embed the same minute count as the number form.
        QCOMPARE(app::transcriptionEstimate(seconds), QStringLiteral("примерно %1 мин").arg(minutes));
    }

    void aRowThatNeverArrivesLeavesTheWaitingPage() {
        ScreenRig rig;
        // The rig adds no row, so the row for this id never arrives.
        auto* screen = rig.open(QStringLiteral("00000000-0000-0000-0000-000000000000"));
        QVERIFY(screen);
        // Waiting for the live subscription makes sure the screen is actually listening before the
        // test concludes that no row came.
        QTRY_COMPARE_GE(rig.backend->liveChannelCount(), 1);
        // Gives any row a chance to arrive before asserting that the screen still waits.
        QTest::qWait(50);
        QVERIFY(screen->waiting());
        QVERIFY(screen->appBar()->titleLabel()->text().isEmpty());
        QVERIFY(screen->findChild<kit::ProgressRing*>()->isVisible());
        QVERIFY(screen->appBar()->backButton()->isVisible());
        QPointer<QWidget> gone = screen;
        screen->appBar()->backButton()->click();
        // The back button pops and deletes the screen. The QPointer turns null once it is
        // destroyed, leaving only the starting page.
        QTRY_VERIFY(!gone);
        QCOMPARE(rig.nav->depth(), 1);
    }

    // The server's part played in the fake: the screen follows each change of the row.
    void theRowsChangesDriveTheScreenToTheResultAndBack() {
        ScreenRig rig;
        const QString id = rig.add({{"status", "uploading"}, {"duration_sec", 600}});
        auto* screen = rig.open(id);
        QTRY_VERIFY(screen->processingView());
        auto* view = screen->processingView();
        QCOMPARE(screen->appBar()->titleLabel()->text(), QStringLiteral("Планёрка"));
        // The processing view's title: 17, bold, as the face resolves it.
        const QFontInfo face(screen->appBar()->titleLabel()->textStyle().font);
        QCOMPARE(face.pixelSize(), 17);
        QCOMPARE(face.weight(), int(QFont::Bold));
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Загружаю запись"));
        QVERIFY(view->hintLabel()->text().startsWith(QStringLiteral("Не закрывайте приложение")));
        QCOMPARE(shownSteps(view), steps(S::Active, S::Waiting, S::Waiting, S::Waiting));
        // The error label counts as absent whether it is hidden itself or only by an ancestor.
        QVERIFY(view->uploadErrorLabel()->isHidden() || !view->uploadErrorLabel()->isVisibleTo(view));
        QVERIFY(!view->queuedNote()->isVisibleTo(view));

        // The uploader's progress, and the title as the server renames the recording, show at once.
        app::Uploader::state().set({{id, UploadState{0.456, std::nullopt}}});
        QCOMPARE(shownSteps(view), steps(S::Active, S::Waiting, S::Waiting, S::Waiting, "46%", 0.456));
        rig.set(id, {{"title", "Планёрка отдела продаж"}});
        QTRY_COMPARE(screen->appBar()->titleLabel()->text(), QStringLiteral("Планёрка отдела продаж"));
        // Clearing the progress here keeps the later queued and processing checks free of any
        // upload state.
        app::Uploader::state().set({});

        rig.set(id, {{"status", "queued"}});
        QTRY_COMPARE(view->titleLabel()->text(), QStringLiteral("Орви разбирает запись"));
        QCOMPARE(view->hintLabel()->text(), QStringLiteral("Можно выйти из приложения — результат появится здесь."));
        QCOMPARE(shownSteps(view), steps(S::Done, S::Active, S::Waiting, S::Waiting));
        // The queued note appears only in the queued status; it hides again once processing
        // begins.
        QVERIFY(view->queuedNote()->isVisibleTo(view));
        QCOMPARE(view->queuedNote()->text(), QStringLiteral("В очереди на обработку"));

        rig.set(id, {{"status", "processing"}});
        QTRY_COMPARE(shownSteps(view), steps(S::Done, S::Active, S::Waiting, S::Waiting, {}, {}, "примерно 3 мин"));
        QVERIFY(!view->queuedNote()->isVisibleTo(view));
        rig.set(id, {{"stage", "diarizing"}});
        QTRY_COMPARE(shownSteps(view), steps(S::Done, S::Done, S::Active, S::Waiting));
        rig.set(id, {{"stage", "summarizing"}});
        QTRY_COMPARE(shownSteps(view), steps(S::Done, S::Done, S::Done, S::Active));
        // A change of stage updates the same processing view in place instead of building a new
        // one.
        QCOMPARE(screen->processingView(), view);

        // Ready: one result view per processing time.
        rig.set(id, {{"status", "ready"}, {"stage", QJsonValue()}, {"processed_at", "2025-03-07T10:00:00Z"}});
        QTRY_VERIFY(screen->readyView());
        QPointer<app::ReadyView> first = screen->readyView();
        QVERIFY(!screen->processingView());
        // On the result page the app bar title is empty; the ready view shows the recording
        // itself.
        QVERIFY(screen->appBar()->titleLabel()->text().isEmpty());
        rig.set(id, {{"title", "Итоги квартала"}, {"favorite", true}});
        // Edits that keep the same processed time reach the existing ready view without replacing
        // it.
        QTRY_COMPARE(first->recording().title, QStringLiteral("Итоги квартала"));
        QCOMPARE(screen->readyView(), first.data());
        QVERIFY(first->recording().favorite);
        // A new processed time builds a fresh ready view, and the old one is destroyed afterwards.
        rig.set(id, {{"processed_at", "2025-03-07T11:30:00Z"}});
        QTRY_VERIFY(screen->readyView() && screen->readyView() != first.data());
        QCOMPARE(screen->readyView()->recording().processedAt, QDateTime::fromString("2025-03-07T11:30:00Z", Qt::ISODate));
        QTRY_VERIFY(!first);

        // The server processes it again (another mode): the processing view comes back, the result goes.
        QPointer<app::ReadyView> second = screen->readyView();
        // Moving back to processing rebuilds the processing view and drops the ready view. The
        // title edited on the result page carries over to the app bar.
        rig.set(id, {{"status", "processing"}, {"stage", "diarizing"}});
        QTRY_VERIFY(screen->processingView());
        QCOMPARE(shownSteps(screen->processingView()), steps(S::Done, S::Done, S::Active, S::Waiting));
        QCOMPARE(screen->appBar()->titleLabel()->text(), QStringLiteral("Итоги квартала"));
        QTRY_VERIFY(!second);

        // A deleted row leaves only the waiting page.
        rig.backend->deleteRow(QStringLiteral("recordings"), id);
        QTRY_VERIFY(screen->waiting());
    }

    void aFailedUploadShowsWhyAndSendsTheFileAgain() {
        ScreenRig rig;
        const QString path = writeAudio(QStringLiteral("rec_up.m4a"), "screen audio");
        auto* view = rig.openProcessing({{"status", "uploading"}, {"local_audio", path}});
        QVERIFY(view);
        const QString id = view->recording().id;
        // Five attempts that the storage refuses; the waits between them pass at once.
        rig.backend->failNext(QStringLiteral("/storage/v1/upload/resumable"), 5, 500);
        // Runs the upload coroutine to its end, so the shared state holds the final error before
        // anything is checked.
        testing::run(app::Uploader::start(id, path));
        const QString error = app::Uploader::state().value().value(id).error.value_or(QString());
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось загрузить: ")), qPrintable(error));
        QCOMPARE(view->uploadErrorLabel()->text(), error);
        QVERIFY(view->uploadErrorLabel()->isVisibleTo(view));
        QVERIFY(view->uploadRetryButton()->isVisibleTo(view));
        QCOMPARE(view->uploadRetryButton()->text(), QStringLiteral("Повторить загрузку"));
        // Nothing was ever accepted, so progress stayed at 0 and still shows as 0%.
        QCOMPARE(shownSteps(view)[0].trailing, QStringLiteral("0%"));

        const int before = rig.uploadsCreated();
        // The fake's failures are used up, so this attempt succeeds.
        QTest::mouseClick(view->uploadRetryButton(), Qt::LeftButton);
        QTRY_COMPARE(shownSteps(view), steps(S::Done, S::Active, S::Waiting, S::Waiting));
        // The retry opens exactly one new upload session.
        QCOMPARE(rig.uploadsCreated(), before + 1);
        // A successful upload moves the row to queued and records where the audio went. The stored
        // object must hold the bytes of the local file.
        const auto row = *rig.backend->row(QStringLiteral("recordings"), id);
        QCOMPARE(row.value("status").toString(), QStringLiteral("queued"));
        QCOMPARE(rig.backend->object(QStringLiteral("audio"), row.value("audio_path").toString()),
                 std::optional<QByteArray>("screen audio"));
        QVERIFY(!view->uploadErrorLabel()->isVisibleTo(view));
        // The row can move on before the retry has ended; the button leaves its busy look once it has.
        QTRY_VERIFY(!view->uploadRetryButton()->busy());
    }

    void failedProcessingSendsTheAudioAgain() {
        ScreenRig rig;
        const QString path = writeAudio(QStringLiteral("rec_err.m4a"), "again");
        // An error row that still has its local file offers the error card, not the processing
        // steps.
        auto* view = rig.openProcessing({{"status", "error"}, {"error", "Не удалось распознать речь"}, {"local_audio", path}});
        QVERIFY(view);
        const QString id = view->recording().id;
        QVERIFY(view->showsErrorCard());
        QVERIFY(!view->titleLabel()->isVisibleTo(view));
        QCOMPARE(view->errorTextLabel()->text(), QStringLiteral("Не удалось распознать речь"));
        QCOMPARE(view->errorRetryButton()->text(), QStringLiteral("Попробовать снова"));
        // The retry uploads the local file again and puts the row back in the queue, which the
        // view follows over the live channel.
        QTest::mouseClick(view->errorRetryButton(), Qt::LeftButton);
        // Back in the queue: the processing page again.
        QTRY_VERIFY(!view->showsErrorCard());
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Орви разбирает запись"));
        QVERIFY(view->queuedNote()->isVisibleTo(view));
        const auto row = *rig.backend->row(QStringLiteral("recordings"), id);
        QCOMPARE(rig.backend->object(QStringLiteral("audio"), row.value("audio_path").toString()),
                 std::optional<QByteArray>("again"));
    }

    // A retry from the error card that cannot send the audio says why in the card, while the row stays "error".
    void aFailedRetryFromTheErrorCardSaysWhy() {
        ScreenRig rig;
        const QString path = writeAudio(QStringLiteral("rec_err2.m4a"), "again");
        auto* view = rig.openProcessing({{"status", "error"}, {"local_audio", path}});
        QVERIFY(view);
        const QString id = view->recording().id;
        // No error text: the heading and the button alone.
        QVERIFY(!view->errorTextLabel()->isVisibleTo(view));
        QVERIFY(!view->errorUploadLabel()->isVisibleTo(view));
        rig.backend->failNext(QStringLiteral("/storage/v1/upload/resumable"), 5, 500);
        // Runs the retry to completion. Its upload fails five times, so the row never leaves error
        // and the card stays up.
        testing::run(view->retry());
        QVERIFY(view->showsErrorCard());
        QVERIFY(view->errorUploadLabel()->isVisibleTo(view));
        QVERIFY(view->errorUploadLabel()->text().startsWith(QStringLiteral("Не удалось загрузить: ")));
        // The button ends its busy look even though the retry failed.
        QVERIFY(!view->errorRetryButton()->busy());
    }

    void aRetryWithoutTheFileSaysSo_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("localAudio");
        // A null local_audio means the row has no file on this device.
        QTest::newRow("made on another device") << "error" << QJsonValue();
        QTest::newRow("the file was removed") << "error" << QJsonValue(recordingsDir() + "/gone.m4a");
        QTest::newRow("an upload whose file was removed") << "uploading" << QJsonValue(recordingsDir() + "/gone.m4a");
    }
    void aRetryWithoutTheFileSaysSo() {
        QFETCH(QString, status);
        QFETCH(QJsonValue, localAudio);
        ScreenRig rig;
        auto* view = rig.openProcessing({{"status", status}, {"local_audio", localAudio}});
        QVERIFY(view);
        const QString id = view->recording().id;
        // An upload error is set so that the upload retry button is shown in the uploading case as
        // well.
        app::Uploader::state().set({{id, UploadState{0.2, QStringLiteral("Нет связи")}}});
        kit::Button* retry = status == "error" ? view->errorRetryButton() : view->uploadRetryButton();
        QVERIFY(retry->isVisibleTo(view));
        // Clearing the recorded waits means the 4000 ms checked below must come from this click,
        // as the snack's duration.
        rig.clock.waits.clear();
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(rig.snacks(), QStringList{QStringLiteral("Файл записи не найден на устройстве")});
        QVERIFY(std::find(rig.clock.waits.begin(), rig.clock.waits.end(), std::chrono::milliseconds(4000)) !=
                rig.clock.waits.end());
        // Gives any upload that wrongly started time to reach the fake before counting.
        QTest::qWait(50);
        QCOMPARE(rig.uploadsCreated(), 0);
        // Without the file, the row keeps its status; nothing was sent to the server.
        QCOMPARE(rig.backend->row(QStringLiteral("recordings"), id)->value("status").toString(), status);
    }
};

int main(int argc, char** argv) {
    // Isolating the home before QApplication exists means every home path used by the tests points
    // at the private home.
    testing::isolateHome();
    QApplication app(argc, argv);
    TestRecordingScreen t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_recording_screen.moc"
