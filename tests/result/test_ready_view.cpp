// The result view of a ready recording with the real Repo against the fake backend and the fake API server: what
// it loads and shows, how it recovers from a failed load, what a later row changes in place, the banners, the
// speaker dialog, the ask button and the desktop panel's recording.
#include "app/assistant/chat_page.h"
#include "app/result/ask_button.h"
#include "app/result/figure_card.h"
#include "app/result/transcript_view.h"
#include "app/result/ready_banners.h"
#include "app/result/ready_header.h"
#include "app/result/ready_rules.h"
#include "app/result/ready_view.h"
#include "app/result/result_tabs.h"
#include "app/ui/desk.h"
#include "app/learning/prepare_screen.h"
#include "app/ui/player_bar.h"
#include "data/repo/repo_rig.h"
#include "engine/plugin_registry.h"
#include "fakes/long_recording.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/choice.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/sticky_tabs.h"
#include "kit/text.h"
#include "plugins/fake_audio_player.h"
#include "support/focus_marks.h"
#include "support/isolated_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

using app::ReadyView;
using app::Recording;
using app::Repo;

namespace {

// Rebuilt from QDir::homePath() at each call, so it follows whatever home the process has at that
// moment rather than one fixed when the file loads.
QString recordingsDir() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }

// A small file in the application's recordings folder.
QString writeFile(const QString& name) {
    // mkpath also succeeds when the folder already exists, so any number of tests can write files
    // here in any order.
    QDir().mkpath(recordingsDir());
    const QString path = recordingsDir() + QLatin1Char('/') + name;
    QFile f(path);
    // Exactly four bytes are expected; a failed open or a short write stops the whole run with
    // qFatal, because the checks that use the file assume it exists on disk.
    if (!f.open(QIODevice::WriteOnly) || f.write("jpeg") != 4) qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A photo mark at 60 seconds. The "key" is what separates an uploaded photo from a pending one:
// the photosToAdd rows count only marks without it.
QJsonObject photo(const QString& path, bool uploaded) {
    QJsonObject m{{"type", "photo"}, {"t", 60}, {"path", path}};
    if (uploaded) m.insert("key", "u/r/1.jpg");
    return m;
}

// Only the id and the name are read by the banner and chip checks; the colour is just a filled-in
// value.
app::Folder shelf(const QString& id, const QString& name) {
    app::Folder f;
    f.id = id;
    f.name = name;
    f.color = QStringLiteral("#3DD6C6");
    return f;
}

}  // namespace

// Each test gets a fresh rig from init() and usually a window from showWindow(); cleanup()
// destroys the navigator, flushes deferred deletes and only then drops the rig. Helpers read and
// change the fake backend through rig_ and find overlays, dialogs and snacks through nav_.
class ReadyViewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    // Replaced by each showWindow() call, which destroys any previous navigator together with its
    // pages and views.
    std::unique_ptr<kit::Navigator> nav_;

    // The window: a navigator whose root stands for the screen the recording was opened from.
    void showWindow(int width) {
        // The root page stays at the bottom of the stack, so popping the view's page leaves the
        // navigator open.
        nav_ = std::make_unique<kit::Navigator>(new kit::Page);
        // The height is fixed and the width picks the layout: 1100 gives the desktop layout and
        // 1099 the phone one, as askButtonOnlyInThePhoneLayout shows.
        nav_->resize(width, 800);
        // Marking the navigator as the overlay root is what lets dialog() and snacks() find
        // overlays and the snack host inside it.
        kit::markOverlayRoot(nav_.get());
        nav_->show();
        // A failing QVERIFY here returns only from this helper; the test goes on and fails at its
        // next check.
        QVERIFY(QTest::qWaitForWindowExposed(nav_.get()));
    }
    // The view on a page of its own, as the recording screen holds it.
    ReadyView* open(const Recording& r) {
        auto* page = new kit::Page;
        auto* box = new QVBoxLayout(page);
        // Zero margins make the view fill the page, so geometry checks such as the ask button
        // sitting inside the view's rect hold.
        box->setContentsMargins(0, 0, 0, 0);
        auto* view = new ReadyView(r);
        box->addWidget(view);
        // The page is pushed on top and the view is returned at once, still loading; callers that
        // need loaded content use openLoaded.
        nav_->open(page);
        return view;
    }
    ReadyView* openLoaded(const Recording& r) {
        ReadyView* view = open(r);
        // Waits up to ten seconds for both the tabs and the whole transcript. On timeout it only
        // warns, so the caller's own next check fails with a more specific message.
        if (!QTest::qWaitFor([&] { return view->tabs() != nullptr && view->transcriptComplete(); }, 10000))
            qWarning("the view did not load");
        return view;
    }
    Recording seedLong(QJsonObject patch = {}) {
        // Seeds the three-hour fixture. The optional patch is applied to the stored row before it
        // is read back, so the returned Recording already carries it.
        const QString id = fakes::seedLongRecording(*rig_->backend, rig_->uid);
        if (!patch.isEmpty()) rig_->backend->updateRow("recordings", id, patch);
        return Recording::fromMap(*rig_->backend->row("recordings", id));
    }
    // A small recording with the given segments' speakers.
    Recording small(const QList<int>& speakers, QJsonObject extra = {}) {
        // rig_->recording(extra) stores a recording row with the extra fields merged in, and this
        // returns its parsed form.
        const Recording r = Recording::fromMap(rig_->recording(extra));
        int i = 0;
        for (int s : speakers) {
            // One segment per entry: ids from 1, idx from 0 and start_ms = i * 1000. For {2, 1, 2}
            // that gives segments at 0, 1000 and 2000 ms for speakers 2, 1, 2.
            // timeLinksPlayTheRecording relies on the second segment starting at 1000 ms.
            rig_->backend->insertRow("segments", {{"id", i + 1}, {"idx", i}, {"recording_id", r.id}, {"speaker", s},
                                                  {"start_ms", i * 1000}, {"text", "Реплика"}});
            ++i;
        }
        return r;
    }
    // Reads the stored row again, so a test can hand the view what the row's stream would bring
    // after a write.
    Recording row(const QString& id) const { return Recording::fromMap(*rig_->backend->row("recordings", id)); }
    QStringList snacks() const { return kit::SnackHost::of(nav_.get())->texts(); }
    // Returns the first open dialog that is not closing, so a dialog still fading out after a
    // button press counts as gone.
    kit::Dialog* dialog() const {
        for (kit::Overlay* o : kit::Overlay::openIn(nav_.get()))
            if (auto* d = qobject_cast<kit::Dialog*>(o); d && !d->isClosing()) return d;
        return nullptr;
    }
    // Counts PATCH requests to recordings. Tests compare it before and after an action to prove
    // that exactly one write happened, or none.
    int patches() const { return rig_->backend->count("PATCH", "/rest/v1/recordings"); }

private slots:
    // A motion scale of 0 makes every animation instant, so checks don't wait on transitions.
    void initTestCase() { kit::motion().scale = 0; }
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        // Folders and the desk panel are shared, process-wide state; clearing them keeps one
        // test's shelves or panel recording from reaching the next.
        Repo::folders().set({});
        app::Desk::reset();
    }
    void cleanup() {
        // The navigator goes first, then widgets queued with deleteLater are deleted and pending
        // events run. Only after that is the rig dropped, so no view outlives the backend it reads
        // from.
        nav_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        rig_.reset();
        app::Desk::reset();
    }

    void theTabsShowWithTheSummaryAndTheTranscriptFollowsPageByPage() {
        showWindow(800);
        const Recording r = seedLong();
        // Every page of the transcript is slow: the tabs show as soon as the summary is in, and the transcript's
        // three pages follow one by one.
        rig_->backend->setDelay("/rest/v1/segments", 300);
        ReadyView* view = open(r);
        QSignalSpy loaded(view, &ReadyView::loaded);
        QSignalSpy complete(view, &ReadyView::transcriptLoaded);
        // Checked straight after open, before any reply can have arrived.
        QVERIFY(view->loading());
        auto* waiting = view->findChild<QWidget*>("waiting");
        QVERIFY(waiting->isVisible());
        QCOMPARE(waiting->findChild<kit::TextLabel*>()->text(), QStringLiteral("Открываю…"));
        // The ask button stays hidden while loading and appears only with the tabs.
        QVERIFY(!view->findChild<app::AskButton*>()->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(view->tabs(), 10000);
        QCOMPARE(loaded.count(), 1);
        // One summary request at this point: the first load asks for the summary once.
        QCOMPARE(rig_->backend->count("GET", "/rest/v1/summaries"), 1);
        // The segment pages are delayed, so at the moment the tabs appear the transcript is still
        // incomplete.
        QVERIFY(!view->transcriptComplete());
        QVERIFY(!view->loading());
        QVERIFY(view->summary());
        QTRY_VERIFY(view->findChild<app::AskButton*>()->isVisible());
        kit::StickyTabsScroll* tabs = view->tabs();
        QCOMPARE(tabs->tabBar()->labels(), (QStringList{"Итог", "Текст", "Задачи"}));
        // Only the tab shown is made at the open; the others wait for their first selection.
        QVERIFY(qobject_cast<app::SummaryTab*>(tabs->madePage(0)));
        QVERIFY(!tabs->madePage(1) && !tabs->madePage(2));

        // "Текст" opened before its first page waits for it; the pages then grow it.
        tabs->setCurrent(1);
        auto* tab = qobject_cast<app::TranscriptTab*>(tabs->page(1));
        QVERIFY(tab);
        // Guarded because the first segment page may already have arrived by the time the tab is
        // selected; the waiting placeholder is checked only when no segment is in yet.
        if (view->segments().isEmpty()) {
            QVERIFY(tab->findChild<QWidget*>("transcriptWaiting"));
            QVERIFY(!tab->findChild<kit::TextLabel*>());
        }
        QList<int> counts;
        QTimer look;
        // Polls every 5 ms and records each new turn count, so the list shows how the transcript
        // grew page by page.
        connect(&look, &QTimer::timeout, this, [&] {
            if (auto* v = tab->findChild<app::TranscriptView*>(); v && (counts.isEmpty() || counts.last() != v->turnCount()))
                counts << v->turnCount();
        });
        look.start(5);
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 10000);
        look.stop();
        QVERIFY(view->transcriptComplete());
        QVERIFY(tab->complete());
        QCOMPARE(view->segments().size(), fakes::LongRecording::kSegments);
        auto* transcript = tab->findChild<app::TranscriptView*>();
        QVERIFY(transcript);
        // The expected turns come from groupTurns on the same segments the view holds; the view's
        // turn count and its last turn's text (that turn's texts joined with single spaces) must
        // match them.
        const QList<app::Turn> turns = app::groupTurns(view->segments());
        QCOMPARE(transcript->turnCount(), turns.size());
        QCOMPARE(transcript->textOf(turns.size() - 1), turns.last().texts.join(QLatin1Char(' ')));
        // It grew while the user could read it: at least one page was on screen before the last.
        QVERIFY2(counts.size() >= 2, qPrintable(QString::number(counts.size())));
        QCOMPARE(counts.last(), turns.size());
        // Transcript pages arriving later never emit loaded a second time.
        QCOMPARE(loaded.count(), 1);

        app::ReadyHeader* header = view->header();
        QCOMPARE(header->titleLabel()->text(), fakes::longRecording(rig_->uid).recording.value("title").toString());
        // The header line is the recording date in the Russian locale as "d MMM, HH:mm", then the
        // fixture's three-hour length as 3:00:00.
        const QString when = QLocale(QLocale::Russian).toString(r.recordedAt, "d MMM, HH:mm") + " · 3:00:00";
        QVERIFY(!header->findChildren<kit::TextLabel*>().isEmpty());
        bool found = false;
        for (auto* l : header->findChildren<kit::TextLabel*>()) found = found || l->text() == when;
        QVERIFY2(found, qPrintable(when));
        QVERIFY(!header->shelfChip()->isVisible());  // on no shelf
        QVERIFY(!header->photosBanner());
        QVERIFY(!header->suggestBanner());
        QStringList actions;
        for (auto* b : header->findChild<QWidget*>("actions")->findChildren<kit::Button*>()) actions << b->text();
        // Both the labels and their order are checked: the action buttons are collected in child
        // order.
        QCOMPARE(actions, (QStringList{"Подготовка", "PDF-конспект", "Спикеры", "Поделиться"}));
    }

    // Checks the fixture on its own, without a view: ready status, the counts of key points,
    // figures and segments against its constants, speakers 1 to 4, and segments sorted by start
    // with the last one before the end.
    void theThreeHourFixtureReadsWhole() {
        const fakes::LongRecording rows = fakes::longRecording(QStringLiteral("u1"));
        const Recording r = Recording::fromMap(rows.recording);
        QCOMPARE(r.status, QStringLiteral("ready"));
        const app::Summary s = app::Summary::fromMap(rows.summary);
        QCOMPARE(s.keyPoints.size(), fakes::LongRecording::kKeyPoints);
        QCOMPARE(s.figures.size(), fakes::LongRecording::kFigures);
        QCOMPARE(s.events.size(), rows.summary.value("events").toArray().size());
        QVERIFY(!s.sections.isEmpty() && !s.decisions.isEmpty() && !s.explanations.isEmpty());
        QList<app::Segment> segments;
        for (const auto& v : rows.segments) segments.append(app::Segment::fromMap(v.toObject()));
        QCOMPARE(segments.size(), fakes::LongRecording::kSegments);
        QCOMPARE(app::speakerNumbers(segments), (QList<int>{1, 2, 3, 4}));
        QVERIFY(segments.last().startMs < qint64(fakes::LongRecording::kDurationSec) * 1000);
        QVERIFY(std::is_sorted(segments.begin(), segments.end(),
                               [](const app::Segment& a, const app::Segment& b) { return a.startMs < b.startMs; }));
    }

    void failedLoadOffersARetry_data() {
        // Each row fails a different request of the first load.
        QTest::addColumn<QString>("path");
        QTest::newRow("the transcript fails") << "/rest/v1/segments";
        QTest::newRow("the summary fails") << "/rest/v1/summaries";
    }
    void failedLoadOffersARetry() {
        QFETCH(QString, path);
        showWindow(800);
        const Recording r = small({1, 2});
        // Only the first request to this path fails, so the retry that follows gets through.
        rig_->backend->failNext(path, 1);
        ReadyView* view = open(r);
        auto* failure = view->findChild<QWidget*>("failure");
        QTRY_VERIFY(failure->isVisible());
        QVERIFY(!view->loading());
        QVERIFY(!view->tabs());
        // The message is a fixed prefix followed by the error's text, so only the prefix is
        // compared.
        QVERIFY(failure->findChild<kit::TextLabel*>()->text().startsWith("Не получилось открыть запись: "));
        QVERIFY(!view->findChild<app::AskButton*>()->isVisible());

        QSignalSpy loaded(view, &ReadyView::loaded);
        // The retry button is found by its object name, "retry".
        view->findChild<kit::Button*>("retry")->click();
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(view->tabs());
        QVERIFY(!failure->isVisible());
    }

    void laterRowUpdatesInPlace() {
        showWindow(800);
        const Recording r = seedLong();
        ReadyView* view = openLoaded(r);
        kit::StickyTabsScroll* tabs = view->tabs();
        QVERIFY(tabs);
        // Selecting the third tab and scrolling to the bottom pins the tab bar. The page's top in
        // viewport coordinates and the segment request count are recorded, so later checks can
        // prove nothing moved and nothing reloaded.
        tabs->setCurrent(2);
        tabs->setOffset(tabs->verticalScrollBar()->maximum());
        QVERIFY(tabs->pinned());
        const int pageTopInView = tabs->page(2)->mapTo(tabs->viewport(), QPoint()).y();
        const int requests = rig_->backend->count("GET", "/rest/v1/segments");

        // A longer title from the row's stream: the header follows at once; no reload, same tab, same place.
        Recording next = r;
        // The long suffix makes the header's title taller, which would push the page down unless
        // the view keeps its place.
        next.title = r.title + " — вторая часть, разбор задач из домашнего задания и вопросы к контрольной";
        next.favorite = true;
        view->setRecording(next);
        QCOMPARE(view->header()->titleLabel()->text(), next.title);
        // QTRY, because the scroll correction can land after the header's new layout settles.
        QTRY_COMPARE(tabs->page(2)->mapTo(tabs->viewport(), QPoint()).y(), pageTopInView);
        QCOMPARE(view->tabs(), tabs);
        QCOMPARE(tabs->current(), 2);
        QVERIFY(tabs->pinned());
        QCOMPARE(rig_->backend->count("GET", "/rest/v1/segments"), requests);
        // The first app bar action is the heart, and its icon follows the row's favorite flag.
        auto* heart = qobject_cast<kit::IconButton*>(view->appBarActions().value(0));
        QCOMPARE(heart->iconName(), QStringLiteral("favorite"));
    }

    void heartAsksForTheOppositeValue() {
        showWindow(800);
        const Recording r = small({1});
        ReadyView* view = open(r);
        // The heart exists before the load finishes, so it can be pressed at any time.
        auto* heart = qobject_cast<kit::IconButton*>(view->appBarActions().value(0));
        QVERIFY(heart);  // there while loading too
        QCOMPARE(heart->iconName(), QStringLiteral("favorite_border"));
        // The click writes the opposite of the shown value, here true, without changing the icon.
        heart->click();
        QTRY_VERIFY(rig_->backend->row("recordings", r.id)->value("favorite").toBool());
        // The heart shows the row's value: it changes only when the row comes.
        QCOMPARE(heart->iconName(), QStringLiteral("favorite_border"));
        view->setRecording(row(r.id));
        QCOMPARE(heart->iconName(), QStringLiteral("favorite"));
        // The row now says favorite, so this second click asks for false.
        heart->click();
        QTRY_VERIFY(!rig_->backend->row("recordings", r.id)->value("favorite").toBool());
    }

    void playerOnlyWithTheFile() {
        showWindow(800);
        // The retention clean-up removed the file: no bar, and the tabs get no way to play.
        const Recording gone = small({1}, {{"local_audio", recordingsDir() + "/rec_gone.m4a"}});
        ReadyView* view = openLoaded(gone);
        QVERIFY(!view->findChild<app::AudioPlayerBar*>());
        QVERIFY(!view->seeks());

        // The row gives 17 seconds, so the bar shows 00:17 before the player has read the file.
        const Recording here = small({1}, {{"local_audio", writeFile("rec_here.m4a")}, {"duration_sec", 17}});
        ReadyView* withFile = openLoaded(here);
        QVERIFY(withFile->findChild<app::AudioPlayerBar*>());
        QVERIFY(withFile->seeks());
        // One length: the header's, before the player has read the file.
        QCOMPARE(withFile->findChild<app::AudioPlayerBar*>()->timeText(), QStringLiteral("00:00 / 00:17"));
        // The ask button stands above the bar.
        auto* ask = withFile->findChild<app::AskButton*>();
        QTRY_VERIFY(ask->isVisible());
        // The button's bottom at or above the bar's top means the two don't overlap.
        QVERIFY(ask->geometry().bottom() <= withFile->findChild<app::AudioPlayerBar*>()->geometry().top());
    }

    // Walked with the keyboard alone, from the top down: every stop shows that it has the keyboard.
    void everyTabStopShowsTheKeyboard() {
        // The toolkit style draws the focus marks checked below, and an active window is needed
        // for keyboard focus to show at all.
        kit::applyToolkitStyle(kit::style());
        showWindow(420);
        nav_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        ReadyView* view = openLoaded(small({1, 2}, {{"local_audio", writeFile("rec_keys.m4a")}}));
        // A short wait lets the loaded layout settle before the tab chain is walked.
        QTest::qWait(50);
        const QList<QWidget*> stops = testing::tabStops(view);
        // Requires at least five stops, so a chain that is nearly empty can't pass trivially.
        QVERIFY(stops.size() >= 5);
        for (QWidget* w : stops) {
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) continue;  // their field marks them
            QVERIFY2(testing::showsFocusMark(w), qPrintable(testing::describe(w)));
        }
    }

    void photosToAdd_data() {
        QTest::addColumn<QJsonArray>("marks");
        QTest::addColumn<int>("count");
        // Files a and b exist on disk and "missing" is never written; the rows mix uploaded and
        // pending marks over them.
        const QString a = writeFile("photo_a.jpg"), b = writeFile("photo_b.jpg");
        const QString missing = recordingsDir() + "/photo_missing.jpg";
        // Only the third mark is pending and its file exists, so the count is 1.
        QTest::newRow("two uploaded, one pending on disk") << QJsonArray{photo(a, true), photo(b, true), photo(a, false)} << 1;
        QTest::newRow("one pending whose file is gone") << QJsonArray{photo(missing, false)} << 0;
        QTest::newRow("two pending on disk, one gone") << QJsonArray{photo(a, false), photo(b, false), photo(missing, false)} << 2;
        // Only a pending photo can be added: an uploaded one on disk does not make a gone one addable.
        QTest::newRow("uploaded on disk, pending gone") << QJsonArray{photo(a, true), photo(missing, false)} << 0;
        // Marks of other types never count.
        QTest::newRow("other marks") << QJsonArray{QJsonObject{{"type", "important"}, {"t", 5}}} << 0;
    }
    void photosToAdd() {
        QFETCH(QJsonArray, marks);
        QFETCH(int, count);
        // A default Recording with only its marks set is enough: photosToAdd needs neither the
        // backend nor a view.
        Recording r;
        r.marks = marks;
        QCOMPARE(app::photosToAdd(r), count);
    }

    void photosBannerAddsThemAndLoadsAgain() {
        showWindow(800);
        const QString path = writeFile("photo_board.jpg");
        // Mode "auto" with one pending photo whose file exists, so the banner offers one photo.
        const Recording r = small({1}, {{"mode", "auto"}, {"marks", QJsonArray{photo(path, false)}}});
        ReadyView* view = openLoaded(r);
        app::PhotosBanner* banner = view->header()->photosBanner();
        QVERIFY(banner);
        QCOMPARE(banner->text(), QStringLiteral("Добавить 1 фото доски в конспект"));
        // The delay keeps the view in its loading state long enough to read the waiting text.
        rig_->api->setDelay("/resummarize", 200);
        QSignalSpy loaded(view, &ReadyView::loaded);
        // The click uploads the photo, asks the API to summarise again and puts the view back into
        // loading with its own waiting text.
        QTest::mouseClick(banner, Qt::LeftButton);
        QVERIFY(view->loading());
        QCOMPARE(view->findChild<QWidget*>("waiting")->findChild<kit::TextLabel*>()->text(),
                 QStringLiteral("Орви смотрит на фото доски\nи дополняет конспект…\nОбычно это 1–2 минуты"));
        QTRY_COMPARE(loaded.count(), 1);
        // The upload lands in the photos store under uid/recording id/1.jpg.
        QVERIFY(rig_->backend->object("photos", rig_->uid + "/" + r.id + "/1.jpg"));
        const auto* request = rig_->api->last();
        QVERIFY(request);
        QCOMPARE(request->path, QStringLiteral("/resummarize"));
        // An "auto" recording is summarised as a lecture.
        QCOMPARE(QJsonDocument::fromJson(request->body).object().value("mode").toString(), QStringLiteral("lecture"));

        // A failed summary is told, and the view loads all the same.
        view->setRecording(row(r.id));
        // The stored row now has a key on the photo, so it is no longer pending and the banner
        // goes.
        QVERIFY(!view->header()->photosBanner());  // uploaded now
        Recording again = row(r.id);
        QJsonArray marks = again.marks;
        // Adding a new pending photo with a real file brings the banner back for the failure case.
        marks.append(photo(writeFile("photo_board2.jpg"), false));
        rig_->backend->updateRow("recordings", r.id, {{"marks", marks}});
        view->setRecording(row(r.id));
        // A 500 reply with a detail; the snack shows it after "Exception: ", and loaded is still
        // emitted a second time.
        rig_->api->setReply("/resummarize", 500, R"({"detail":"занято"})");
        QTest::mouseClick(view->header()->photosBanner(), Qt::LeftButton);
        QTRY_COMPARE(loaded.count(), 2);
        QTRY_COMPARE(snacks(), QStringList{"Не получилось: Exception: занято"});
    }

    void suggestionBanner_data() {
        // The banner shows only when the recording is on no shelf and the suggested shelf is among
        // the loaded folders.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no shelf, a loaded shelf suggested") << QString() << "f-physics" << true;
        QTest::newRow("on a shelf already") << "f-math" << "f-physics" << false;
        QTest::newRow("the suggested shelf is not loaded") << QString() << "f-unknown" << false;
        QTest::newRow("nothing suggested") << QString() << QString() << false;
    }
    void suggestionBanner() {
        QFETCH(QString, folder);
        QFETCH(QString, suggested);
        QFETCH(bool, shown);
        showWindow(800);
        // Only these two shelves are loaded, so "f-unknown" matches none of them.
        Repo::folders().set({shelf("f-math", "Математика"), shelf("f-physics", "Физика")});
        QJsonObject extra;
        if (!folder.isEmpty()) extra.insert("folder_id", folder);
        if (!suggested.isEmpty()) extra.insert("suggested_folder_id", suggested);
        ReadyView* view = openLoaded(small({1}, extra));
        app::SuggestBanner* banner = view->header()->suggestBanner();
        QCOMPARE(banner != nullptr, shown);
        if (banner) QCOMPARE(banner->text(), QStringLiteral("Похоже, это «Физика». Положить туда?"));
        // The shelf chip names the shelf the recording lies on.
        QCOMPARE(view->header()->shelfChip()->isVisible(), !folder.isEmpty());
        if (!folder.isEmpty()) QCOMPARE(view->header()->shelfChip()->text(), QStringLiteral("Математика"));
    }

    void suggestionAcceptedOrDeclined() {
        showWindow(800);
        Repo::folders().set({shelf("f-physics", "Физика")});
        const Recording r = small({1}, {{"suggested_folder_id", "f-physics"}});
        ReadyView* view = openLoaded(r);

        // A failed move is told; the banner stays.
        rig_->backend->failNext("/rest/v1/recordings", 1);
        view->header()->suggestBanner()->accept();
        QTRY_COMPARE(snacks().size(), 1);
        QVERIFY(snacks().first().startsWith("Не получилось: "));
        // A failed move leaves the banner in place, so the user can try again.
        QVERIFY(view->header()->suggestBanner());
        kit::SnackHost::of(nav_.get())->clear();

        view->header()->suggestBanner()->accept();
        // On success the recording's folder_id is set to the suggested shelf.
        QTRY_COMPARE(snacks(), QStringList{"Положила в «Физика»"});
        QCOMPARE(rig_->backend->row("recordings", r.id)->value("folder_id").toString(), QStringLiteral("f-physics"));
        view->setRecording(row(r.id));
        // The banner goes only once the updated row is handed to the view.
        QVERIFY(!view->header()->suggestBanner());

        // Declining clears the suggestion alone, silently; the row's stream takes the banner away.
        kit::SnackHost::of(nav_.get())->clear();
        // A second recording on a new page, so the first view's state plays no part.
        const Recording other = small({1}, {{"suggested_folder_id", "f-physics"}});
        ReadyView* second = openLoaded(other);
        const int before = patches();
        second->header()->suggestBanner()->decline();
        // Declining makes exactly one PATCH, which nulls suggested_folder_id and leaves folder_id
        // null.
        QTRY_COMPARE(patches(), before + 1);
        QTRY_VERIFY(rig_->backend->row("recordings", other.id)->value("suggested_folder_id").isNull());
        QVERIFY(rig_->backend->row("recordings", other.id)->value("folder_id").isNull());
        second->setRecording(row(other.id));
        QVERIFY(!second->header()->suggestBanner());
        QVERIFY(snacks().isEmpty());
    }

    void speakerDialogNamesInOrderAndStoresTheWhole() {
        showWindow(800);
        // Segments for speakers 2, 1, 2, with a stored name for 2 and one for 7, a speaker with no
        // segment.
        const Recording r = small({2, 1, 2}, {{"speaker_names", QJsonObject{{"2", "Борис"}, {"7", "Старое"}}}});
        ReadyView* view = openLoaded(r);
        // The button is looked up by its text each time it is needed rather than held.
        auto speakersButton = [&] {
            for (auto* b : view->header()->findChildren<kit::Button*>())
                if (b->text() == QStringLiteral("Спикеры")) return b;
            return static_cast<kit::Button*>(nullptr);
        };
        speakersButton()->click();
        QTRY_VERIFY(dialog());
        QStringList labels;
        for (auto* l : dialog()->findChildren<kit::TextLabel*>())
            if (l->text().startsWith("Спикер ")) labels << l->text();
        // Each speaker is listed once, in ascending order, though 2 speaks twice; 7 gets no row.
        QCOMPARE(labels, (QStringList{"Спикер 1", "Спикер 2"}));
        auto* one = dialog()->findChild<kit::TextField*>("speaker1");
        auto* two = dialog()->findChild<kit::TextField*>("speaker2");
        QCOMPARE(one->text(), QString());
        QCOMPARE(two->text(), QStringLiteral("Борис"));
        QCOMPARE(one->lineEdit()->placeholderText(), QStringLiteral("Имя"));

        // Cancel stores nothing.
        const int before = patches();
        // trigger presses the dialog button with that text and returns whether one was found.
        QVERIFY(dialog()->trigger("Отмена"));
        QTRY_VERIFY(!dialog());
        QCOMPARE(patches(), before);

        // Trimmed, the cleared one left out, and the stale name of a speaker no longer there gone with the rest.
        speakersButton()->click();
        QTRY_VERIFY(dialog());
        dialog()->findChild<kit::TextField*>("speaker1")->setText("  Анна ");
        dialog()->findChild<kit::TextField*>("speaker2")->setText("   ");
        // Stored as {"1": "Анна"}: trimmed, the blank field dropped, and the stale name for 7
        // dropped with it.
        QVERIFY(dialog()->trigger("Сохранить"));
        QTRY_COMPARE(snacks(), QStringList{"Имена спикеров сохранены"});
        QCOMPARE(rig_->backend->row("recordings", r.id)->value("speaker_names").toObject(), (QJsonObject{{"1", "Анна"}}));

        // The stored names come back through the row's stream and fill the fields; all emptied, an empty map.
        view->setRecording(row(r.id));
        kit::SnackHost::of(nav_.get())->clear();
        speakersButton()->click();
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->findChild<kit::TextField*>("speaker1")->text(), QStringLiteral("Анна"));
        QCOMPARE(dialog()->findChild<kit::TextField*>("speaker2")->text(), QString());
        // Clearing the only name still writes, storing an empty map.
        dialog()->findChild<kit::TextField*>("speaker1")->setText("");
        QVERIFY(dialog()->trigger("Сохранить"));
        QTRY_COMPARE(snacks(), QStringList{"Имена спикеров сохранены"});
        QCOMPARE(rig_->backend->row("recordings", r.id)->value("speaker_names").toObject(), QJsonObject());

        // A failed write is told.
        kit::SnackHost::of(nav_.get())->clear();
        speakersButton()->click();
        QTRY_VERIFY(dialog());
        // Only this save's write fails.
        rig_->backend->failNext("/rest/v1/recordings", 1);
        QVERIFY(dialog()->trigger("Сохранить"));
        QTRY_COMPARE(snacks().size(), 1);
        QVERIFY(snacks().first().startsWith("Не удалось сохранить имена: "));
    }

    void speakersWithoutTranscript() {
        showWindow(800);
        // No segments at all, so the button answers with a snack and opens no dialog.
        ReadyView* view = openLoaded(small({}));
        for (auto* b : view->header()->findChildren<kit::Button*>())
            if (b->text() == QStringLiteral("Спикеры")) b->click();
        QTRY_COMPARE(snacks(), QStringList{"В записи пока нет расшифровки"});
        QVERIFY(!dialog());
    }

    void askLabel_data() {
        // tutor shares lesson's label, and auto and unknown modes fall back to the meeting label.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("lesson") << "lesson" << "Спросить про урок";
        QTest::newRow("tutor") << "tutor" << "Спросить про урок";
        QTest::newRow("lecture") << "lecture" << "Спросить про лекцию";
        QTest::newRow("seminar") << "seminar" << "Спросить про семинар";
        QTest::newRow("call") << "call" << "Спросить про звонок";
        QTest::newRow("interview") << "interview" << "Спросить про собеседование";
        QTest::newRow("sales") << "sales" << "Спросить про переговоры";
        QTest::newRow("meeting") << "meeting" << "Спросить про встречу";
        QTest::newRow("auto") << "auto" << "Спросить про встречу";
        QTest::newRow("unknown") << "podcast" << "Спросить про встречу";
    }
    void askLabel() {
        QFETCH(QString, mode);
        QFETCH(QString, label);
        QCOMPARE(app::askLabel(mode), label);
    }

    void askButtonOnlyInThePhoneLayout() {
        showWindow(800);
        const Recording r = small({1}, {{"mode", "seminar"}});
        ReadyView* view = openLoaded(r);
        auto* ask = view->findChild<app::AskButton*>();
        QTRY_VERIFY(ask->isVisible());
        QCOMPARE(ask->text(), QStringLiteral("Спросить про семинар"));
        // At 800 wide the phone layout puts the button inside the view.
        QVERIFY(view->rect().contains(ask->geometry()));
        // The click pushes a chat page scoped to this recording's id on top of the navigator.
        ask->click();
        auto* chat = qobject_cast<app::ChatPage*>(nav_->top());
        QVERIFY(chat);
        QCOMPARE(chat->recordingId(), std::optional<QString>(r.id));
        QTRY_VERIFY(chat->screen());
        QCOMPARE(chat->screen()->scopeKey(), r.id);

        // The desktop layout has the assistant panel beside the view.
        nav_.reset();
        showWindow(1100);
        ReadyView* wide = openLoaded(r);
        QVERIFY(!wide->findChild<app::AskButton*>()->isVisible());
        // Narrowed to the phone layout, the button comes.
        nav_->resize(1099, 800);
        QTRY_VERIFY(wide->findChild<app::AskButton*>()->isVisible());
    }

    void prepareOpensItsScreen() {
        showWindow(800);
        const Recording r = small({1});
        ReadyView* view = openLoaded(r);
        for (auto* b : view->header()->findChildren<kit::Button*>())
            if (b->text() == QStringLiteral("Подготовка")) b->click();
        // Pressing the button pushes the prepare screen scoped to this recording.
        auto* page = qobject_cast<app::PrepareScreen*>(nav_->top());
        QVERIFY(page);
        QCOMPARE(page->scope().recordingId, std::optional<QString>(r.id));
        // It opens with no kind chosen.
        QVERIFY(!page->kind());
    }

    void deskRecordingFollowsTheViewByIdentity() {
        showWindow(1280);
        const Recording r = small({1});
        ReadyView* first = open(r);
        // At 1280 the panel picks up the opened view's recording.
        QTRY_VERIFY(app::Desk::recording().value());
        QCOMPARE(app::Desk::recording().value()->id, r.id);

        // Closing it clears the panel's recording after the frame.
        nav_->pop();
        QTRY_VERIFY(!app::Desk::recording().value());
        Q_UNUSED(first);

        // A newer view of the same recording (a new processing time) published its own: the old one's going
        // leaves it.
        auto* holder = new QWidget(nav_.get());
        holder->resize(400, 400);
        auto* older = new ReadyView(r, holder);
        holder->show();
        QTRY_VERIFY(app::Desk::recording().value());
        // Values are compared by identity: a newer view of the same recording publishes a value
        // that differs from the older one's.
        const app::DeskRecording olderOne = app::Desk::recording().value();
        auto* newer = new ReadyView(r, holder);
        newer->show();
        QTRY_VERIFY(app::Desk::recording().value() != olderOne);
        const app::DeskRecording newerOne = app::Desk::recording().value();
        // Deleting the older view must not clear the newer view's value; the wait and the event
        // pass give any delayed clearing a chance to run first.
        delete older;
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(app::Desk::recording().value(), newerOne);
        delete newer;
        // Deleting the last view clears the panel.
        QTRY_VERIFY(!app::Desk::recording().value());
        delete holder;
    }
    // The time marks of the summary and the turns of the transcript play the recording from their moment, through
    // the player of the bar at the bottom.
    void timeLinksPlayTheRecording() {
        auto playback = std::make_shared<plugins::FakeAudioPlayback>();
        // The registry now hands out the fake playback; its last member is the player most
        // recently created.
        engine::PluginRegistry::instance().set<plugins::AudioPlayback>(playback);
        showWindow(800);
        const Recording r = small({1, 2}, {{"local_audio", writeFile("rec_marks.m4a")}});
        // One key point at 65 seconds, which the summary shows as a time mark.
        rig_->backend->insertRow("summaries", {{"recording_id", r.id},
                                               {"summary", "Обсудили план"},
                                               {"key_points", QJsonArray{QJsonObject{
                                                                  {"text", "Главное"}, {"kind", "point"}, {"t_sec", 65}}}}});
        ReadyView* view = openLoaded(r);
        // QPointer turns null if the player is destroyed, so the QVERIFY catches it instead of a
        // dangling pointer.
        QPointer<plugins::FakeAudioPlayer> player = playback->last;
        QVERIFY(player);

        auto* mark = view->findChild<app::TimeMark*>();
        QVERIFY(mark);
        QTRY_VERIFY(mark->isVisible());
        QTest::mouseClick(mark, Qt::LeftButton);
        // 65 s becomes a 65000 ms seek, and playback starts.
        QCOMPARE(player->seeks, QList<qint64>{65000});
        QCOMPARE(player->state(), plugins::AudioPlayer::State::Playing);

        player->pause();
        view->tabs()->setCurrent(1);
        auto* transcript = view->findChild<app::TranscriptView*>();
        QVERIFY(transcript);
        QTRY_VERIFY(transcript->isVisible());
        // Turn 1 is speaker 2's segment at 1000 ms; clicking its centre seeks there.
        const QRect second = transcript->turnRect(1);
        QTest::mouseClick(transcript, Qt::LeftButton, {}, second.center());
        QCOMPARE(player->seeks, (QList<qint64>{65000, 1000}));
        QCOMPARE(player->state(), plugins::AudioPlayer::State::Playing);
        // Unregistered, so later tests don't get the fake.
        engine::PluginRegistry::instance().set<plugins::AudioPlayback>(nullptr);
    }
};

int main(int argc, char** argv) {
    // The isolated home is made before the application and outlives the test object; preferences
    // are pointed at it once QApplication exists.
    testing::IsolatedHome home;
    QApplication app(argc, argv);
    home.usePreferences();
    ReadyViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_ready_view.moc"
