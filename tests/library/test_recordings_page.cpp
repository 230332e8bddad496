// The recordings page, its drawer and the desktop shelf list over the real Repo and Outbox against the fake
// backend: what each selector shows, search replies out of order, the outbox banner's send, shelf creation and
// deletion, and tiles that stay the same objects through live changes.
#include "app/data/delivery/outbox.h"
#include "app/data/repo/repo.h"
#include "app/library/desk_shelves.h"
#include "app/library/outbox_banner.h"
#include "app/library/recordings_page.h"
#include "app/library/shelf_dialogs.h"
#include "app/library/space.h"
#include "app/library/tile_column.h"
#include "app/library/shelf_drawer.h"
#include "app/theme/theme.h"
#include "app/ui/desk.h"
#include "app/ui/recording_tile.h"
#include "core/clock.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/empty_state.h"
#include "kit/field.h"
#include "kit/list_row.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"
#include "support/private_home.h"
#include "support/snack_log.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kSearchPath = QStringLiteral("/rest/v1/rpc/search_recordings");

// The signed-in user with a window holding the page (or the desktop list) under a navigator.
class PageRig : public testing::BackendRig {
public:
    PageRig() {
        core::setClock(&clock);
        app::Desk::reset();
        app::Outbox::items().set({});
        kit::markOverlayRoot(&window);
        auto* box = new QVBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        nav = new kit::Navigator(new QWidget);
        box->addWidget(nav);
    }
    ~PageRig() override {
        delete nav;
        app::Outbox::items().set({});
        app::Repo::folders().set({});
        app::Desk::reset();
        core::setClock(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    app::RecordingsPage* showPage(int width = 420) {
        window.resize(width, 900);
        page = new app::RecordingsPage;
        nav->open(page);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
        return page;
    }

    QString addShelf(const QString& name, const QString& space = {}) {
        QJsonObject row{{"user_id", uid}, {"name", name}, {"color", "#2FA36B"}, {"kind", "other"},
                        {"sort", int(backend->rows(QStringLiteral("folders")).size())}};
        if (!space.isEmpty()) row.insert(QStringLiteral("space"), space);
        const QString id = backend->insertRow(QStringLiteral("folders"), row).value(QStringLiteral("id")).toString();
        testing::run(app::Repo::loadFolders());
        return id;
    }
    QString addRecording(const QString& title, std::optional<QString> shelf = {}, bool fav = false) {
        QJsonObject row{{"user_id", uid}, {"title", title}, {"mode", "lecture"}, {"status", "ready"},
                        {"favorite", fav}, {"recorded_at", "2025-03-07T09:05:00Z"}};
        if (shelf) row.insert(QStringLiteral("folder_id"), *shelf);
        return backend->insertRow(QStringLiteral("recordings"), row).value(QStringLiteral("id")).toString();
    }

    QStringList shownTitles() const {
        QStringList out;
        for (auto* t : page->tiles()) out << t->recording().title;
        out.sort();
        return out;
    }
    bool shows(const QStringList& titles) const {
        QStringList want = titles;
        want.sort();
        if (testing::waitUntil([&] { return shownTitles() == want; })) return true;
        qWarning("shown: %s; wanted: %s", qPrintable(shownTitles().join(" | ")), qPrintable(want.join(" | ")));
        return false;
    }
    void type(const QString& text) { page->searchField()->lineEdit()->setText(text); }

    // The one dialog open over the window.
    kit::Dialog* dialog() {
        for (kit::Overlay* o : kit::Overlay::openIn(&window))
            if (auto* d = qobject_cast<kit::Dialog*>(o); d && !d->isClosing()) return d;
        return nullptr;
    }

    core::ManualClock clock{QDateTime::currentDateTime()};
    QWidget window;
    kit::Navigator* nav = nullptr;
    app::RecordingsPage* page = nullptr;
};

}  // namespace

class TestRecordingsPage : public QObject {
    Q_OBJECT
private slots:
    void selectorsShowTheirRecordings() {
        PageRig rig;
        const QString physics = rig.addShelf(QStringLiteral("Физика"));
        const QString empty = rig.addShelf(QStringLiteral("Пустая полка"));
        rig.addRecording(QStringLiteral("Лекция"), physics, true);
        rig.addRecording(QStringLiteral("Семинар"), physics);
        rig.addRecording(QStringLiteral("Звонок"));
        rig.addRecording(QStringLiteral("Заметка"), std::nullopt, true);
        auto* page = rig.showPage();
        const QStringList all{"Лекция", "Семинар", "Звонок", "Заметка"};
        QVERIFY(rig.shows(all));

        struct Case {
            QString shelf, title;
            QStringList titles;
        };
        const QList<Case> cases{
            {"inbox", "Входящие", {"Звонок", "Заметка"}},
            {"fav", "Избранное", {"Лекция", "Заметка"}},
            {physics, "Физика", {"Лекция", "Семинар"}},
            // A shelf that is not loaded (deleted elsewhere, another user's) reads and filters as "all".
            {"f-gone", "Все записи", all},
            {"all", "Все записи", all},
        };
        for (const Case& c : cases) {
            app::Desk::shelf().set(c.shelf);
            QVERIFY2(rig.shows(c.titles), qPrintable(c.shelf));
            QCOMPARE(page->titleLabel()->text(), c.title);
        }

        // An empty shelf shows the empty state with the phone's hint.
        app::Desk::shelf().set(empty);
        QTRY_COMPARE(page->listArea(), static_cast<QWidget*>(page->emptyState()));
        QCOMPARE(page->emptyState()->titleLabel()->text(), QStringLiteral("Записей пока нет"));
        QVERIFY(page->emptyState()->textLabel()->text().startsWith(QStringLiteral("Нажмите на шар внизу")));

        // Search results go through the selector too: the favourites among them.
        app::Desk::shelf().set(QStringLiteral("all"));
        rig.type(QStringLiteral("Ле"));
        QVERIFY(rig.shows({"Лекция"}));
        rig.type(QStringLiteral("за"));
        QVERIFY(rig.shows({"Заметка"}));
        rig.type(QStringLiteral("з"));
        QVERIFY(rig.shows(all));
        rig.type(QStringLiteral("зв"));
        QVERIFY(rig.shows({"Звонок"}));
        app::Desk::shelf().set(QStringLiteral("fav"));
        QTRY_COMPARE(page->listArea(), static_cast<QWidget*>(page->emptyState()));
    }

    void drawerCountsZeroesAndDeskHidesThem() {
        PageRig rig;
        const QString physics = rig.addShelf(QStringLiteral("Физика"));
        const QString empty = rig.addShelf(QStringLiteral("Пустая полка"));
        rig.addRecording(QStringLiteral("Лекция"), physics, true);
        rig.addRecording(QStringLiteral("Звонок"));
        auto* page = rig.showPage();
        QVERIFY(rig.shows({"Лекция", "Звонок"}));
        page->openDrawer();
        QVERIFY(page->drawerList());
        auto count = [](kit::ListRow* row) {
            const auto labels = row->findChildren<kit::TextLabel*>();
            for (auto* l : labels)
                if (l->isVisibleTo(row) && l->text() != row->title()) return l->text();
            return QString();
        };
        app::ShelfDrawer* drawer = page->drawerList();
        QCOMPARE(drawer->rows().size(), 5);
        QCOMPARE(count(drawer->row("all")), QStringLiteral("2"));
        QCOMPARE(count(drawer->row("inbox")), QStringLiteral("1"));
        QCOMPARE(count(drawer->row("fav")), QStringLiteral("1"));
        QCOMPARE(count(drawer->row(physics)), QStringLiteral("1"));
        QCOMPARE(count(drawer->row(empty)), QStringLiteral("0"));
        QVERIFY(drawer->row("all")->selected());
        // A tap selects the shelf and closes the drawer.
        drawer->row(physics)->click();
        QCOMPARE(app::Desk::shelf().value(), physics);
        QVERIFY(rig.shows({"Лекция"}));
        QTRY_VERIFY(!page->drawer());

        auto* desk = new app::DeskShelves([](const QString& id) { app::Desk::shelf().set(id); });
        rig.window.layout()->addWidget(desk);
        QTRY_COMPARE(count(desk->row("all")), QStringLiteral("2"));
        QCOMPARE(count(desk->row(empty)), QString());
        // Selected only while the recordings tab is shown.
        QVERIFY(!desk->row(physics)->selected());
        desk->setActive(true);
        QVERIFY(desk->row(physics)->selected());
        desk->row("inbox")->click();
        QCOMPARE(app::Desk::shelf().value(), QStringLiteral("inbox"));
        QVERIFY(desk->row("inbox")->selected());
        // The selected row's label is in the text colour, extra-bold; the others muted and semi-bold.
        auto look = [](kit::ListRow* row) {
            for (auto* l : row->findChildren<kit::TextLabel*>())
                if (l->text() == row->title()) return std::pair(int(l->textStyle().font.weight()), l->textStyle().ink.role);
            return std::pair(0, kit::Role::Bg);
        };
        QVERIFY(look(desk->row("inbox")) == std::pair(800, kit::Role::Text));
        QVERIFY(look(desk->row(physics)) == std::pair(600, kit::Role::Muted));
    }

    void latestSearchWinsAndShortTextDropsLateReplies() {
        PageRig rig;
        rig.addRecording(QStringLiteral("Абрикос"));
        rig.addRecording(QStringLiteral("Абвгд"));
        rig.addRecording(QStringLiteral("Дом"));
        auto* page = rig.showPage();
        QVERIFY(rig.shows({"Абрикос", "Абвгд", "Дом"}));

        // "аб" is answered late, "абв" at once: the list keeps the later text's results.
        rig.backend->setDelay(kSearchPath, 300);
        rig.type(QStringLiteral("аб"));
        QTRY_COMPARE(rig.backend->count("POST", kSearchPath), 1);
        rig.backend->setDelay(kSearchPath, 0);
        rig.type(QStringLiteral("абв"));
        QVERIFY(rig.shows({"Абвгд"}));
        QTRY_COMPARE(page->searchReplies(), 2);
        QCOMPARE(rig.shownTitles(), QStringList{"Абвгд"});

        // Typed back to one letter while a reply is on its way: the live list at once, and it stays.
        rig.backend->setDelay(kSearchPath, 300);
        rig.type(QStringLiteral("до"));
        QTRY_COMPARE(rig.backend->count("POST", kSearchPath), 3);
        rig.type(QStringLiteral("д"));
        QVERIFY(!page->results());
        QCOMPARE(rig.shownTitles().size(), 3);
        QTRY_COMPARE(page->searchReplies(), 3);
        QVERIFY(!page->results());
        QCOMPARE(rig.shownTitles().size(), 3);

        // A failed search leaves the results as they were.
        rig.backend->setDelay(kSearchPath, 0);
        rig.type(QStringLiteral("дом"));
        QVERIFY(rig.shows({"Дом"}));
        rig.backend->failNext(kSearchPath, 1);
        rig.type(QStringLiteral("дома"));
        QTRY_COMPARE(rig.backend->count("POST", kSearchPath), 5);
        QTest::qWait(50);
        QCOMPARE(rig.shownTitles(), QStringList{"Дом"});
    }

    void outboxBannerCountsAndItsSendAlwaysEnds() {
        QCOMPARE(app::OutboxBanner::text(1), QStringLiteral("Не отправлена 1 запись — нет связи с сервером"));
        QCOMPARE(app::OutboxBanner::text(2), QStringLiteral("Не отправлено записей: 2 — нет связи с сервером"));
        QCOMPARE(app::OutboxBanner::sentText(3), QStringLiteral("Отправлено: 3. Орви уже расшифровывает."));

        PageRig rig;
        auto* page = rig.showPage();
        app::OutboxBanner* banner = page->banner();
        QVERIFY(!banner->isVisible());
        const QString dir = QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings");
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/queued.m4a"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("audio");
        f.close();
        const QJsonObject entry{{"source", "phone"}, {"path", f.fileName()}, {"mode", "meeting"}, {"dur", 60},
                                {"marks", QJsonArray()}, {"at", "2025-03-07T09:05:00Z"}, {"uid", rig.uid}};
        app::Outbox::items().set({entry, entry});
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->label()->text(), app::OutboxBanner::text(2));
        // At phone width the buttons take a line under the text; with room to spare they stand on its line.
        auto top = [&](QWidget* w) { return w->mapTo(banner, QPoint(0, 0)).y(); };
        QVERIFY(top(banner->sendButton()) >= top(banner->label()) + banner->label()->height());
        rig.window.resize(900, 900);
        QTRY_VERIFY(banner->actionsBesideText());
        QTRY_VERIFY(top(banner->sendButton()) < top(banner->label()) + banner->label()->height());
        rig.window.resize(420, 900);
        QTRY_VERIFY(!banner->actionsBesideText());

        // The backend refuses every row: nothing sent, the spinner ends, and the hint says why.
        testing::SnackLog snacks(kit::SnackHost::of(page));
        rig.backend->failNext(QStringLiteral("POST /rest/v1/recordings"), 100, 503);
        banner->send();
        QVERIFY(banner->sending());
        QVERIFY(banner->spinner()->isVisibleTo(banner));
        QVERIFY(!banner->sendButton()->isVisibleTo(banner));
        QTRY_VERIFY(!banner->sending());
        QVERIFY(!banner->spinner()->isVisibleTo(banner));
        QVERIFY(banner->sendButton()->isVisibleTo(banner));
        QTRY_VERIFY(snacks.seen.contains(app::OutboxBanner::sentText(0)));
        QVERIFY(banner->isVisible());
    }

    // Another account's queued recordings wait for that account: the banner neither counts nor offers them, and
    // follows a change of account.
    void outboxBannerSpeaksOnlyOfTheSignedInAccount() {
        PageRig rig;
        auto* page = rig.showPage();
        app::OutboxBanner* banner = page->banner();
        const QString dir = QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings");
        QDir().mkpath(dir);
        auto queued = [&](const QString& name, const QString& uid) {
            QFile f(dir + QLatin1Char('/') + name);
            if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write");
            f.write("audio");
            QJsonObject e{{"source", "desktop"}, {"path", f.fileName()}, {"mode", "meeting"}, {"at", "2025-03-07T09:05:00Z"}};
            if (!uid.isEmpty()) e.insert(QStringLiteral("uid"), uid);
            return e;
        };
        const QJsonObject others = queued(QStringLiteral("rec_1.m4a"), QStringLiteral("someone-else"));
        app::Outbox::items().set({others});
        QVERIFY(!banner->isVisible());

        app::Outbox::items().set({others, queued(QStringLiteral("rec_2.m4a"), rig.uid), queued(QStringLiteral("rec_3.m4a"), {})});
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->label()->text(), app::OutboxBanner::text(2));

        // Signed out, then in as a third account: only the entry that names no account is left to offer.
        testing::run(rig.client->auth().signOut());
        QVERIFY(!banner->isVisible());
        rig.signIn(QStringLiteral("bob@example.com"));
        QCOMPARE(banner->label()->text(), app::OutboxBanner::text(1));
    }

    void shelfDeletionAndCreation() {
        PageRig rig;
        const QString a = rig.addShelf(QStringLiteral("Физика"));
        const QString b = rig.addShelf(QStringLiteral("Химия"));
        auto* page = rig.showPage();
        app::Folder fa = *app::Repo::folders().value().begin();
        app::Folder fb = app::Repo::folders().value().at(1);
        QCOMPARE(fa.id, a);

        struct Case {
            const char* name;
            QString selected;
            app::Folder target;
            QString answer;
            QString selectedAfter;
            bool deleted;
        };
        const QList<Case> cases{
            {"cancel keeps everything", a, fa, "Отмена", a, false},
            {"another shelf keeps the selection", a, fb, "Удалить", a, true},
            {"the selected shelf falls back to all", a, fa, "Удалить", "all", true},
        };
        for (const Case& c : cases) {
            app::Desk::shelf().set(c.selected);
            const auto before = rig.backend->rows(QStringLiteral("folders")).size();
            core::launch(app::deleteFolderDialog(page, c.target));
            QTRY_VERIFY2(rig.dialog(), c.name);
            QCOMPARE(rig.dialog()->findChild<kit::TextLabel*>() != nullptr, true);
            QVERIFY(rig.dialog()->trigger(c.answer));
            if (c.deleted)
                QTRY_COMPARE_WITH_TIMEOUT(rig.backend->rows(QStringLiteral("folders")).size(), before - 1, 5000);
            QTRY_COMPARE(app::Desk::shelf().value(), c.selectedAfter);
            QCOMPARE(rig.backend->rows(QStringLiteral("folders")).size(), c.deleted ? before - 1 : before);
        }

        // Ten shelves loaded: the eleventh takes the palette's first colour again; nothing gets selected.
        app::Repo::folders().set({});
        for (const auto& row : rig.backend->rows(QStringLiteral("folders")))
            rig.backend->deleteRow(QStringLiteral("folders"), row.toObject().value(QStringLiteral("id")).toString());
        for (int i = 0; i < 10; ++i) rig.addShelf(QStringLiteral("Полка %1").arg(i));
        const QString selected = app::Desk::shelf().value();
        core::launch(app::createShelf(page));
        QTRY_VERIFY(rig.dialog());
        auto* field = rig.dialog()->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setText(QStringLiteral("  Одиннадцатая  "));
        QVERIFY(rig.dialog()->trigger(QStringLiteral("Создать")));
        QTRY_COMPARE(app::Repo::folders().value().size(), 11);
        const app::Folder added = app::Repo::folders().value().last();
        QCOMPARE(added.name, QStringLiteral("Одиннадцатая"));
        QCOMPARE(added.color, app::shelfPalette().first());
        QCOMPARE(added.color, QStringLiteral("#4F8BFF"));
        QCOMPARE(app::Desk::shelf().value(), selected);
    }

    void tutorViewsReturnToRecordingsOnShelfChange() {
        PageRig rig;
        const QString tutor = rig.addShelf(QStringLiteral("Английский"), QStringLiteral("tutor"));
        const QString plain = rig.addShelf(QStringLiteral("Работа"));
        auto* page = rig.showPage();
        app::Desk::shelf().set(tutor);
        QVERIFY(page->chipsRow()->isVisibleTo(page));
        page->viewChips().at(1)->click();
        QCOMPARE(page->view(), QStringLiteral("mistake"));
        QVERIFY(page->memoryList() && page->memoryList()->isVisibleTo(page));
        QVERIFY(!page->searchField()->isVisibleTo(page));
        app::Desk::shelf().set(plain);
        QCOMPARE(page->view(), QStringLiteral("recs"));
        QVERIFY(!page->chipsRow()->isVisibleTo(page));
        QVERIFY(page->searchField()->isVisibleTo(page));
        QVERIFY(!page->memoryList()->isVisibleTo(page));
    }

    void phoneMenuFollowsTheShelfAndOffersTheImportChoice() {
        PageRig rig;
        const QString shelf = rig.addShelf(QStringLiteral("Физика"));
        auto* page = rig.showPage();
        auto labels = [&] {
            QStringList out;
            for (QAction* a : page->moreMenu()->entries()->actions()) out << a->text();
            return out;
        };
        QCOMPARE(labels(), (QStringList{"Спросить Орви по всем записям", "Импорт файла", "Встреча по ссылке"}));
        app::Desk::shelf().set(shelf);
        QCOMPARE(labels(), (QStringList{"Спросить Орви по полке", "Подготовка: тест, карточки", "Импорт файла",
                                        "Встреча по ссылке"}));
        // Long-pressing a fixed row of the drawer opens nothing over it.
        page->openDrawer();
        emit page->drawerList()->row("all")->contextRequested({});
        QCOMPARE(kit::Overlay::openIn(&rig.window).size(), 1);

        QVERIFY(page->moreMenu()->triggerValue(QStringLiteral("import")));
        kit::BottomSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = rig.window.findChild<kit::BottomSheet*>(QStringLiteral("importChoice"))));
        const auto rows = sheet->findChildren<kit::ListRow*>();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->title(), QStringLiteral("Запись телефонного звонка"));
        QCOMPARE(rows.at(1)->title(), QStringLiteral("Аудиофайл"));
    }

    // The drawer also comes in by a drag from the left edge, following the finger, through the real window's
    // mouse path: a press that starts on a tile and turns into the drag opens no recording.
    void aDragFromTheLeftEdgeOpensTheDrawer() {
        PageRig rig;
        rig.addRecording(QStringLiteral("Лекция"));
        auto* page = rig.showPage();
        QVERIFY(rig.shows({"Лекция"}));
        app::RecordingTile* tile = page->tiles().first();
        const QPoint onTile = page->mapFromGlobal(tile->mapToGlobal(QPoint(2, tile->height() / 2)));
        QVERIFY(onTile.x() < kit::EdgeDrag::kEdgeWidth);
        // Through the window, as the platform delivers them: to the child under the pointer, which keeps it.
        QWindow* window = rig.window.windowHandle();
        const int depth = rig.nav->depth();
        const auto at = [&](QPoint p) { return page->mapTo(&rig.window, p); };
        const auto drag = [&](QPoint from, QPoint to, int steps) {
            QTest::mousePress(window, Qt::LeftButton, {}, at(from));
            for (int i = 1; i <= steps; ++i) QTest::mouseMove(window, at(from + (to - from) * i / steps), 30);
            QTest::mouseRelease(window, Qt::LeftButton, {}, at(to), 30);
        };

        // Slow and short: the panel follows, then goes back.
        drag(onTile, onTile + QPoint(40, 0), 4);
        QTRY_VERIFY(!page->drawer());
        QCOMPARE(rig.nav->depth(), depth);

        // Up and down from the edge: a scroll, no drawer.
        drag(onTile, onTile + QPoint(10, 200), 4);
        QVERIFY(!page->drawer());

        // Far enough: it stays open, and the tile under the finger was not tapped.
        drag(onTile, onTile + QPoint(260, 0), 8);
        QVERIFY(page->drawer());
        QVERIFY(!page->drawer()->isClosing());
        QVERIFY(page->drawerList());
        QCOMPARE(rig.nav->depth(), depth);
        QCOMPARE(kit::Overlay::openIn(&rig.window).size(), 1);

        // A plain tap on the tile still opens its recording.
        page->drawer()->close();
        QTRY_VERIFY(!page->drawer());
        QTest::mouseClick(window, Qt::LeftButton, {}, at(onTile));
        QTRY_COMPARE(rig.nav->depth(), depth + 1);
    }

    void desktopLayoutHasNoDrawerAndOffersPreparation() {
        PageRig rig;
        const QString shelf = rig.addShelf(QStringLiteral("Физика"));
        auto* page = rig.showPage(1280);
        QVERIFY(!page->shelvesButton());
        QVERIFY(!page->moreMenu());
        QVERIFY(!page->prepareButton());
        app::Desk::shelf().set(shelf);
        QVERIFY(page->prepareButton());
        page->openDrawer();
        QVERIFY(!page->drawer());
        QTRY_COMPARE(page->listArea(), static_cast<QWidget*>(page->emptyState()));
        QVERIFY(page->emptyState()->textLabel()->text().startsWith(QStringLiteral("Нажмите «Записать» слева")));
    }

    void liveChangeKeepsTilesAndScroll() {
        PageRig rig;
        QStringList ids;
        for (int i = 0; i < 40; ++i) {
            QJsonObject row{{"user_id", rig.uid}, {"title", QStringLiteral("Запись %1").arg(i)}, {"mode", "lecture"},
                            {"status", "ready"},
                            {"recorded_at", QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC).addSecs(i * 60).toString(Qt::ISODate)}};
            ids << rig.backend->insertRow(QStringLiteral("recordings"), row).value(QStringLiteral("id")).toString();
        }
        auto* page = rig.showPage();
        QTRY_COMPARE(page->shownCount(), 40);
        QTRY_VERIFY(page->scrollArea()->verticalScrollBar()->maximum() > 600);
        page->scrollArea()->verticalScrollBar()->setValue(600);
        QTest::qWait(20);  // the tiles about the view come once the frame is out
        const QList<app::RecordingTile*> before = page->tiles();
        QList<QPointer<app::RecordingTile>> guards;
        for (auto* t : before) guards << t;

        rig.backend->updateRow(QStringLiteral("recordings"), ids[20], {{"title", "Переименованная запись"}});
        QTRY_VERIFY(rig.shownTitles().contains(QStringLiteral("Переименованная запись")));
        QCOMPARE(page->tiles(), before);
        for (const auto& g : guards) QVERIFY(g);
        QCOMPARE(page->scrollArea()->verticalScrollBar()->value(), 600);

        // A long list has tiles only about the rows in view, wherever it is scrolled: those that leave go to
        // the rows that come, and the end of the list shows its last row.
        for (int i = 40; i < 400; ++i)
            rig.backend->insertRow(QStringLiteral("recordings"),
                                   {{"user_id", rig.uid}, {"title", QStringLiteral("Старая запись %1").arg(i)},
                                    {"status", "ready"}, {"mode", "lecture"}, {"recorded_at", "2024-01-01T08:00:00Z"}});
        QTRY_COMPARE(page->shownCount(), 400);
        QCOMPARE(page->tiles(), before);
        QScrollBar* bar = page->scrollArea()->verticalScrollBar();
        const int view = page->scrollArea()->viewport()->height();
        QSet<app::RecordingTile*> made;
        const auto tilesAboutTheView = [&] {
            for (app::RecordingTile* t : page->tiles()) {
                made.insert(t);
                if (t->geometry().bottom() < bar->value() - view || t->y() > bar->value() + 2 * view) return false;
            }
            return !page->tiles().isEmpty();
        };
        QTRY_VERIFY(bar->maximum() > 20 * view);
        for (int y = 0; y < bar->maximum(); y += view) {
            bar->setValue(y);
            QVERIFY(tilesAboutTheView());
        }
        // The end is right in the frame it is reached: the rows measured on the way leave the length as it was.
        const int end = bar->maximum();
        bar->setValue(end);
        QCOMPARE(page->tiles().last()->recording().title, QStringLiteral("Старая запись 399"));
        QVERIFY(tilesAboutTheView());
        QTest::qWait(50);
        QCOMPARE(bar->maximum(), end);
        QCOMPARE(bar->value(), end);
        // A longer list takes its length at once, before any layout pass: scrolled to the end in the same turn,
        // the view shows the new last row.
        QList<app::Recording> longer = page->column()->rows();
        for (int i = 0; i < 30; ++i) {
            app::Recording r;
            r.id = QStringLiteral("later-%1").arg(i);
            r.title = QStringLiteral("Поздняя запись %1").arg(i);
            r.status = QStringLiteral("ready");
            r.recordedAt = QDateTime(QDate(2023, 1, 1), QTime(8, 0), Qt::UTC);
            longer << r;
        }
        page->applyList(longer);
        QVERIFY(bar->maximum() > end);
        bar->setValue(bar->maximum());
        QCOMPARE(page->tiles().last()->recording().title, QStringLiteral("Поздняя запись 29"));
        QVERIFY2(made.size() < 60, qPrintable(QString::number(made.size())));
        // The end of the list leaves its room below the last tile.
        QCOMPARE(page->column()->height() - page->tiles().last()->geometry().bottom() - 1,
                 app::RecordingsPage::kListBottom);

        // A deleted row in view takes its place away; the tiles of the other rows stay.
        bar->setValue(0);
        const QList<app::RecordingTile*> top = page->tiles();
        rig.backend->updateRow(QStringLiteral("recordings"), ids[39], {{"deleted_at", "2025-03-08T00:00:00Z"}});
        QTRY_COMPARE(page->shownCount(), 399);
        QCOMPARE(page->tiles().first(), top.at(1));
        QCOMPARE(page->tiles().first()->y(), 0);
    }

    // However short the list, a tile keeps its compact height in both layouts and the room stays below.
    void aShortListKeepsItsTilesCompact() {
        for (const int width : {420, 1280}) {
            PageRig rig;
            rig.addRecording(QStringLiteral("Лекция"));
            auto* page = rig.showPage(width);
            QVERIFY(rig.shows({"Лекция"}));
            app::RecordingTile* tile = page->tiles().first();
            QCOMPARE(tile->height(), tile->heightForWidth(tile->width()));
            QVERIFY2(tile->height() < 100, qPrintable(QString::number(tile->height())));
        }
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    QApplication app(argc, argv);
    TestRecordingsPage t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_recordings_page.moc"
