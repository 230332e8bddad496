/*
 * Shows the calendar as a page: a header that moves between months or weeks, and under it either a
 * month grid with the selected day's entries or seven day lists for a week. Every change of state,
 * whether month_, selected_, weekMode_, the events, the tasks or the lesson profile, ends in
 * rebuild, which throws away the whole body and builds a new one from those fields. The task
 * stream and the first event read start only on the first show. The lesson profile is read once
 * and then followed through its published changes. Taps on cards open a recording or the English
 * page, and a task's box only asks the repository to change the task, so the redraw comes from the
 * task stream.
 */
#include "app/organiser/calendar_screen.h"

#include "app/data/api/api.h"
#include "app/data/repo/repo.h"
#include "app/organiser/calendar_link.h"
#include "app/organiser/calendar_parts.h"
#include "app/organiser/calendar_rules.h"
#include "app/organiser/day_watch.h"
#include "app/organiser/organiser_log.h"
#include "app/organiser/organiser_style.h"
#include "app/routes/routes.h"
#include "app/ui/page_scroll.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/choice.h"
#include "kit/refresh.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>

namespace app {

namespace s = organiser_style;
namespace m = kit::metrics;
namespace cal = calendar;

namespace {

// Each day's list is named with this prefix followed by the day's ISO date, so the test accessors
// cards and emptyText can find one day's list inside the body.
const QString kDayListPrefix = QStringLiteral("dayList:");
const QString kEmptyName = QStringLiteral("dayEmpty");
const QString kDayTitleName = QStringLiteral("dayTitle");
// The labels run Monday first, matching the columns that dayInCell numbers.
const QStringList kWeekdays = {QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"), QStringLiteral("Чт"),
                               QStringLiteral("Пт"), QStringLiteral("Сб"), QStringLiteral("Вс")};

QString dayListName(const QDate& day) { return kDayListPrefix + day.toString(Qt::ISODate); }

// A round mark of the legend, in the colour of the grid's dots.
class LegendDot : public QWidget {
public:
    explicit LegendDot(kit::Ink ink, QWidget* parent = nullptr) : QWidget(parent), ink_(std::move(ink)) {
        setFixedSize(s::kCalLegendDotBox, s::kCalLegendDotBox);
        // Repaints on each style revision, so the colour resolved from the ink is taken again.
        kit::styleRevision().subscribe(this, [this](int) { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink_.resolve());
        p.drawEllipse(QRectF(s::kCalLegendDotInset, s::kCalLegendDotInset, s::kCalDotPx, s::kCalDotPx));
    }

private:
    kit::Ink ink_;
};

kit::Button* headerButton(const QString& label, kit::Button::Kind kind) {
    auto* b = new kit::Button(label, kind);
    b->setHeight(m::buttonHeightSmall);
    b->setLabelFont(s::kCalHeaderButtonPx, 700);
    return b;
}

// The period title keeps its width, so the arrows stay put; a week's two dates take a smaller face when the
// display face would cut them.
void fitTitle(kit::TextLabel* label, const QString& text) {
    // Steps the size down one pixel at a time from kCalTitlePx until the text fits kCalTitleWidth
    // or kCalTitleMinPx is reached. At the minimum the text is set even if it is still too wide.
    int px = s::kCalTitlePx;
    while (px > s::kCalTitleMinPx && QFontMetricsF(kit::displayFont(px)).horizontalAdvance(text) > s::kCalTitleWidth) --px;
    label->setTextStyle(kit::display(px));
    label->setText(text);
}

// The page a route has just put on top of one of the navigators above from, or nullptr.
template <typename Open>
kit::Page* openedPage(QWidget* from, Open open) {
    QList<QPair<QPointer<kit::Navigator>, QWidget*>> before;
    // Records every navigator that encloses from, innermost first, together with its top page
    // before the route runs. The QPointer notices a navigator destroyed by the route.
    for (kit::Navigator* n = kit::Navigator::of(from); n; n = kit::Navigator::of(n->parentWidget())) before.append({n, n->top()});
    open();
    for (const auto& [nav, top] : before)
        if (nav && nav->top() != top) return qobject_cast<kit::Page*>(nav->top());
    return nullptr;
}

}  // namespace

CalendarScreen::CalendarScreen(QWidget* parent)
    : kit::Page(QStringLiteral("Календарь"), parent),
      bar_(new kit::AppBar(QStringLiteral("Календарь"), kit::AppBar::Back::Always)),
      scroll_(new kit::RefreshArea),
      title_(new kit::TextLabel({}, kit::display(s::kCalTitlePx))),
      modeBar_(new kit::SegmentedControl({QStringLiteral("Месяц"), QStringLiteral("Неделя")})),
      subscribe_(headerButton(QStringLiteral("Подписка"), kit::Button::Kind::Outlined)),
      column_(new QVBoxLayout),
      dayWatch_(new DayWatch(this, [this] { rebuild(); })) {
    setObjectName(QStringLiteral("calendarScreen"));
    // month_ always holds the first of a month. selected_ starts on today and may later lie
    // outside the shown month.
    const QDate now = today();
    month_ = cal::firstOfMonth(now);
    selected_ = now;

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    bar_->setObjectName(QStringLiteral("calendarBar"));
    // Shown only when the calendar was pushed as a page of its own; as a tab it has no way back.
    bar_->hide();
    box->addWidget(bar_);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(m::cardMarginH, s::kCalHeaderTop, m::cardMarginH, s::kListBottom);
    outer->setSpacing(s::kCalSectionGap);

    // ---- header: one row that wraps ----
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("calendarHeader"));
    auto* flow = new kit::FlowLayout(header, s::kCalHeaderGap, s::kCalHeaderGap);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* period = new QWidget;
    auto* periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(0, 0, 0, 0);
    periodRow->setSpacing(s::kCalHeaderGap);
    auto* back = new kit::IconButton(QStringLiteral("chevron_left"), QStringLiteral("Назад"));
    auto* forward = new kit::IconButton(QStringLiteral("chevron_right"), QStringLiteral("Вперёд"));
    back->setObjectName(QStringLiteral("calendarBack"));
    forward->setObjectName(QStringLiteral("calendarForward"));
    title_->setObjectName(QStringLiteral("calendarTitle"));
    title_->setFixedWidth(s::kCalTitleWidth);
    title_->setMaxLines(1);
    title_->setAlignment(Qt::AlignCenter);
    periodRow->addWidget(back);
    periodRow->addWidget(title_);
    periodRow->addWidget(forward);
    flow->addWidget(period);
    auto* todayButton = headerButton(QStringLiteral("Сегодня"), kit::Button::Kind::Text);
    todayButton->setObjectName(QStringLiteral("calendarToday"));
    flow->addWidget(todayButton);
    modeBar_->setObjectName(QStringLiteral("calendarMode"));
    flow->addWidget(modeBar_);
    subscribe_->setObjectName(QStringLiteral("calendarSubscribe"));
    subscribe_->setIconName(QStringLiteral("sync"));
    flow->addWidget(subscribe_);
    // Widgets have no pull gesture to speak of: a button reads the events again, as F5 and a pull past the top do.
    auto* refresh = new kit::IconButton(QStringLiteral("refresh"), QStringLiteral("Обновить"));
    refresh->setObjectName(QStringLiteral("calendarRefresh"));
    refresh->setDiameter(s::kCalRefreshDiameter);
    flow->addWidget(refresh);
    outer->addWidget(header);

    connect(back, &QAbstractButton::clicked, this, [this] { shift(-1); });
    connect(forward, &QAbstractButton::clicked, this, [this] { shift(+1); });
    connect(todayButton, &QAbstractButton::clicked, this, [this] { showToday(); });
    connect(modeBar_, &kit::OptionRow::currentChanged, this, [this](int i) { setWeekMode(i == 1); });
    connect(subscribe_, &QAbstractButton::clicked, this, [this] { subscribe(); });
    connect(refresh, &QAbstractButton::clicked, this, [this] { core::launch(this, scroll_->refresh(), {}); });

    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    outer->addLayout(column_);
    outer->addStretch(1);

    pageScroll(scroll_, QStringLiteral("calendarScroll"), content);
    // Events are read through readEvents, which takes a QPointer so that a screen destroyed during
    // the read is noticed after the await.
    scroll_->setOnRefresh([this] { return readEvents(this); });
    box->addWidget(scroll_, 1);

    // The settings are read once; the wizard publishes what it saves, so lesson days edited there show at once.
    Repo::english().subscribe(this, [this](const std::optional<EnglishProfile>& p) { setEnglish(p); });
    // The coroutine holds only a QPointer. If the screen is gone when the profile arrives, the
    // result is dropped.
    core::launch(this, [](QPointer<CalendarScreen> self) -> QCoro::Task<> {
        const std::optional<EnglishProfile> p = co_await Repo::englishProfile();
        if (self) self->setEnglish(p);
    }(this), [](const QString& error) { qCWarning(lcOrganiser) << "the English settings were not read:" << error; });
    // The first build runs before any events or tasks have arrived, so the grid shows no event or
    // task dots.
    rebuild();
}

QDate CalendarScreen::today() const { return DayWatch::today(); }

bool CalendarScreen::pushed() const {
    const kit::Navigator* nav = kit::Navigator::of(this);
    if (!nav) return false;
    const QWidget* w = this;
    while (w && w->parentWidget() != nav) w = w->parentWidget();
    return w && nav->indexOf(const_cast<QWidget*>(w)) > 0;
}

void CalendarScreen::showEvent(QShowEvent* e) {
    kit::Page::showEvent(e);
    // This is checked on every show, not only the first, because the bar's visibility depends on
    // where the screen sits at that moment.
    bar_->setVisible(pushed());
    if (started_) return;
    // The events and the tasks are asked for once the calendar is first shown, not when the home screen makes its
    // tabs.
    started_ = true;
    // The handle is kept in stream_. Each delivery replaces the whole task list and rebuilds.
    stream_ = Repo::tasks(this, [this](const QList<TaskItem>& all) {
        tasks_ = all;
        rebuild();
    });
    core::launch(this, refresh(), {});
}

void CalendarScreen::setEnglish(const std::optional<EnglishProfile>& english) {
    english_ = english;
    rebuild();
}

// ---- the header's actions ----

void CalendarScreen::shift(int direction) {
    // In week mode the selection moves by whole weeks and the month follows it. In month mode only
    // the month moves, and selected_ stays put, possibly outside the shown month.
    if (weekMode_) {
        selected_ = selected_.addDays(7 * direction);
        month_ = cal::firstOfMonth(selected_);
    } else {
        month_ = month_.addMonths(direction);
    }
    rebuild();
}

void CalendarScreen::showToday() {
    selected_ = today();
    month_ = cal::firstOfMonth(selected_);
    rebuild();
}

void CalendarScreen::setWeekMode(bool week) {
    weekMode_ = week;
    // On return to month mode, the grid jumps to the month of the selected day, which week
    // navigation may have moved away from.
    if (!week) month_ = cal::firstOfMonth(selected_);
    rebuild();
}

void CalendarScreen::select(const QDate& day) {
    selected_ = day;
    rebuild();
}

QCoro::Task<> CalendarScreen::refresh() { return readEvents(this); }

QCoro::Task<> CalendarScreen::readEvents(QPointer<CalendarScreen> self) {
    if (!self) co_return;
    // Each read takes a new number. An older read that finishes after a newer one has started sees
    // a different eventsSeq_ and drops its result.
    const int seq = ++self->eventsSeq_;
    // Clearing events_ first makes the days show no events while the read runs.
    self->events_.reset();
    self->rebuild();
    QList<EventItem> events;
    try {
        events = co_await Repo::events();
    } catch (...) {
        // A failed read shows as days without events; the next refresh reads again.
        qCWarning(lcOrganiser) << "the events were not read:" << core::errorText(std::current_exception());
    }
    // self is checked again because the screen may have been destroyed during the await.
    if (!self || seq != self->eventsSeq_) co_return;
    self->events_ = events;
    self->rebuild();
}

void CalendarScreen::subscribe() {
    // subscribing_ lets only one link request run at a time. It is cleared when the link arrives
    // or when the request fails.
    if (subscribing_) return;
    subscribing_ = true;
    core::launch(this, fetchLink(this), [this](const QString& error) {
        subscribing_ = false;
        kit::showSnack(this, QStringLiteral("Не удалось получить ссылку: ") + error);
    });
}

QCoro::Task<> CalendarScreen::fetchLink(QPointer<CalendarScreen> self) {
    const QString url = co_await Api::calendarLink(Api::CalendarLink::Current);
    if (!self) co_return;
    // The flag is cleared before the dialog opens, so a second tap after this point asks for a new
    // link.
    self->subscribing_ = false;
    auto* dialog = new CalendarLinkDialog(self, url);
    dialog->open();
}

void CalendarScreen::openRecording(const QString& recordingId) {
    // Compares the navigators' top pages before and after the route to learn which page, if any,
    // the route opened.
    kit::Page* page = openedPage(this, [&] { routes::openRecording(this, recordingId); });
    // The recording may have been changed or deleted meanwhile: its events are read again.
    if (page) connect(page, &kit::Page::closed, this, [this](const QVariant&) { core::launch(this, refresh(), {}); });
}

// ---- the view ----

void CalendarScreen::rebuild() {
    // The title follows the selected day's week in week mode and month_ in month mode.
    fitTitle(title_, weekMode_ ? cal::weekTitle(selected_) : cal::monthTitle(month_));
    {
        // The blocker stops setting the segment from emitting currentChanged, which would call
        // setWeekMode and rebuild a second time.
        const QSignalBlocker quiet(modeBar_);
        modeBar_->setCurrent(weekMode_ ? 1 : 0);
    }
    if (body_) {
        body_->hide();
        // A card or a cell of the old body may be the sender of the signal that led here.
        body_->deleteLater();
    }
    dayWatch_->seen();
    const QDate now = today();
    // One value of today is used for the whole body, so the today outline, the past-lesson test
    // and the day lists all agree within one build.
    body_ = weekMode_ ? weekView(now) : monthGrid(now);
    column_->addWidget(body_);
}

QWidget* CalendarScreen::monthGrid(const QDate& today) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s::kCalSectionGap);

    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("monthGrid"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    for (int c = 0; c < 7; ++c) {
        auto* label = new kit::TextLabel(kWeekdays[c], kit::text(s::kCalWeekdayPx, 700, kit::Role::Muted));
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(0, 0, 0, s::kCalWeekdayBelow);
        grid->addWidget(label, 0, c);
        grid->setColumnStretch(c, 1);
    }
    // Until the first read or the first stream delivery, the optionals are empty and no day gets
    // an event or task dot.
    const QList<EventItem> events = events_.value_or(QList<EventItem>{});
    const QList<TaskItem> tasks = tasks_.value_or(QList<TaskItem>{});
    const int rows = cal::monthRows(month_);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 7; ++c) {
            const int number = cal::dayInCell(month_, r, c);
            if (number == 0) {
                auto* place = new QWidget;
                place->setObjectName(QStringLiteral("emptyPlace"));
                // The fixed height keeps a row that holds only empty places as tall as a day row.
                // gridRows counts these places too.
                place->setFixedHeight(s::kCalRowHeight);
                grid->addWidget(place, r + 1, c);
                continue;
            }
            const QDate day(month_.year(), month_.month(), number);
            const DayCell::Marks marks{cal::lessonOn(english_, day, today), !cal::eventsOn(events, day).isEmpty(),
                                       cal::openTaskOn(tasks, day)};
            auto* cell = new DayCell(day, marks, day == selected_, day == today);
            connect(cell, &DayCell::chosen, this, [this](const QDate& d) { select(d); });
            // Row 0 holds the weekday labels, so day rows start at grid row 1.
            grid->addWidget(cell, r + 1, c);
        }
    column->addLayout(grid);
    column->addWidget(legendRow());
    auto* title = new kit::TextLabel(cal::dayTitle(selected_), kit::display(s::kCalDayTitlePx));
    title->setObjectName(kDayTitleName);
    column->addWidget(title);
    // Under the grid only the selected day's entries are listed, in full form.
    column->addWidget(dayItems(selected_, today, DayList::Full));
    return body;
}

QWidget* CalendarScreen::legendRow() {
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("calendarLegend"));
    auto* flow = new kit::FlowLayout(legend, s::kCalLegendGap, m::spacing / 2);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto entry = [&](kit::Ink ink, const QString& text) {
        auto* item = new QWidget;
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(s::kCalLegendDotGap);
        row->addWidget(new LegendDot(std::move(ink)), 0, Qt::AlignVCenter);
        auto* label = new kit::TextLabel(text, kit::text(s::kCalLegendPx, 600, kit::Role::Muted));
        label->setObjectName(QStringLiteral("legendLabel"));
        row->addWidget(label);
        flow->addWidget(item);
    };
    entry(kit::Role::AccentText, QStringLiteral("события"));
    entry(QColor::fromRgba(s::kDeadlineAmber), QStringLiteral("сроки задач"));
    // The English entry appears only when the profile names at least one weekday.
    if (cal::hasLessonDays(english_)) entry(QColor::fromRgba(s::kLessonGreen), QStringLiteral("English"));
    return legend;
}

QWidget* CalendarScreen::weekView(const QDate& today) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m::spacing);
    const QDate monday = cal::mondayOf(selected_);
    for (int i = 0; i < 7; ++i) {
        const QDate day = monday.addDays(i);
        if (i > 0) column->addSpacing(s::kCalSectionGap - m::spacing);
        auto* title = new kit::TextLabel(cal::dayTitle(day), kit::text(s::kCalWeekDayTitlePx, 800,
                                                                       day == today ? kit::Role::AccentText : kit::Role::Text));
        title->setObjectName(kDayTitleName);
        column->addWidget(title);
        // Each of the seven days gets a compact list, so an empty day shows only a dash.
        column->addWidget(dayItems(day, today, DayList::Compact));
    }
    return body;
}

QWidget* CalendarScreen::dayItems(const QDate& day, const QDate& today, DayList shown) {
    auto* list = new QWidget;
    list->setObjectName(dayListName(day));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s::kCalCardGap);

    // Cards come in a fixed order: the lesson first, then events by start time, then tasks in the
    // list's order.
    const bool lesson = cal::lessonOn(english_, day, today);
    const QList<EventItem> events = cal::eventsOn(events_.value_or(QList<EventItem>{}), day);
    const QList<TaskItem> tasks = cal::tasksOn(tasks_.value_or(QList<TaskItem>{}), day);
    if (!lesson && events.isEmpty() && tasks.isEmpty()) {
        auto* empty = new kit::TextLabel(
            shown == DayList::Compact ? QStringLiteral("—") : QStringLiteral("На этот день ничего нет"),
            kit::text(s::kCalEmptyPx, 500, kit::Role::Muted));
        empty->setObjectName(kEmptyName);
        column->addWidget(empty);
        return list;
    }

    if (lesson) {
        // english_ is set here because lessonOn returned true. A profile without a time leads with
        // a dash.
        const QString time = english_->time.value_or(QStringLiteral("—"));
        auto* card = new DayCard(DayCard::Kind::Lesson, time, QColor::fromRgba(s::kLessonGreen),
                                 QStringLiteral("Занятие с Орви · English"),
                                 QString::number(english_->minutes) + QStringLiteral(" мин"), DayCard::Tap::Opens);
        card->setObjectName(QStringLiteral("lesson"));
        connect(card, &kit::Card::clicked, this, [this] { routes::openEnglish(this); });
        column->addWidget(card);
    }
    for (const EventItem& e : events) {
        // An event without a time leads with the all-day text over two lines.
        const QString lead = e.time ? *e.time : QStringLiteral("весь\nдень");
        auto* card = new DayCard(DayCard::Kind::Event, lead, kit::color(kit::Role::AccentText), e.title,
                                 e.recordingTitle.value_or(QString()), DayCard::Tap::Opens);
        card->setObjectName(QStringLiteral("event"));
        connect(card, &kit::Card::clicked, this, [this, id = e.recordingId] { openRecording(id); });
        column->addWidget(card);
    }
    for (const TaskItem& t : tasks) {
        // A task tied to a recording opens that recording and shows the chevron. Other tasks are
        // inert.
        auto* card = new DayCard(t, t.recordingId ? DayCard::Tap::Opens : DayCard::Tap::Inert);
        if (t.recordingId)
            connect(card, &kit::Card::clicked, this, [this, id = *t.recordingId] { openRecording(id); });
        // A failed write says nothing: the box keeps showing what the task list holds.
        connect(card->check(), &DayCheck::wanted, this,
                [id = t.id](bool done) { core::launch(Repo::setTaskDone(id, done)); });
        column->addWidget(card);
    }
    return list;
}

// ---- test API ----

QString CalendarScreen::periodTitle() const { return title_->text(); }

// Only the current body is searched, so the old body, already hidden and waiting for deletion, is
// left out.
QList<DayCell*> CalendarScreen::cells() const { return body_ ? body_->findChildren<DayCell*>() : QList<DayCell*>{}; }

DayCell* CalendarScreen::cell(const QDate& day) const {
    for (DayCell* c : cells())
        if (c->day() == day) return c;
    return nullptr;
}

int CalendarScreen::gridRows() const {
    if (!body_ || weekMode_) return 0;
    // Day cells plus empty places, seven to a row. For example, 30 cells and 5 places give 35 / 7
    // = 5 rows. Week mode has no grid and gives 0.
    const int places = int(cells().size() + body_->findChildren<QWidget*>(QStringLiteral("emptyPlace")).size());
    return places / 7;
}

QStringList CalendarScreen::legend() const {
    QStringList out;
    if (!body_) return out;
    for (auto* l : body_->findChildren<kit::TextLabel*>(QStringLiteral("legendLabel"))) out << l->text();
    return out;
}

QStringList CalendarScreen::dayTitles() const {
    QStringList out;
    if (!body_) return out;
    for (auto* l : body_->findChildren<kit::TextLabel*>(kDayTitleName)) out << l->text();
    return out;
}

QList<DayCard*> CalendarScreen::cards(const QDate& day) const {
    QWidget* list = body_ ? body_->findChild<QWidget*>(dayListName(day)) : nullptr;
    // Only direct children are taken, so the cards counted are those of that one day's list.
    return list ? list->findChildren<DayCard*>(QString(), Qt::FindDirectChildrenOnly) : QList<DayCard*>{};
}

std::optional<QString> CalendarScreen::emptyText(const QDate& day) const {
    QWidget* list = body_ ? body_->findChild<QWidget*>(dayListName(day)) : nullptr;
    auto* empty = list ? list->findChild<kit::TextLabel*>(kEmptyName) : nullptr;
    // nullopt when the day has entries or when no list for that day is in the body.
    if (!empty) return std::nullopt;
    return empty->text();
}

}  // namespace app
