/*
 * Runs the library page: a header row, a chip row shown only on tutor shelves, and a stacked body
 * whose recordings part holds the outbox banner, the search field and a list stack (progress,
 * scrolled tile column, empty state). Each list from the recordings stream goes through applyList
 * into all_ and sets loaded_. refreshList then filters either all_ or the latest search reply by
 * the selected shelf and picks the list stack page. Shelf changes reset the view and rebuild
 * header, body and list; folder changes rebuild the same three but keep the view. wide_ selects
 * the phone header (menu button, tappable title, overflow menu, drawer) or the desktop header
 * (prepare button), and resizeEvent rebuilds it when that flips.
 */
#include "app/library/recordings_page.h"

#include "app/data/repo/repo.h"
#include "app/library/library_style.h"
#include "app/library/outbox_banner.h"
#include "app/library/shelf_dialogs.h"
#include "app/library/shelf_drawer.h"
#include "app/library/space.h"
#include "app/library/tile_column.h"
#include "app/routes/routes.h"
#include "app/theme/theme.h"
#include "app/ui/desk.h"
#include "app/ui/folder_sheet.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "app/ui/recording_tile.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/empty_state.h"
#include "kit/field.h"
#include "kit/list_row.h"
#include "kit/overlay.h"
#include "kit/progress.h"
#include "kit/text.h"
#include "kit/layouts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcRecordings, "kelvora.recordings", QtCriticalMsg)

constexpr int kSide = 16;
// Top margin of the page; the bottom margin is zero so the list runs to the edge, with kListBottom
// keeping room under its last row.
constexpr int kTop = 12;
constexpr int kTitlePx = 22;
constexpr int kOrbPx = 88;
constexpr int kDotPx = 12;

// The view value that shows the recordings list; onShelf resets to it, and any other chip value
// hands the body to the memory list, but only on a tutor shelf.
const QString kRecs = QStringLiteral("recs");

// A fixed-size circle in the shelf colour, set before the title only while a folder is selected.
class Dot : public QWidget {
public:
    explicit Dot(QColor c) : colour_(c) { setFixedSize(kDotPx, kDotPx); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(rect());
    }

private:
    QColor colour_;
};

// The page comes as a guarded pointer and the text by value because both must stay usable across
// the suspension; apply runs only if the page still exists when the reply lands.
QCoro::Task<> searchFor(QPointer<RecordingsPage> page, QString text, std::function<void(QList<Recording>)> apply) {
    QList<Recording> found;
    try {
        found = co_await Repo::search(text);
    } catch (const std::exception&) {
        // A failed search leaves the results as they were.
        qCWarning(lcRecordings) << "the search failed:" << core::errorText(std::current_exception());
        co_return;
    }
    if (page) apply(std::move(found));
}

}  // namespace

RecordingsPage::RecordingsPage(QWidget* parent)
    : QWidget(parent),
      header_(new QHBoxLayout),
      chips_(new QWidget),
      body_(new QStackedWidget),
      recs_(new QWidget),
      banner_(new OutboxBanner),
      search_(new kit::TextField([] {
          // The options are built in an immediately invoked lambda so the field can be made in the
          // member initializer list.
          kit::TextField::Options o;
          o.hint = QStringLiteral("Поиск по всем записям");
          o.iconName = QStringLiteral("search_rounded");
          return o;
      }())),
      listStack_(new QStackedWidget),
      progress_(new kit::ProgressRing),
      scroll_(new QScrollArea),
      empty_(new kit::EmptyState(new OrviOrb(kOrbPx, {.glow = true}), QStringLiteral("Записей пока нет"))) {
    setObjectName(QStringLiteral("recordingsPage"));
    // Read once here; after that only resizeEvent changes it, and only when the width class flips.
    wide_ = Desk::isWide(this);
    // The drag asks makeDrawer for a drawer, which returns nullptr in the wide layout or while one
    // is still remembered.
    new kit::EdgeDrag(this, [this] { return makeDrawer(); });

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(kSide, kTop, kSide, 0);
    box->setSpacing(kit::metrics::spacing);
    header_->setContentsMargins(0, 0, 0, 0);
    header_->setSpacing(kit::metrics::spacing);
    box->addLayout(header_);

    auto* flow = new kit::FlowLayout(chips_);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each chip carries its view value in the "view" property; refreshBody compares that property
    // with view_ to set which chip is checked.
    const std::pair<QString, QString> views[] = {
        {kRecs, QStringLiteral("Записи")}, {QStringLiteral("mistake"), QStringLiteral("Ошибки")},
        {QStringLiteral("word"), QStringLiteral("Словарь")}};
    for (const auto& [value, label] : views) {
        auto* chip = new kit::Chip(label);
        chip->setProperty("view", value);
        // The value is copied into the capture because the array is local to the constructor and
        // gone by the time a chip is clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, v = value] { setView(v); });
        viewChips_.append(chip);
        flow->addWidget(chip);
    }
    auto* drill = new kit::Chip(QStringLiteral("Тренировка"), kit::Chip::Kind::Action);
    drill->setObjectName(QStringLiteral("drillChip"));
    drill->setIconName(QStringLiteral("fitness_center_rounded"));
    drill->setIconLook(library_style::kDrillIconPx, kit::color(kit::Role::AccentText));
    connect(drill, &QAbstractButton::clicked, this, [this] {
        // With no folder selected, selectedShelf is empty and the chip does nothing.
        if (const auto f = selectedShelf()) openPrepare(*f, routes::PrepareStart::Drill);
    });
    flow->addWidget(drill);
    box->addWidget(chips_);

    // The list area: progress before the first list, the tiles, or the empty state.
    // The column makes itself the scroll area's content.
    pageScroll(scroll_, {});
    // Tile callbacks may fire after the page is destroyed, so each one checks this guarded pointer
    // before routing or launching the move sheet.
    QPointer<RecordingsPage> self(this);
    column_ = new TileColumn(
        scroll_,
        [self](const Recording& r) {
            return new RecordingTile(
                r, [self](const Recording& rec) { if (self) routes::openRecording(self, rec.id); },
                [self](const Recording& rec) { if (self) core::launch(showMoveSheet(self.data(), rec)); });
        },
        kListBottom);
    column_->setObjectName(QStringLiteral("recordingsList"));
    auto* progressBox = new QWidget;
    auto* pv = new QVBoxLayout(progressBox);
    progress_->setValue(std::nullopt);
    pv->addWidget(progress_, 0, Qt::AlignCenter);
    // The insertion order fixes the indices: refreshList selects index 0, the progress box, until
    // the first list arrives.
    listStack_->addWidget(progressBox);
    listStack_->addWidget(scroll_);
    listStack_->addWidget(empty_);

    auto* rv = new QVBoxLayout(recs_);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(kit::metrics::spacing);
    rv->addWidget(banner_);
    rv->addWidget(search_);
    // Stretch 1 gives the list area all height the banner and search field leave over.
    rv->addWidget(listStack_, 1);
    body_->addWidget(recs_);
    box->addWidget(body_, 1);

    connect(search_, &kit::TextField::textChanged, this, [this](const QString& t) { search(t); });
    // The new id is ignored; onShelf reads the selection again through selectedShelf.
    Desk::shelf().subscribe(this, [this](const QString&) { onShelf(); });
    // A rename, recolour or delete changes the title, the dot, the tutor state and the filter, so
    // all three are rebuilt; view_ is kept, unlike on a shelf change.
    Repo::folders().subscribe(this, [this](const QList<Folder>&) {
        rebuildHeader();
        refreshBody();
        refreshList();
    });
    // At this point loaded_ is still false, so refreshList shows the progress page.
    rebuildHeader();
    refreshBody();
    refreshList();
    // Every delivered list goes through applyList, the only place here that sets loaded_.
    Repo::recordings(this, [this](const QList<Recording>& list) { applyList(list); });
}

RecordingsPage::~RecordingsPage() {
    // The drawer lives in the root view, not under the page, so it is closed here; drawer_ is a
    // guarded pointer and is null if the drawer is already gone.
    if (drawer_) drawer_->close();
}

// Filled only when folderById finds a folder for the current shelf value.
std::optional<Folder> RecordingsPage::selectedShelf() const { return folderById(Desk::shelf().value()); }

QString RecordingsPage::emptyHint() const {
    return wide_ ? QStringLiteral("Нажмите «Записать» слева — Орви запишет,\nрасшифрует и выделит главное")
                 : QStringLiteral("Нажмите на шар внизу — Орви запишет,\nрасшифрует и выделит главное");
}

void RecordingsPage::showEmptyHint() {
    // The empty state hides a text it was built without.
    empty_->textLabel()->setText(emptyHint());
    // The text depends on wide_, so refreshList and resizeEvent both set it again.
    empty_->textLabel()->setVisible(true);
}

QWidget* RecordingsPage::listArea() const { return listStack_->currentWidget(); }

// The view goes back to the recordings list so a newly picked shelf never opens on the previous
// shelf's memory view.
void RecordingsPage::onShelf() {
    view_ = kRecs;
    rebuildHeader();
    refreshBody();
    refreshList();
}

void RecordingsPage::setView(const QString& view) {
    view_ = view;
    refreshBody();
}

// Drawer counts come from the whole list, not from the shelf filter or the search reply; the
// memory list is updated only while it is the body shown.
void RecordingsPage::applyList(const QList<Recording>& list) {
    all_ = list;
    loaded_ = true;
    if (drawerList_) drawerList_->setCounts(countShelves(all_));
    if (memory_ && body_->currentWidget() == memory_) {
        if (const auto f = selectedShelf()) memory_->setRecordings(filterRecordings(all_, f->id));
    }
    // While a search is shown, live changes reach the counts only; the results change with the next search.
    if (!results_) refreshList();
}

// Each call bumps searchSeq_. Example: "ab" launches with seq 1, "abc" with seq 2; if the "abc"
// reply lands first it is shown, and the later "ab" reply, seq 1 ≠ 2, is dropped. Deleting back to
// "a" makes seq 3, so both pending replies would be dropped.
void RecordingsPage::search(const QString& text) {
    const QString t = text.trimmed();
    const quint64 seq = ++searchSeq_;
    // Under two characters after trimming no backend search runs, and the live list comes back in
    // place of any results.
    if (t.size() < 2) {
        // Any reply still on its way is for an older text: the sequence drops it.
        if (results_) {
            results_.reset();
            refreshList();
        }
        return;
    }
    QPointer<RecordingsPage> self(this);
    core::launch(this, searchFor(self, t, [self, seq](QList<Recording> found) {
        // searchFor calls this only while the page exists. The counter goes up before the sequence
        // check, so dropped replies are counted too.
        ++self->searchReplies_;
        // Only the reply to the latest text counts: replies may arrive in any order.
        if (seq != self->searchSeq_) return;
        self->showResults(std::move(found));
    }), {});
}

void RecordingsPage::showResults(QList<Recording> found) {
    results_ = std::move(found);
    refreshList();
}

// The header is refilled from scratch, so every stored widget pointer is reset first and set again
// only by the layout that has that widget; title_ is always remade.
void RecordingsPage::rebuildHeader() {
    kit::clearLayout(header_);
    shelvesButton_ = prepareButton_ = nullptr;
    more_ = nullptr;
    const std::optional<Folder> shelf = selectedShelf();
    if (!wide_) {
        auto* menu = new kit::IconButton(QStringLiteral("menu_rounded"), QStringLiteral("Полки"));
        menu->setObjectName(QStringLiteral("shelvesButton"));
        connect(menu, &QAbstractButton::clicked, this, [this] { openDrawer(); });
        shelvesButton_ = menu;
        header_->addWidget(menu);
    }
    if (shelf) header_->addWidget(new Dot(shelfColor(shelf->color)));
    title_ = new kit::TextLabel(shelfFilterName(Desk::shelf().value()), kit::display(kTitlePx));
    title_->setObjectName(QStringLiteral("recordingsTitle"));
    title_->setMaxLines(1);
    // The Ignored horizontal policy lets a long shelf name shrink below its text width instead of
    // widening the header; one line at most.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (!wide_) {
        title_->setCursor(Qt::PointingHandCursor);
        // Clicks reach eventFilter, which opens the drawer; only the phone layout installs the
        // filter.
        title_->installEventFilter(this);
    }
    header_->addWidget(title_, 1);
    if (shelf) {
        auto* space = new kit::IconButton(shelf->space ? spaceIcon(*shelf) : QStringLiteral("tune_rounded"),
                                          QStringLiteral("Пространство: характер Орви и память"));
        space->setObjectName(QStringLiteral("spaceButton"));
        // The folder is copied so the buttons keep acting on the shelf this header was built for.
        const Folder f = *shelf;
        connect(space, &QAbstractButton::clicked, this, [this, f] { folderMenu(f); });
        header_->addWidget(space);
        if (wide_) {
            auto* prep = new kit::IconButton(QStringLiteral("quiz_rounded"), QStringLiteral("Подготовка по полке"));
            prep->setObjectName(QStringLiteral("prepareButton"));
            connect(prep, &QAbstractButton::clicked, this, [this, f] { openPrepare(f, routes::PrepareStart::Menu); });
            prepareButton_ = prep;
            header_->addWidget(prep);
        }
    }
    if (!wide_) {
        more_ = new kit::MenuButton(QStringLiteral("more_vert_rounded"), QStringLiteral("Ещё"));
        more_->setObjectName(QStringLiteral("moreMenu"));
        // The entry values "chat", "prep", "import" and "meet" are the strings onMore matches on.
        more_->addEntry(shelf ? QStringLiteral("Спросить Орви по полке") : QStringLiteral("Спросить Орви по всем записям"),
                        QStringLiteral("chat"), QStringLiteral("chat_bubble_outline_rounded"));
        if (shelf)
            more_->addEntry(QStringLiteral("Подготовка: тест, карточки"), QStringLiteral("prep"),
                            QStringLiteral("quiz_rounded"));
        more_->addEntry(QStringLiteral("Импорт файла"), QStringLiteral("import"), QStringLiteral("upload_file_rounded"));
        more_->addEntry(QStringLiteral("Встреча по ссылке"), QStringLiteral("meet"), QStringLiteral("video_call_rounded"));
        connect(more_, &kit::MenuButton::triggered, this, [this](const QVariant& v) { onMore(v.toString()); });
        header_->addWidget(more_);
    }
}

// The shelf is read again at trigger time. A chat with no shelf leaves folderId unset and covers
// all recordings.
void RecordingsPage::onMore(const QString& value) {
    const std::optional<Folder> shelf = selectedShelf();
    if (value == QLatin1String("chat")) {
        routes::ChatScope scope;
        if (shelf) scope.folderId = shelf->id;
        routes::openChat(this, scope);
    } else if (value == QLatin1String("prep")) {
        if (shelf) openPrepare(*shelf, routes::PrepareStart::Menu);
    } else if (value == QLatin1String("import")) {
        importMenu();
    } else if (value == QLatin1String("meet")) {
        routes::openMeeting(this);
    }
}

void RecordingsPage::openPrepare(const Folder& folder, routes::PrepareStart start) {
    routes::openPrepareFor(this, {.folderId = folder.id}, start);
}

// The memory list is made once and then reused through its setters. A non-recs view_ kept on a
// shelf that is no longer a tutor shelf still shows the recordings part.
void RecordingsPage::refreshBody() {
    const std::optional<Folder> shelf = selectedShelf();
    const bool tutor = shelf && shelf->isTutor();
    chips_->setVisible(tutor);
    for (kit::Chip* c : viewChips_) {
        c->setChecked(c->property("view").toString() == view_);
    }
    if (tutor && view_ != kRecs) {
        const QList<Recording> onShelf = filterRecordings(all_, shelf->id);
        if (!memory_) {
            memory_ = new SpaceMemoryList(*shelf, view_, onShelf);
            memory_->setObjectName(QStringLiteral("spaceMemoryList"));
            body_->addWidget(memory_);
        } else {
            memory_->setFolder(*shelf);
            memory_->setType(view_);
            memory_->setRecordings(onShelf);
        }
        body_->setCurrentWidget(memory_);
    } else {
        body_->setCurrentWidget(recs_);
    }
}

// The shelf filter applies to search replies too. Example: a reply of 5 recordings, 2 of them on
// the selected shelf, gives shownCount_ 2 and the scroll page; 0 on the shelf gives the empty
// state.
void RecordingsPage::refreshList() {
    if (!loaded_) {
        listStack_->setCurrentIndex(0);
        return;
    }
    QList<Recording> shown = filterRecordings(results_ ? *results_ : all_, Desk::shelf().value());
    showEmptyHint();
    // Counted before the list is moved into the column.
    shownCount_ = int(shown.size());
    const bool empty = shown.isEmpty();
    column_->setRows(std::move(shown));
    listStack_->setCurrentWidget(empty ? static_cast<QWidget*>(empty_) : scroll_);
}

// Empty while the progress or empty state is shown, even if the column still holds tiles.
QList<RecordingTile*> RecordingsPage::tiles() const {
    if (listStack_->currentWidget() != scroll_) return {};
    return column_->tiles();
}

void RecordingsPage::openDrawer() {
    if (kit::Drawer* drawer = makeDrawer()) drawer->open();
}

// drawer_ and drawerList_ are guarded pointers, so once the drawer is destroyed they turn null and
// the next call builds a new one.
kit::Drawer* RecordingsPage::makeDrawer() {
    if (wide_ || drawer_) return nullptr;
    auto* drawer = new kit::Drawer(this);
    drawer->setObjectName(QStringLiteral("shelfDrawerOverlay"));
    QPointer<kit::Drawer> d(drawer);
    ShelfDrawer::Hooks hooks;
    hooks.onPick = [d](const QString& id) {
        // Setting the shelf reaches onShelf through the shelf subscription, which rebuilds the
        // page.
        Desk::shelf().set(id);
        if (d) d->close();
    };
    // The drawer lives in the root view and may outlast the page during its exit.
    QPointer<RecordingsPage> self(this);
    hooks.onHold = [self](const Folder& f) {
        if (self) self->folderMenu(f);
    };
    hooks.onNewShelf = [self] {
        if (self) core::launch(self, createShelf(self), {});
    };
    // The counts are a snapshot of all_ at creation; applyList pushes new counts while the drawer
    // list exists.
    auto* list = new ShelfDrawer(countShelves(all_), std::move(hooks));
    drawer->setContent(list);
    drawer_ = drawer;
    drawerList_ = list;
    return drawer;
}

void RecordingsPage::folderMenu(const Folder& folder) { openFolderMenu(this, folder); }

// A new sheet is built on every call. Each row closes the sheet first, then routes to import with
// the shelf selected at tap time, or no folder if none.
void RecordingsPage::importMenu() {
    auto* sheet = new kit::BottomSheet(this);
    sheet->setObjectName(QStringLiteral("importChoice"));
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(kit::metrics::spacing, 0, kit::metrics::spacing, kSide);
    struct Choice {
        QString icon, title, subtitle;
        bool call;
    };
    const Choice choices[] = {
        {QStringLiteral("phone_in_talk_rounded"), QStringLiteral("Запись телефонного звонка"),
         QStringLiteral("Включите запись звонков в «Телефоне», затем выберите файл. Обычно папка: "
                        "Music/Recordings/Call Recordings"),
         true},
        {QStringLiteral("audio_file_rounded"), QStringLiteral("Аудиофайл"),
         QStringLiteral("Диктофон, голосовые, записи Телемоста и Zoom"), false}};
    QPointer<RecordingsPage> self(this);
    QPointer<kit::BottomSheet> s(sheet);
    for (const Choice& c : choices) {
        auto* row = new kit::ListRow(c.title, c.subtitle);
        row->setObjectName(c.call ? QStringLiteral("importCall") : QStringLiteral("importAudio"));
        row->setLeadingIcon(c.icon, kit::Role::AccentText);
        const bool call = c.call;
        connect(row, &QAbstractButton::clicked, this, [self, s, call] {
            if (s) s->close();
            if (!self) return;
            const std::optional<Folder> shelf = self->selectedShelf();
            routes::openImport(self, {.folderId = shelf ? std::optional<QString>(shelf->id) : std::nullopt,
                                      .kind = call ? routes::ImportKind::Call : routes::ImportKind::Audio});
        });
        box->addWidget(row);
    }
    sheet->setContent(content);
    sheet->open();
}

// Only a flip of the width class does work. Becoming wide closes an open drawer, since the wide
// layout has none, and the hint text changes with the layout.
void RecordingsPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool wide = Desk::isWide(this);
    if (wide == wide_) return;
    wide_ = wide;
    if (wide_ && drawer_) drawer_->close();
    rebuildHeader();
    showEmptyHint();
}

// Only a left-button release on the current title opens the drawer, and the event is consumed;
// other events go to the base filter.
bool RecordingsPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == title_ && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        openDrawer();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace app
