#include "app/shell/home_screen.h"

#include "app/assistant/orvi_panel.h"
#include "app/data/delivery/rec_session.h"
#include "app/data/repo/repo.h"
#include "app/shell/desk_layout.h"
#include "app/shell/desk_rec_bar.h"
#include "app/shell/desk_sidebar.h"
#include "app/shell/home_duties.h"
#include "app/shell/home_style.h"
#include "app/shell/phone_shell.h"
#include "app/routes/routes.h"
#include "app/theme/desktop_frame.h"
#include "app/ui/desk.h"
#include "app/ui/folder_sheet.h"
#include "app/ui/glass_nav.h"
#include "app/ui/start_sheet.h"
#include "core/launch.h"
#include "kit/kit.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// The six tabs: Today, Recordings, Tasks, Profile, Calendar, English.
constexpr int kTabCount = 6;
// Marks a page shown where the layout wants it (not over the whole window whatever the layout).
constexpr const char* kLaidOutPage = "homeLaidOutPage";

}  // namespace

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    rootNav_ = new kit::Navigator(nullptr, this);
    rootNav_->setObjectName(QStringLiteral("homeNavigator"));
    box->addWidget(rootNav_);
    wide_ = Desk::isWide(this);
    build();
    duties_ = new HomeDuties(this);
    connect(duties_, &HomeDuties::profileChanged, this, [this] { onMe(); });
}

HomeScreen::~HomeScreen() {
    // The panes go first: they follow the values reset below.
    delete rootNav_.data();
    delete duties_.data();
    if (wide_) DesktopFrame::wide().set(false);
    // The selected shelf and the open recording belong to this user's session: a next user in the same run must
    // not be filtered by a shelf of the previous one.
    Desk::shelf().setIfChanged(QStringLiteral("all"));
    if (Desk::recording().value()) Desk::recording().set(nullptr);
}

void HomeScreen::onMe() {
    if (!wide_ || !desk_) return;
    if (adminShown() == sidebarAdmin_) return;
    auto* fresh = buildSidebar();
    desk_->setSidebar(fresh);
}

bool HomeScreen::adminShown() const {
    const auto& me = Repo::me().value();
    return me && me->isAdmin;
}

// ---- layout ----

bool HomeScreen::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) watchWindow();
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) checkLayout();
    return QWidget::event(e);
}

void HomeScreen::watchWindow() {
    QWidget* w = window();
    if (w == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = w;
    if (w != this) w->installEventFilter(this);
}

bool HomeScreen::eventFilter(QObject* o, QEvent* e) {
    if (o == watched_ && e->type() == QEvent::Resize) checkLayout();
    return QWidget::eventFilter(o, e);
}

void HomeScreen::checkLayout() {
    const bool wideNow = Desk::isWide(this);
    if (wideNow != wide_) {
        wide_ = wideNow;
        // The pages opened where the layout wants them follow it into the other layout's place, in their order:
        // out of the centre pane over the whole window, or back into the centre pane.
        QPointer<kit::Navigator> from = wide_ ? rootNav_.data() : navKey_.data();
        QList<QPointer<QWidget>> moving;
        for (int i = 1; from && i < from->count(); ++i)
            if (from->widget(i)->property(kLaidOutPage).toBool()) moving.append(from->widget(i));
        build();
        kit::Navigator* to = wide_ ? navKey_.data() : rootNav_.data();
        int at = 1;
        for (const QPointer<QWidget>& page : moving)
            if (page && from && to) from->transfer(page, to, wide_ ? -1 : at++);
    }
    if (wide_ != DesktopFrame::wide().value()) {
        // Published after the frame, so the frame's column is not laid out in the middle of this one.
        QPointer<HomeScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) DesktopFrame::wide().setIfChanged(self->wide_);
        });
    }
}

void HomeScreen::build() {
    pages_.clear();
    glass_ = nullptr;
    desk_ = nullptr;
    recBar_ = nullptr;
    navKey_ = nullptr;
    tabs_ = new QStackedWidget;
    tabs_->setObjectName(QStringLiteral("homeTabs"));
    for (int i = 0; i < kTabCount; ++i) {
        QWidget* p = makeTabPage(i);
        pages_.append(p);
        tabs_->addWidget(p);
    }
    QWidget* shell = wide_ ? buildDesk() : buildPhone();
    rootNav_->setRoot(shell);
    if (phoneBar_) delete phoneBar_.data();
    if (!wide_) {
        // A recording of the session (started in the desktop layout) keeps its bar over every page of the phone
        // layout; without one the bar takes no room.
        QPointer<HomeScreen> self(this);
        phoneBar_ = new DeskRecBar([self](const QString& id) {
            if (self) routes::openRecording(self, id);
        });
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, phoneBar_);
        recBar_ = phoneBar_;
    }
    showTab();
}

QWidget* HomeScreen::makeTabPage(int tab) {
    switch (tab) {
    case 0: {
        QPointer<HomeScreen> self(this);
        routes::TodayHooks hooks;
        hooks.onRecord = [self](const QString& mode) {
            if (self) self->askAndRecord(mode);
        };
        hooks.onAsk = [self] {
            if (self) self->openSearch();
        };
        hooks.onImportCall = [self] {
            if (self) self->importCall();
        };
        return routes::todayPage(std::move(hooks));
    }
    case 1: return routes::recordingsPage();
    case 2: return routes::tasksPage();
    case 3: return routes::profilePage();
    case 4: return routes::calendarPage();
    default: return routes::englishPage();
    }
}

QWidget* HomeScreen::buildPhone() {
    auto* nav = new GlassNav(tab_);
    nav->onSelect = [this](int tab) {
        tab_ = tab;
        showTab();
    };
    nav->onRecord = [this] { core::launch(this, record(this), {}); };
    nav->onRecordLong = [this] { askAndRecord(QStringLiteral("meeting")); };
    glass_ = nav;
    return new PhoneShell(tabs_, nav);
}

DeskSidebar* HomeScreen::buildSidebar() {
    DeskSidebar::Config c;
    c.items = {{QStringLiteral("home_rounded"), QStringLiteral("Сегодня"), 0},
               {QStringLiteral("folder_rounded"), QStringLiteral("Записи"), 1},
               {QStringLiteral("calendar_month_rounded"), QStringLiteral("Календарь"), 4},
               {QStringLiteral("task_alt_rounded"), QStringLiteral("Задачи"), 2}};
    sidebarAdmin_ = adminShown();
    if (sidebarAdmin_) c.items.append({QStringLiteral("translate_rounded"), QStringLiteral("English"), 5});
    c.items.append({QStringLiteral("person_rounded"), QStringLiteral("Профиль"), 3});
    c.current = tab_;
    c.onSelect = [this](int tab) { selectTab(tab); };
    c.onRecord = [this] { askAndRecord(QStringLiteral("meeting")); };

    auto* import = new kit::Button(QStringLiteral("Импорт файла"), kit::Button::Kind::Outlined);
    import->setObjectName(QStringLiteral("deskImport"));
    import->setIconName(QStringLiteral("upload_file_rounded"));
    connect(import, &QAbstractButton::clicked, this, [this] {
        // The selected shelf, when it is one ("all", "inbox" and "fav" are none).
        const std::optional<Folder> shelf = folderById(Desk::shelf().value());
        routes::openImport(this, {.folderId = shelf ? std::optional<QString>(shelf->id) : std::nullopt});
    });
    auto* meeting = new kit::Button(QStringLiteral("Встреча по ссылке"), kit::Button::Kind::Outlined);
    meeting->setObjectName(QStringLiteral("deskMeeting"));
    meeting->setIconName(QStringLiteral("video_call_rounded"));
    connect(meeting, &QAbstractButton::clicked, this, [this] { routes::openMeeting(this); });
    c.buttons = {import, meeting};

    auto* shelves = routes::deskShelves([this](const QString& id) {
        Desk::shelf().set(id);
        selectTab(1);
    });
    routes::setDeskShelvesActive(shelves, tab_ == 1);
    c.sections.insert(1, shelves);
    return new DeskSidebar(std::move(c));
}

QWidget* HomeScreen::buildDesk() {
    auto* first = new kit::Page;
    first->setObjectName(QStringLiteral("deskTabsPage"));
    auto* fv = new QVBoxLayout(first);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->addWidget(tabs_);
    auto* nav = new kit::Navigator(first);
    nav->setObjectName(QStringLiteral("deskCentreNavigator"));
    // The start sheet and snack bars of the centre pane stay in it; dialogs cover the whole window.
    kit::markOverlayRoot(nav, kit::Reach::Pane);
    navKey_ = nav;
    QPointer<HomeScreen> self(this);
    auto* bar = new DeskRecBar([self](const QString& id) {
        if (self) routes::openRecording(self, id);
    });
    recBar_ = bar;
    auto* centre = new DeskCentre(bar, nav);
    auto* layout = new DeskLayout(buildSidebar(), centre, new OrviPanel);
    desk_ = layout;
    return layout;
}

GlassNav* HomeScreen::glassNav() const { return glass_; }
DeskLayout* HomeScreen::deskLayout() const { return desk_; }
DeskRecBar* HomeScreen::recBar() const { return recBar_; }
HomeDuties* HomeScreen::duties() const { return duties_; }

DeskSidebar* HomeScreen::sidebar() const { return desk_ ? desk_->sidebar() : nullptr; }

QWidget* HomeScreen::tabPage(int tab) const { return tab >= 0 && tab < pages_.size() ? pages_[tab].data() : nullptr; }

QWidget* HomeScreen::topPage() const {
    if (rootNav_ && rootNav_->canPop()) return rootNav_->top();
    if (wide_ && navKey_) return navKey_->canPop() ? navKey_->top() : tabPage(tab_);
    return tabPage(tab_);
}

void HomeScreen::showTab() {
    if (tabs_ && tab_ < tabs_->count()) tabs_->setCurrentIndex(tab_);
    if (glass_) glass_->setIndex(tab_);
    if (auto* s = sidebar()) {
        s->setCurrent(tab_);
        if (auto* shelves = s->findChild<QWidget*>(QStringLiteral("deskShelves")))
            routes::setDeskShelvesActive(shelves, tab_ == 1);
    }
}

void HomeScreen::selectTab(int tab) {
    if (navKey_) navKey_->popToFirst();
    tab_ = tab;
    showTab();
}

void HomeScreen::push(QWidget* page) {
    page->setProperty(kLaidOutPage, true);
    if (wide_ && navKey_)
        navKey_->open(page);
    else
        rootNav_->open(page);
}

void HomeScreen::openSearch() { routes::openChat(this, {}); }

// ---- recording ----

QCoro::Task<> HomeScreen::record(QPointer<HomeScreen> self, QString mode, std::optional<QString> folderId) {
    if (!self) co_return;
    if (!self->wide_) {
        routes::openRecordPage(self, mode, folderId);
        co_return;
    }
    RecSession& s = RecSession::i();
    QPointer<kit::SnackHost> host = kit::SnackHost::of(self);
    // A start still settling counts as running: a second request must not start a second recorder.
    if (s.recorder() || s.starting()) {
        host->show({.text = QStringLiteral("Запись уже идёт — управление в полосе сверху")});
        co_return;
    }
    const bool ok = co_await s.start(mode, folderId);
    if (!ok && host) host->show({.text = QStringLiteral("Нет доступа к микрофону или звуку компьютера")});
}

void HomeScreen::askAndRecord(const QString& mode) {
    // In the desktop layout the sheet covers the centre pane.
    QWidget* context = (wide_ && navKey_) ? static_cast<QWidget*>(navKey_.data()) : this;
    core::launch(this, recordFromSheet(this, context, mode), {});
}

QCoro::Task<> HomeScreen::recordFromSheet(QPointer<HomeScreen> self, QPointer<QWidget> context, QString mode) {
    const std::optional<StartChoice> choice = co_await showStartSheet(context, mode);
    if (!choice || !self) co_return;
    co_await record(self, choice->mode, choice->folderId);
}

void HomeScreen::importCall() { core::launch(this, importCallFromSheet(this), {}); }

QCoro::Task<> HomeScreen::importCallFromSheet(QPointer<HomeScreen> self) {
    // The sheet covers the whole window in both layouts.
    const std::optional<StartChoice> choice = co_await showStartSheet(self, QStringLiteral("call"), StartPurpose::ImportCall);
    if (!choice || !self) co_return;
    routes::openImport(self, {.mode = choice->mode, .folderId = choice->folderId, .kind = routes::ImportKind::Call});
}

}  // namespace app
