/*
 * Builds the page that opens the day: a header with the orb, date and greeting, a card asking for
 * the user's name, a card that starts a question, quick-mode buttons, a "soon" block of events and
 * tasks, and a block of recent recordings. The shared feeds for recordings, tasks and the profile
 * write into st_ and rebuild just the block they feed. Events are pulled by refresh, which drops
 * any result overtaken by a later call. A single-shot timer and the lifecycle's resume signal keep
 * the date, greeting and events current. The read-only accessors at the end walk the built layouts
 * for tests.
 */
#include "app/library/today_page.h"

#include "app/data/modes/modes.h"
#include "app/data/repo/repo.h"
#include "app/library/today_parts.h"
#include "app/library/today_style.h"
#include "app/ui/desk.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "app/ui/recording_tile.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"
#include "core/lifecycle.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/field.h"
#include "kit/icon.h"
#include "kit/navigator.h"
#include "kit/progress.h"
#include "kit/refresh.h"
#include "kit/snack.h"
#include "kit/swipe_row.h"
#include "kit/text.h"
#include "kit/layouts.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

namespace app {

namespace s = today_style;
namespace m = kit::metrics;

namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcToday, "kelvora.today", QtCriticalMsg)

const QString kRowPrefix = QStringLiteral("today-");
// Caps on each block: buildSoon takes the first two events and three pressing tasks, buildRecent
// the first three recordings.
constexpr int kEventsShown = 2;
constexpr int kTasksShown = 3;
constexpr int kRecentShown = 3;


// The text indent lines the heading up with the text inside the rows below it; soonHeading finds
// this label because it is the first label put straight into its layout.
kit::TextLabel* sectionHeading(const QString& text, const QString& name) {
    auto* heading = new kit::TextLabel(text, kit::display(s::kSectionPx, 700, kit::Role::Muted));
    heading->setObjectName(name);
    heading->setContentsMargins(s::kTextIndent, s::kSectionTop, 0, s::kSectionBelow);
    return heading;
}

// The orb's widget holds its swell and glow around the sphere. The slot takes the sphere's own size in the header,
// and the orb lies under the header's texts with its centre on the slot's, so the sphere, not the glow, lines up
// with the column's edge.
class OrbSlot : public QWidget {
public:
    // The slot is square, each side the value the orb's size() reports, while follow() gives the
    // orb its own size hint, glow included. The orb is moved onto the surface and lowered so the
    // header's texts paint above it, and the slot lets mouse events through to what lies beneath.
    OrbSlot(OrviOrb* orb, QWidget* surface) : orb_(orb) {
        setFixedSize(orb->size(), orb->size());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        orb->setParent(surface);
        orb->lower();
    }

protected:
    // The orb is not in the header's layout, so every move or resize of the slot must re-centre it
    // by hand.
    void moveEvent(QMoveEvent*) override { follow(); }
    void resizeEvent(QResizeEvent*) override { follow(); }
    // The orb is a child of the surface, not of the slot, so showing the slot does not show it; it
    // has to be shown here.
    void showEvent(QShowEvent*) override {
        orb_->show();
        follow();
    }

private:
    // Maps the slot's centre into the surface and centres the orb there: a slot centre at (40, 60)
    // with a 120×120 hint puts the orb at (-20, 0). Lowering again keeps it under siblings raised
    // since.
    void follow() {
        if (!orb_ || !orb_->parentWidget()) return;
        const QPoint centre = mapTo(orb_->parentWidget(), rect().center());
        orb_->resize(orb_->sizeHint());
        orb_->move(centre - QPoint(orb_->width() / 2, orb_->height() / 2));
        orb_->lower();
    }
    // The surface owns the orb, so this pointer clears if the orb is deleted first, and follow()
    // then does nothing.
    QPointer<OrviOrb> orb_;
};

// Loads the profile; the result is not used here, since the page reads the profile through
// Repo::me().
QCoro::Task<> reloadProfile() { co_await Repo::profile(); }

// Takes a QPointer because the page may close while the removal is awaited; the events are
// reloaded whether the removal worked or not.
QCoro::Task<> removeEvent(QPointer<TodayPage> page, EventItem event) {
    // Nothing is said when the event stays: the reload shows it again.
    try {
        co_await Repo::dismissEvent(std::move(event));
    } catch (const std::exception&) {
        qCWarning(lcToday) << "the event was not removed:" << core::errorText(std::current_exception());
    }
    if (page) co_await TodayPage::refresh(page);
}

}  // namespace

// Four bands by the hour: 0–4, 5–11, 12–17 and 18–23. Hour 12 fails the second test (12 < 12) and
// gets the afternoon greeting.
QString greetingForHour(int hour) {
    if (hour < 5) return QStringLiteral("Доброй ночи");
    if (hour < 12) return QStringLiteral("Доброе утро");
    if (hour < 18) return QStringLiteral("Добрый день");
    return QStringLiteral("Добрый вечер");
}

// Keeps only open tasks, puts those marked forMe first, then orders each group by due date,
// earliest first. The stable sort keeps the input order among ties, so two tasks for me with no
// due date stay as the list gave them.
QList<TaskItem> pressingTasks(const QList<TaskItem>& all) {
    // A due date later than any real one, so tasks without a date sort after all dated tasks in
    // their group.
    static const QDateTime kNoDue(QDate(2100, 1, 1), QTime(0, 0));
    QList<TaskItem> open;
    for (const TaskItem& t : all)
        if (!t.done) open << t;
    std::stable_sort(open.begin(), open.end(), [](const TaskItem& a, const TaskItem& b) {
        if (a.forMe != b.forMe) return a.forMe;
        return a.dueDate.value_or(kNoDue) < b.dueDate.value_or(kNoDue);
    });
    return open;
}

// Parts are made in the initializer list, then laid out top to bottom. startFollowing comes last
// because it fills the blocks addLists made and sets the buttons makeHeader placed.
TodayPage::TodayPage(routes::TodayHooks hooks, QWidget* parent)
    : QWidget(parent),
      onRecord(std::move(hooks.onRecord)),
      onAsk(std::move(hooks.onAsk)),
      onImportCall(std::move(hooks.onImportCall)),
      scroll_(new kit::RefreshArea),
      orb_(new OrviOrb(s::kOrbSize, {.glow = true})),
      date_(new kit::TextLabel({}, kit::text(s::kDatePx, 600, kit::Role::Muted))),
      greeting_(new kit::TextLabel({}, kit::display(s::kGreetingPx))),
      english_(new kit::IconButton(QStringLiteral("translate"), QStringLiteral("English с Орви"))),
      calendar_(new kit::IconButton(QStringLiteral("calendar_month"), QStringLiteral("Календарь"))),
      nameCard_(new kit::Card(nullptr, kit::Card::Kind::Outlined, s::kCardRadius)),
      nameField_(new kit::TextField(kit::TextFieldOptions{.hint = QStringLiteral("Имя")})),
      nameButton_(new kit::Button(QStringLiteral("Готово"))),
      nameAnim_(new QVariantAnimation(this)),
      ask_(new kit::Card(nullptr, kit::Card::Kind::Outlined, s::kCardRadius)),
      quick_(new QHBoxLayout),
      soon_(new QVBoxLayout),
      recent_(new QVBoxLayout),
      clockTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("todayPage"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The content widget holds the column and also serves as the surface the orb is moved onto.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(s::kSide, s::kTop, s::kSide, s::kBottom);
    column->setSpacing(s::kBlockGap);
    column->addLayout(makeHeader(content));
    column->addWidget(makeNameCard());
    column->addWidget(makeAskBox());
    addLists(column);
    box->addWidget(pageScroll(scroll_, QStringLiteral("todayScroll"), content));
    // Pull to refresh reloads only the events; recordings and tasks arrive through their feeds.
    scroll_->setOnRefresh([this] { return refresh(this); });
    startFollowing();
}

// The date and greeting sit between two equal stretches, so they stay centred beside the orb
// whatever their height. The icon buttons keep to the top.
QBoxLayout* TodayPage::makeHeader(QWidget* surface) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(s::kOrbGap);
    orb_->setObjectName(QStringLiteral("todayOrb"));
    header->addWidget(new OrbSlot(orb_, surface), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(s::kHeaderLineGap);
    date_->setObjectName(QStringLiteral("todayDate"));
    date_->setMaxLines(1);
    greeting_->setObjectName(QStringLiteral("todayGreeting"));
    words->addStretch(1);
    words->addWidget(date_);
    words->addWidget(greeting_);
    words->addStretch(1);
    header->addLayout(words, 1);
    english_->setObjectName(QStringLiteral("todayEnglish"));
    calendar_->setObjectName(QStringLiteral("todayCalendar"));
    header->addWidget(english_, 0, Qt::AlignTop);
    header->addWidget(calendar_, 0, Qt::AlignTop);
    connect(english_, &QAbstractButton::clicked, this, [this] { routes::openEnglish(this); });
    connect(calendar_, &QAbstractButton::clicked, this, [this] { routes::show(this, routes::calendarPage()); });
    return header;
}

// The card starts hidden; showNameCard opens and closes it by animating its maximum height. When
// the animation ends, the limit is lifted and visibility is set from st_.askName, so a collapse
// ends hidden and an expansion ends shown.
QWidget* TodayPage::makeNameCard() {
    nameCard_->setObjectName(QStringLiteral("todayNameCard"));
    nameCard_->setContentsMargins(s::kCardPadding, s::kCardPadding, s::kCardPadding, s::kCardPadding);
    auto* nameColumn = new QVBoxLayout(nameCard_);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(m::spacing);
    nameColumn->addWidget(new kit::TextLabel(QStringLiteral("Как вас зовут?"), kit::display(s::kNameHeadingPx)));
    nameColumn->addWidget(new kit::TextLabel(
        QStringLiteral("Орви будет обращаться по имени и узнавать в записях задачи, которые дают именно вам."),
        kit::text(s::kNameLeadPx, 400, kit::Role::Muted, 1.4)));
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, s::kNameRowTop, 0, 0);
    nameRow->setSpacing(m::spacing);
    nameField_->setObjectName(QStringLiteral("todayNameField"));
    nameButton_->setObjectName(QStringLiteral("todayNameSave"));
    nameRow->addWidget(nameField_, 1);
    nameRow->addWidget(nameButton_);
    nameColumn->addLayout(nameRow);
    nameCard_->hide();
    connect(nameButton_, &QAbstractButton::clicked, this, [this] { saveName(); });
    connect(nameField_, &kit::TextField::submitted, this, [this](const QString&) { saveName(); });
    // The outline colour comes from the current style, so it is set again at each style revision.
    const auto outlineName = [this] { nameCard_->setOutline(kit::color(kit::Role::TintLine)); };
    outlineName();
    kit::styleRevision().subscribe(nameCard_, [outlineName](int) { outlineName(); });
    connect(nameAnim_, &QVariantAnimation::valueChanged, nameCard_,
            [this](const QVariant& v) { nameCard_->setMaximumHeight(v.toInt()); });
    connect(nameAnim_, &QVariantAnimation::finished, nameCard_, [this] {
        nameCard_->setMaximumHeight(QWIDGETSIZE_MAX);
        nameCard_->setVisible(st_.askName);
    });
    return nameCard_;
}

// The whole card is the button; onAsk may be empty, and the tap then does nothing.
QWidget* TodayPage::makeAskBox() {
    ask_->setObjectName(QStringLiteral("todayAsk"));
    ask_->setClickable(true);
    ask_->setContentsMargins(s::kCardPadding, s::kAskPaddingV, s::kCardPadding, s::kAskPaddingV);
    auto* askRow = new QHBoxLayout(ask_);
    askRow->setContentsMargins(0, 0, 0, 0);
    askRow->setSpacing(s::kAskIconGap);
    askRow->addWidget(new kit::Icon(QStringLiteral("chat_bubble_outline"), m::iconSize, kit::Role::AccentText));
    askRow->addWidget(new kit::TextLabel(QStringLiteral("Спросить Орви о любой записи…"),
                                         kit::text(s::kAskPx, 500, kit::Role::Muted)),
                      1);
    connect(ask_, &kit::Card::clicked, this, [this] {
        if (onAsk) onAsk();
    });
    return ask_;
}

// The three layouts start empty; buildQuick, buildSoon and buildRecent clear and refill them.
void TodayPage::addLists(QVBoxLayout* column) {
    // Quick modes, the nearest things, the newest recordings; each is filled when what it shows arrives.
    quick_->setContentsMargins(0, 0, 0, 0);
    quick_->setSpacing(m::spacing);
    column->addLayout(quick_);
    soon_->setContentsMargins(0, 0, 0, 0);
    soon_->setSpacing(s::kRowGap);
    column->addLayout(soon_);
    recent_->setContentsMargins(0, 0, 0, 0);
    recent_->setSpacing(0);
    column->addLayout(recent_);
    // The stretch keeps the blocks at the top when the content is shorter than the view.
    column->addStretch(1);
}

// Order matters: quick modes come from any profile already held, the clock sets the date and
// greeting, and each block is built in its empty or loading state. Only then are the feeds
// subscribed, which may call back at once, and the profile and events are loaded.
void TodayPage::startFollowing() {
    // With no profile held yet, quick modes are chosen for an empty role list.
    st_.quick = quickModes(Repo::me().value() ? Repo::me().value()->roles : QStringList{});
    // The date line, the greeting and what counts as today follow the clock while the page stays open: at each
    // full hour, and whenever the page or the application comes back (a timer sleeps with the machine).
    clockTimer_->setSingleShot(true);
    connect(clockTimer_, &QTimer::timeout, this, [this] { followClock(); });
    // A resume calls followClock at once, since the single-shot timer may have missed its hour
    // while the machine slept.
    connect(&core::Lifecycle::instance(), &core::Lifecycle::resumed, this, [this] { followClock(); });
    followClock();
    buildQuick();
    buildSoon();
    buildRecent();
    syncHeaderButtons();

    // The live lists are the shared feeds every screen follows; a list may come at once when one is held.
    st_.recsFeed = Repo::recordings(this, [this](const QList<Recording>& list) {
        st_.recs = list;
        buildRecent();
    });
    st_.tasksFeed = Repo::tasks(this, [this](const QList<TaskItem>& list) {
        st_.tasks = list;
        // A task that left the page stays away until the list no longer has it open.
        QSet<QString> open;
        for (const TaskItem& t : list)
            if (!t.done) open.insert(t.id);
        st_.leaving.intersect(open);
        buildSoon();
    });
    Repo::me().subscribe(this, [this](const std::optional<Profile>&) { onMe(); });
    onMe();
    core::launch(this, reloadProfile(), {});
    core::launch(this, refresh(this), {});
}

TodayPage::~TodayPage() = default;

// Updates the date only when the day changes and the greeting only when the hour does, then waits
// for the next full hour. At 14:37:20 the wait is 22 min 40 s, or 1,360,000 ms. The clamp keeps
// the wait between 1 ms and one hour.
void TodayPage::followClock() {
    const QDateTime now = core::now().toLocalTime();
    const QDate day = now.date();
    const int hour = now.time().hour();
    // On the first call shownDay_ is invalid, so no new day is seen; startFollowing launches the
    // first refresh itself.
    const bool newDay = shownDay_.isValid() && day != shownDay_;
    if (day != shownDay_) {
        shownDay_ = day;
        // Russian locale, weekday first; the first letter is raised to upper case, and an empty
        // result is left as it is.
        const QString d = QLocale(QLocale::Russian).toString(day, QStringLiteral("dddd, d MMMM"));
        date_->setText(d.isEmpty() ? d : d.left(1).toUpper() + d.mid(1));
    }
    if (hour != shownHour_) {
        shownHour_ = hour;
        greeting_->setText(greeting());
    }
    // Yesterday's events are no longer upcoming, and tomorrow's are today's now.
    if (newDay) core::launch(this, refresh(this), {});
    // The start of the current hour plus one hour; at 23:xx this crosses into the next day.
    const QDateTime nextHour = QDateTime(day, QTime(hour, 0)).addSecs(3600);
    clockTimer_->start(int(std::clamp<qint64>(now.msecsTo(nextHour), 1, 3600 * 1000)));
}

// Reads the hour anew rather than from shownHour_; a known name goes on a second line after a
// comma.
QString TodayPage::greeting() const {
    const QString hello = greetingForHour(core::now().toLocalTime().time().hour());
    return st_.name ? hello + QStringLiteral(",\n") + *st_.name : hello;
}

// With no profile yet nothing changes, and the name card keeps its state. A display name that is
// missing or only spaces counts as no name and brings the card up.
void TodayPage::onMe() {
    const std::optional<Profile>& me = Repo::me().value();
    if (!me) return;
    const QString name = me->displayName.value_or(QString()).trimmed();
    st_.name = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    st_.quick = quickModes(me->roles);
    greeting_->setText(greeting());
    buildQuick();
    syncHeaderButtons();
    showNameCard(name.isEmpty());
}

// Returns at once when the state is unchanged, so repeated profile updates do not restart the
// animation. With animations off, the card jumps to its end state. The full height comes from
// heightForWidth at the current width (at least 1 before the first layout), or from the size hint
// when that gives no positive height.
void TodayPage::showNameCard(bool on) {
    if (on == st_.askName) return;
    st_.askName = on;
    nameAnim_->stop();
    const int ms = kit::animMs(m::durationMedium);
    if (ms <= 0) {
        nameCard_->setMaximumHeight(QWIDGETSIZE_MAX);
        nameCard_->setVisible(on);
        return;
    }
    const int full = nameCard_->heightForWidth(std::max(nameCard_->width(), 1)) > 0
                         ? nameCard_->heightForWidth(std::max(nameCard_->width(), 1))
                         : nameCard_->sizeHint().height();
    // Expanding starts from 0 after show(); collapsing starts from the present height and goes to
    // 0.
    nameCard_->setMaximumHeight(on ? 0 : nameCard_->height());
    nameCard_->show();
    nameAnim_->setDuration(ms);
    nameAnim_->setStartValue(on ? 0 : nameCard_->height());
    nameAnim_->setEndValue(on ? full : 0);
    nameAnim_->start();
}

// An empty or blank name is ignored. The field loses focus, and any aliases held in the profile
// are sent with the name, or none when no profile is held. A failure is shown in a snack.
void TodayPage::saveName() {
    const QString name = nameField_->text().trimmed();
    if (name.isEmpty()) return;
    if (QWidget* f = nameField_->input(); f && f->hasFocus()) f->clearFocus();
    const std::optional<Profile>& me = Repo::me().value();
    // On success the repository reloads the profile, and the card goes when the name is seen there.
    core::launch(this, Repo::saveName(name, me ? me->nameAliases : QStringList{}), [this](const QString& error) {
        kit::showSnack(this, QStringLiteral("Не удалось сохранить: ") + error);
    });
}

// The English button also needs an admin profile; with no profile held it stays hidden.
void TodayPage::syncHeaderButtons() {
    // In the desktop layout both live in the sidebar instead.
    const bool phone = !Desk::isWide(this);
    const std::optional<Profile>& me = Repo::me().value();
    english_->setVisible(phone && me && me->isAdmin);
    calendar_->setVisible(phone);
}

// Old buttons are deleted later rather than at once. The first mode is drawn filled and the others
// outlined.
void TodayPage::buildQuick() {
    kit::clearLayout(quick_, kit::Deletion::Later);
    for (int i = 0; i < st_.quick.size(); ++i) {
        const QString id = st_.quick[i];
        const auto look = i == 0 ? QuickModeButton::Look::Filled : QuickModeButton::Look::Outlined;
        auto* b = new QuickModeButton(id, modeById(id).title, look);
        b->setObjectName(QStringLiteral("quick:") + id);
        quick_->addWidget(b, 1);
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            // A call is recorded elsewhere and imported from its file.
            if (id == QLatin1String("call")) {
                if (onImportCall) onImportCall();
            } else if (onRecord) {
                onRecord(id);
            }
        });
    }
}

// Each call bumps eventsSeq and applies its result only if no later call has started: a call with
// seq 5 that ends after one with seq 6 is dropped. A failed load leaves the events empty and
// replaces those held. self is checked after the await because the page may be gone.
QCoro::Task<> TodayPage::refresh(QPointer<TodayPage> self) {
    if (!self) co_return;
    const quint64 seq = ++self->st_.eventsSeq;
    QList<EventItem> events;
    try {
        events = co_await Repo::upcomingEvents();
    } catch (const std::exception&) {
        // A failed load shows no events.
        qCWarning(lcToday) << "the events were not loaded:" << core::errorText(std::current_exception());
    }
    if (!self || seq != self->st_.eventsSeq) co_return;
    self->st_.events = events;
    self->buildSoon();
}

// Marks that a recording was opened from here, so showEvent reloads the events on return.
void TodayPage::open(const QString& recordingId) {
    refreshOnReturn_ = true;
    routes::openRecording(this, recordingId);
}

// The clock is checked on each show as well, since the page may have been hidden across an hour or
// a day.
void TodayPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    syncHeaderButtons();
    followClock();
    // Back from a recording opened here: what it changed may have moved the events.
    if (refreshOnReturn_ && isVisible()) {
        refreshOnReturn_ = false;
        core::launch(this, refresh(this), {});
    }
}

void TodayPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    syncHeaderButtons();
}

// Hides the row at once through st_.leaving and starts the write. If the write fails, the id is
// taken out and the row comes back. If it succeeds, the id stays until the tasks feed no longer
// lists the task as open.
void TodayPage::leave(const QString& id, QCoro::Task<> write) {
    // The row leaves at once; the live list brings the change. A write that fails brings the row back.
    st_.leaving.insert(id);
    buildSoon();
    core::launch(this, std::move(write), [this, id](const QString&) {
        st_.leaving.remove(id);
        buildSoon();
    });
}

void TodayPage::setTaskDone(const QString& id) { leave(id, Repo::setTaskDone(id, true)); }

void TodayPage::deleteTask(const QString& id) { leave(id, Repo::deleteTask(id)); }

// A swipe from start to end marks the task done and the other way deletes it. The object name,
// with its prefix, lets swipeRow find the row by task id.
QWidget* TodayPage::taskRow(const TaskItem& task) {
    auto* row = new TaskRow(task);
    row->onOpen = [this](const QString& recordingId) { open(recordingId); };
    auto* swipe = new kit::SwipeRow(row);
    swipe->setObjectName(kRowPrefix + task.id);
    swipe->setSide(kit::SwipeRow::Direction::StartToEnd, kit::SwipeRow::Side{kit::Role::Success, QStringLiteral("check")});
    swipe->setSide(kit::SwipeRow::Direction::EndToStart,
                   kit::SwipeRow::Side{kit::Role::Danger, QStringLiteral("delete_outline")});
    connect(row->doneButton(), &QAbstractButton::clicked, this, [this, id = task.id] { setTaskDone(id); });
    connect(swipe, &kit::SwipeRow::dismissed, this, [this, id = task.id](kit::SwipeRow::Direction d) {
        if (d == kit::SwipeRow::Direction::StartToEnd) setTaskDone(id);
        else deleteTask(id);
    });
    return swipe;
}

// Tasks come in pressingTasks order, skipping those leaving, until three are taken. When there are
// no events and no tasks, the block stays empty, heading included.
void TodayPage::buildSoon() {
    kit::clearLayout(soon_, kit::Deletion::Later);
    const QList<EventItem> events = st_.events.mid(0, kEventsShown);
    QList<TaskItem> tasks;
    for (const TaskItem& t : pressingTasks(st_.tasks)) {
        if (tasks.size() == kTasksShown) break;
        if (!st_.leaving.contains(t.id)) tasks << t;
    }
    if (events.isEmpty() && tasks.isEmpty()) return;
    soon_->addWidget(sectionHeading(QStringLiteral("Ближайшее"), QStringLiteral("todaySoonHeading")));
    QPointer<TodayPage> self(this);
    for (const EventItem& e : events) {
        auto* card = new HeroEvent(e);
        card->onOpen = [this, id = e.recordingId] { open(id); };
        // Captures a QPointer, not this, because removeEvent checks the page after its await.
        card->onRemove = [self, e] { core::launch(removeEvent(self, e)); };
        card->onPrepare = [this, id = e.recordingId] { routes::openPrepareFor(this, {.recordingId = id}, routes::PrepareStart::Quiz); };
        soon_->addWidget(card);
    }
    for (const TaskItem& t : tasks) soon_->addWidget(taskRow(t));
}

// Three states: no list yet shows a progress ring, an empty list shows a hint, and otherwise the
// first three recordings become tiles under the heading.
void TodayPage::buildRecent() {
    kit::clearLayout(recent_, kit::Deletion::Later);
    recent_->addWidget(sectionHeading(QStringLiteral("Недавнее"), QStringLiteral("todayRecentHeading")));
    recent_->addSpacing(s::kRowGap);
    if (!st_.recs) {
        auto* ring = new kit::ProgressRing;
        ring->setObjectName(QStringLiteral("todayRecentLoading"));
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, m::spacingLarge, 0, 0);
        row->addWidget(ring, 0, Qt::AlignHCenter);
        recent_->addWidget(holder);
        return;
    }
    if (st_.recs->isEmpty()) {
        auto* empty = new kit::TextLabel(
            QStringLiteral("Здесь появятся ваши записи. Нажмите на шар внизу — Орви начнёт слушать."),
            kit::text(s::kRecentEmptyPx, 400, kit::Role::Muted, 1.4));
        empty->setObjectName(QStringLiteral("todayRecentEmpty"));
        empty->setContentsMargins(s::kTextIndent, 0, s::kTextIndent, 0);
        recent_->addWidget(empty);
        return;
    }
    for (const Recording& r : st_.recs->mid(0, kRecentShown))
        recent_->addWidget(new RecordingTile(r, [this](const Recording& tapped) { open(tapped.id); }));
}

// With R the glow radius and O kGlowOutside, the centre works out to x = width − R/2 + O and y =
// −O/2. The accent colour at full glow alpha fades to teal at 60% of it halfway out and to
// transparent at the radius.
void TodayPage::paintEvent(QPaintEvent*) {
    // A soft glow behind the list, its centre beyond the top right corner; the list's viewport lets it through.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = kit::style().dark;
    const double alpha = dark ? s::kGlowAlphaDark : s::kGlowAlphaLight;
    const QPointF centre(width() - s::kGlowRadius + s::kGlowOutside + s::kGlowRadius / 2.0, s::kGlowOutside / 2.0 - s::kGlowOutside);
    QRadialGradient g(centre, s::kGlowRadius);
    QColor violet = kit::color(kit::Role::Accent);
    violet.setAlphaF(alpha);
    QColor teal = kit::color(kit::Role::Teal);
    teal.setAlphaF(alpha * 0.6);
    g.setColorAt(0, violet);
    g.setColorAt(0.5, teal);
    g.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), g);
}

// ---- test views ----

QString TodayPage::greetingText() const { return greeting_->text(); }

QString TodayPage::dateText() const { return date_->text(); }

// False while a collapse is still animating: askName is already false though the card is not yet
// hidden.
bool TodayPage::nameCardShown() const { return st_.askName && !nameCard_->isHidden(); }

QList<QuickModeButton*> TodayPage::quickButtons() const {
    QList<QuickModeButton*> out;
    for (int i = 0; i < quick_->count(); ++i)
        if (auto* b = qobject_cast<QuickModeButton*>(quick_->itemAt(i)->widget())) out << b;
    return out;
}

// Returns the first label put straight into the block, which is the heading when the block is
// shown.
kit::TextLabel* TodayPage::soonHeading() const {
    for (int i = 0; i < soon_->count(); ++i)
        if (auto* l = qobject_cast<kit::TextLabel*>(soon_->itemAt(i)->widget())) return l;
    return nullptr;
}

QList<HeroEvent*> TodayPage::eventCards() const {
    QList<HeroEvent*> out;
    for (int i = 0; i < soon_->count(); ++i)
        if (auto* c = qobject_cast<HeroEvent*>(soon_->itemAt(i)->widget())) out << c;
    return out;
}

// Task rows sit inside swipe rows, so each swipe row's content is checked.
QList<TaskRow*> TodayPage::taskRows() const {
    QList<TaskRow*> out;
    for (int i = 0; i < soon_->count(); ++i)
        if (auto* row = qobject_cast<kit::SwipeRow*>(soon_->itemAt(i)->widget()))
            if (auto* t = qobject_cast<TaskRow*>(row->content())) out << t;
    return out;
}

// Matches on the prefixed object name that taskRow sets.
kit::SwipeRow* TodayPage::swipeRow(const QString& taskId) const {
    for (int i = 0; i < soon_->count(); ++i)
        if (auto* row = qobject_cast<kit::SwipeRow*>(soon_->itemAt(i)->widget()))
            if (row->objectName() == kRowPrefix + taskId) return row;
    return nullptr;
}

QList<RecordingTile*> TodayPage::recentTiles() const {
    QList<RecordingTile*> out;
    for (int i = 0; i < recent_->count(); ++i)
        if (auto* t = qobject_cast<RecordingTile*>(recent_->itemAt(i)->widget())) out << t;
    return out;
}

// Finds the hint only by its object name; other labels in the block, such as the heading, are
// skipped.
std::optional<QString> TodayPage::recentEmptyText() const {
    for (int i = 0; i < recent_->count(); ++i)
        if (auto* l = qobject_cast<kit::TextLabel*>(recent_->itemAt(i)->widget()))
            if (l->objectName() == QLatin1String("todayRecentEmpty")) return l->text();
    return std::nullopt;
}

// True until the recordings feed has delivered a first list, even an empty one.
bool TodayPage::recentLoading() const { return !st_.recs.has_value(); }

}  // namespace app
