#include "app/shell/home_screen.h"

#include "app/shell/desktop_shell.h"
#include "app/shell/phone_shell.h"
#include "app/theme/desktop_frame.h"
#include "app/data/storage/device_storage.h"
#include "app/data/notify/notifications.h"
#include "app/data/delivery/outbox.h"
#include "app/data/delivery/rec_session.h"
#include "app/data/repo/repo.h"
#include "app/update/update_prompt.h"
#include "app/data/delivery/uploader.h"
#include "app/theme/theme.h"
#include "app/ui/glass_nav.h"
#include "app/ui/start_sheet.h"
#include "core/launch.h"
#include "core/lifecycle.h"
#include "kit/kit.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

struct TabInfo {
    const char* title;
    const char* name;
};
// The six tabs: Today, Recordings, Tasks, Profile, Calendar, English.
constexpr TabInfo kTabs[] = {{"Сегодня", "todayPage"},       {"Записи", "recordingsPage"},
                             {"Задачи", "tasksScreen"},      {"Профиль", "settingsScreen"},
                             {"Календарь", "calendarScreen"}, {"English", "englishScreen"}};
constexpr int kTabCount = 6;

// A screen that a later version fills: the kit's marked placeholder, named so that callers and tests can tell
// which screen it stands for.
kit::Page* placeholder(const QString& title, const QString& name) {
    auto* p = new kit::PlaceholderPage(title);
    p->setObjectName(name);
    return p;
}

}  // namespace

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    rootNav_ = new kit::Navigator(nullptr, this);
    rootNav_->setObjectName(QStringLiteral("homeNavigator"));
    box->addWidget(rootNav_);
    _wide = Desk::isWide(this);
    build();
    startUp();
}

HomeScreen::~HomeScreen() {
    // The panes go first: they follow the values reset below.
    delete rootNav_.data();
    disconnect(_lifecycle);
    disconnect(meSub_);
    disconnect(openSub_);
    if (_supportSub) delete _supportSub.data();
    if (_recordingsSub) delete _recordingsSub.data();
    if (_tasksSub) delete _tasksSub.data();
    if (_wide) DesktopFrame::wide().set(false);
    // The selected shelf and the open recording belong to this user's session: a next user in the same run must
    // not be filtered by a shelf of the previous one.
    Desk::shelf().setIfChanged(QStringLiteral("all"));
    if (Desk::recording().value()) Desk::recording().set(nullptr);
}

// ---- start-up ----

void HomeScreen::startUp() {
    QPointer<HomeScreen> self(this);
    // 1. The activity ping (it never fails).
    steps_ << QStringLiteral("activity");
    core::launch(Repo::touchActivity());
    // 2. On every return to the front: the ping again and a flush of the outbox.
    steps_ << QStringLiteral("lifecycle");
    _lifecycle = connect(&core::Lifecycle::instance(), &core::Lifecycle::resumed, this, [] {
        core::launch(Repo::touchActivity());
        core::launch([]() -> QCoro::Task<> { co_await Outbox::flush(); }());
    });
    // 3. The profile: the desktop sidebar shows "English" for admins.
    steps_ << QStringLiteral("me");
    meSub_ = Repo::me().subscribe(this, [this](const std::optional<Profile>&) { _onMe(); });
    // 4. The desktop pane widths, once per run.
    steps_ << QStringLiteral("sizes");
    core::launch(Desk::loadSizes());
    // 5. Uploads left unfinished by an earlier run; a failure is ignored.
    steps_ << QStringLiteral("uploads");
    core::launch([]() -> QCoro::Task<> {
        const QList<Recording> rows = co_await Repo::pendingUploads();
        Uploader::resumePending(rows);
    }());
    // 6. The outbox (also its 120-second timer).
    steps_ << QStringLiteral("outbox");
    core::launch(Outbox::start());
    // 7. A notice tapped later.
    steps_ << QStringLiteral("notification");
    openSub_ = Notifications::openRecording.subscribe(this, [this](const std::optional<QString>&) { _openFromNotification(); });
    // 8. After the first frame: the update check, then a notice that started the application.
    steps_ << QStringLiteral("afterFrame");
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->steps_ << QStringLiteral("update");
        core::launch(offerUpdate(self));
        self->_openFromNotification();
    });
    // 9. The live watches.
    steps_ << QStringLiteral("recordings");
    _recordingsSub = Repo::recordings(this, [this](const QList<Recording>& list) { onRecordings(list); });
    steps_ << QStringLiteral("tasks");
    _tasksSub = Repo::tasks(this, [this](const QList<TaskItem>& list) {
        _taskList = list;
        _reschedule();
    });
    steps_ << QStringLiteral("support");
    _supportSub = Repo::support(this, [this](const QList<SupportMsg>& list) { onSupport(list); });
    // 10. The upcoming events, then reminders.
    steps_ << QStringLiteral("events");
    core::launch(this, _loadEvents(), {});
}

void HomeScreen::onRecordings(const QList<Recording>& list) {
    if (!recordingsSeen_) {
        recordingsSeen_ = true;
        core::launch([](QList<Recording> rows) -> QCoro::Task<> { co_await DeviceStorage::cleanup(rows); }(list));
    }
    for (const Recording& r : list) {
        const auto it = _statusById.constFind(r.id);
        if (it != _statusById.constEnd() && *it != QLatin1String("ready") && r.status == QLatin1String("ready")) _onReady(r);
        _statusById.insert(r.id, r.status);
    }
}

void HomeScreen::onSupport(const QList<SupportMsg>& list) {
    QList<const SupportMsg*> fresh;
    for (const SupportMsg& m : list)
        if (!m.mine && !m.readAt && !_seenSupport.contains(m.id)) fresh.append(&m);
    const bool first = _seenSupport.isEmpty() && !_supportPrimed;
    _supportPrimed = true;
    for (const SupportMsg& m : list) _seenSupport.insert(m.id);
    if (fresh.isEmpty() || first) return;
    const QString text = fresh.last()->text;
    if (core::Lifecycle::instance().inFront()) {
        kit::SnackArgs a;
        a.text = QStringLiteral("Ответ поддержки: ") + text;
        a.maxLines = 2;
        a.persistent = true;
        a.action = QStringLiteral("Открыть");
        QPointer<HomeScreen> self(this);
        a.onAction = [self] {
            if (self) self->_openSupport();
        };
        kit::showSnack(this, std::move(a));
    } else {
        core::launch(Notifications::supportReply(text));
    }
}

void HomeScreen::_onReady(const Recording& r) {
    // The new summary may bring events.
    core::launch(this, _loadEvents(), {});
    if (core::Lifecycle::instance().inFront()) {
        kit::SnackArgs a;
        a.text = QStringLiteral("Итог готов: ") + r.title;
        a.persistent = true;
        a.action = QStringLiteral("Открыть");
        QPointer<HomeScreen> self(this);
        const QString id = r.id;
        a.onAction = [self, id] {
            if (!self) return;
            auto* page = placeholder(QStringLiteral("Запись"), QStringLiteral("recordingScreen"));
            page->setProperty("recordingId", id);
            self->_push(page);
        };
        kit::showSnack(this, std::move(a));
    } else {
        core::launch(Notifications::recordingReady(r));
    }
}

void HomeScreen::_openFromNotification() {
    const std::optional<QString> target = Notifications::openRecording.value();
    if (!target) return;
    // Cleared first: the change this causes comes back here and finds nothing.
    Notifications::openRecording.set(std::nullopt);
    if (*target == Notifications::kSupport) {
        _openSupport();
        return;
    }
    auto* page = placeholder(QStringLiteral("Запись"), QStringLiteral("recordingScreen"));
    page->setProperty("recordingId", *target);
    _push(page);
}

QCoro::Task<> HomeScreen::_loadEvents() {
    QPointer<HomeScreen> self(this);
    try {
        QList<EventItem> events = co_await Repo::upcomingEvents();
        if (!self) co_return;
        self->_eventList = std::move(events);
        self->_reschedule();
    } catch (...) {
        // The last events stay.
    }
}

void HomeScreen::_reschedule() {
    core::launch(Notifications::reschedule(_eventList, _taskList));
}

void HomeScreen::_onMe() {
    if (!_wide || !desk_) return;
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
    if (wideNow != _wide) {
        _wide = wideNow;
        build();
    }
    if (_wide != DesktopFrame::wide().value()) {
        // Published after the frame, so the frame's column is not laid out in the middle of this one.
        QPointer<HomeScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) DesktopFrame::wide().setIfChanged(self->_wide);
        });
    }
}

void HomeScreen::build() {
    pages_.clear();
    glass_ = nullptr;
    desk_ = nullptr;
    recBar_ = nullptr;
    _navKey = nullptr;
    tabs_ = new QStackedWidget;
    tabs_->setObjectName(QStringLiteral("homeTabs"));
    for (int i = 0; i < kTabCount; ++i) {
        QWidget* p = makeTabPage(i);
        pages_.append(p);
        tabs_->addWidget(p);
    }
    QWidget* shell = _wide ? buildDesk() : buildPhone();
    rootNav_->setRoot(shell);
    built_ = true;
    showTab();
}

QWidget* HomeScreen::makeTabPage(int tab) {
    // The tab pages arrive with their own screens; until then each is the kit's marked placeholder.
    return placeholder(QString::fromUtf8(kTabs[tab].title), QString::fromLatin1(kTabs[tab].name));
}

QWidget* HomeScreen::buildPhone() {
    auto* nav = new GlassNav(_tab);
    QPointer<HomeScreen> self(this);
    nav->onSelect = [this](int tab) {
        _tab = tab;
        showTab();
    };
    nav->onRecord = [this] { core::launch(this, _record(), {}); };
    nav->onRecordLong = [this] { _askAndRecord(QStringLiteral("meeting")); };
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
    c.current = _tab;
    c.onSelect = [this](int tab) { _selectTab(tab); };
    c.onRecord = [this] { _askAndRecord(QStringLiteral("meeting")); };

    auto* import = new kit::Button(QStringLiteral("Импорт файла"), kit::Button::Kind::Outlined);
    import->setObjectName(QStringLiteral("deskImport"));
    import->setIconName(QStringLiteral("upload_file_rounded"));
    import->setLeftAligned(true);
    connect(import, &QAbstractButton::clicked, this, [this] {
        // The import of audio files arrives with its own screen.
        _push(placeholder(QStringLiteral("Импорт файла"), QStringLiteral("importAudio")));
    });
    auto* meeting = new kit::Button(QStringLiteral("Встреча по ссылке"), kit::Button::Kind::Outlined);
    meeting->setObjectName(QStringLiteral("deskMeeting"));
    meeting->setIconName(QStringLiteral("video_call_rounded"));
    meeting->setLeftAligned(true);
    connect(meeting, &QAbstractButton::clicked, this,
            [this] { _push(placeholder(QStringLiteral("Встреча по ссылке"), QStringLiteral("meetingScreen"))); });
    c.buttons = {import, meeting};

    // The shelves list of the recordings tab arrives with the recordings page.
    auto* shelves = new QWidget;
    shelves->setObjectName(QStringLiteral("deskShelvesPlaceholder"));
    auto* sv = new QVBoxLayout(shelves);
    sv->setContentsMargins(12, 18, 12, 8);
    sv->setSpacing(4);
    sv->addWidget(new kit::TextLabel(QStringLiteral("ПОЛКИ"), kit::text(kit::metrics::captionPx, 800, kit::Role::Muted)));
    auto* soon = new kit::TextLabel(QStringLiteral("Список полок появится в следующей версии"),
                                    kit::text(kit::metrics::captionPx, 500, kit::Role::Muted));
    sv->addWidget(soon);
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
    // Sheets opened from the centre pane cover only the centre pane.
    kit::markOverlayRoot(nav);
    _navKey = nav;
    QPointer<HomeScreen> self(this);
    auto* bar = new DeskRecBar([self](const QString& id) {
        if (!self) return;
        auto* page = placeholder(QStringLiteral("Запись"), QStringLiteral("recordingScreen"));
        page->setProperty("recordingId", id);
        self->_push(page);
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

DeskSidebar* HomeScreen::sidebar() const { return desk_ ? desk_->sidebar() : nullptr; }

QWidget* HomeScreen::tabPage(int tab) const { return tab >= 0 && tab < pages_.size() ? pages_[tab].data() : nullptr; }

QWidget* HomeScreen::topPage() const {
    if (rootNav_ && rootNav_->canPop()) return rootNav_->top();
    if (_wide && _navKey) return _navKey->canPop() ? _navKey->top() : tabPage(_tab);
    return tabPage(_tab);
}

void HomeScreen::showTab() {
    if (tabs_ && _tab < tabs_->count()) tabs_->setCurrentIndex(_tab);
    if (glass_) glass_->setIndex(_tab);
    if (auto* s = sidebar()) s->setCurrent(_tab);
}

void HomeScreen::_selectTab(int tab) {
    if (_navKey) _navKey->popToFirst();
    _tab = tab;
    showTab();
}

void HomeScreen::_push(QWidget* page) {
    if (_wide && _navKey)
        _navKey->open(page);
    else
        rootNav_->open(page);
}

void HomeScreen::_openSearch() {
    _push(placeholder(QStringLiteral("Орви"), QStringLiteral("chatScreen")));
}

void HomeScreen::_openSupport() { _push(placeholder(QStringLiteral("Поддержка"), QStringLiteral("supportScreen"))); }

// ---- recording ----

QCoro::Task<> HomeScreen::_record(QString mode, std::optional<QString> folderId) {
    if (!_wide) {
        // The phone record page always covers the whole window.
        auto* page = placeholder(QStringLiteral("Запись"), QStringLiteral("recordScreen"));
        page->setProperty("mode", mode);
        page->setProperty("folderId", folderId ? QVariant(*folderId) : QVariant());
        rootNav_->open(page);
        co_return;
    }
    RecSession& s = RecSession::i();
    QPointer<kit::SnackHost> host = kit::SnackHost::of(this);
    // A start still settling counts as running: a second request must not start a second recorder.
    if (s.recorder() || s.starting()) {
        host->show({.text = QStringLiteral("Запись уже идёт — управление в полосе сверху")});
        co_return;
    }
    const bool ok = co_await s.start(mode, folderId);
    if (!ok && host) host->show({.text = QStringLiteral("Нет доступа к микрофону или звуку компьютера")});
}

void HomeScreen::_askAndRecord(const QString& mode) {
    // In the desktop layout the sheet covers the centre pane.
    QWidget* context = (_wide && _navKey) ? static_cast<QWidget*>(_navKey.data()) : this;
    QPointer<HomeScreen> self(this);
    core::launch(this, showStartSheet(context, mode, [self](const QString& m, const std::optional<QString>& folder) {
                     if (self) core::launch(self, self->_record(m, folder), {});
                 }),
                 {});
}

void HomeScreen::_importCall() {
    QPointer<HomeScreen> self(this);
    core::launch(this, showStartSheet(this, QStringLiteral("call"), [self](const QString& m, const std::optional<QString>& folder) {
                     if (!self) return;
                     // The import of audio files arrives with its own screen.
                     auto* page = placeholder(QStringLiteral("Импорт звонка"), QStringLiteral("importAudio"));
                     page->setProperty("mode", m);
                     page->setProperty("folderId", folder ? QVariant(*folder) : QVariant());
                     self->_push(page);
                 }, true),
                 {});
}

}  // namespace app
