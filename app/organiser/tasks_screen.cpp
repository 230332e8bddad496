/*
 * Builds the tasks tab: a header with an add button, a filter bar, and a column of task cards,
 * each wrapped in a swipe row. Repo::tasks delivers whole task lists to showTasks, which stores
 * the list and calls rebuild. Rebuild also runs on a filter change and when DayWatch sees a new
 * date. Each rebuild discards every row and builds new cards from tasksFor, using today's date. A
 * progress ring stands in until the first list arrives. Ticking, swiping and deleting only launch
 * backend writes; the card changes when the next list rebuilds it, and a failed write restores the
 * row.
 */
#include "app/organiser/tasks_screen.h"

#include "app/data/repo/repo.h"
#include "app/organiser/day_watch.h"
#include "app/organiser/organiser_log.h"
#include "app/organiser/organiser_style.h"
#include "app/organiser/task_rules.h"
#include "app/routes/routes.h"
#include "app/ui/page_scroll.h"
#include "app/ui/task_prompt.h"
#include "core/clock.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/choice.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/swipe_row.h"
#include "kit/text.h"
#include "kit/layouts.h"

#include <QBoxLayout>
#include <QtMath>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace app {

namespace s = organiser_style;
namespace m = kit::metrics;

namespace {

// These lists share indices with the segments of filterBar_, so segment i selects
// kFilterValues[i]. Both lists must keep the same order.
const QStringList kFilterValues = {task_filter::kMine, task_filter::kAll, task_filter::kDone};
const QStringList kFilterLabels = {QStringLiteral("Мои"), QStringLiteral("Все"), QStringLiteral("Готово")};
// A card's object name is this prefix followed by its task id.
const QString kRowPrefix = QStringLiteral("task:");

// Any value other than "all" or "done" gets the text of the "mine" view.
QString emptyTextFor(const QString& filter) {
    if (filter == task_filter::kAll) return QStringLiteral("Задачи из ваших записей появятся здесь");
    if (filter == task_filter::kDone) return QStringLiteral("Выполненных задач пока нет");
    return QStringLiteral("Здесь появятся задачи, которые поручили вам или вы пообещали сделать");
}

QFont chipFont() { return kit::baseFont(s::kChipPx, 700); }

// Writes go straight to the backend and the live list brings their effect; a swiped card waits out of sight for
// it. When a write fails nothing is said and the card comes back as it was.
void setDone(kit::SwipeRow* row, const QString& id, bool done) {
    core::launch(row, Repo::setTaskDone(id, done), [row](const QString& error) {
        // The warning goes to lcOrganiser, which is silent by default. restore then brings the
        // swiped row back into view.
        qCWarning(lcOrganiser) << "the task was not marked:" << error;
        row->restore();
    });
}

void remove(kit::SwipeRow* row, const QString& id) {
    core::launch(row, Repo::deleteTask(id), [row](const QString& error) {
        qCWarning(lcOrganiser) << "the task was not deleted:" << error;
        row->restore();
    });
}

}  // namespace

// ---- TaskChip ----

TaskChip::TaskChip(QString label, kit::Ink ink, QWidget* parent) : QWidget(parent), label_(std::move(label)), ink_(ink) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Ink is resolved only at paint time, so a repaint on each style revision is what recolours a
    // chip after a theme change.
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

QSize TaskChip::sizeHint() const {
    // The exact advance, rounded up: a whole-pixel one can fall short of what is drawn and cut the label.
    const QFontMetricsF fm(chipFont());
    // Worked example: an advance of 30.2 px gives 31 + 1 + 2 × 8 = 48 px of width.
    return {qCeil(fm.horizontalAdvance(label_)) + 1 + 2 * s::kChipPaddingH, qCeil(fm.height()) + 2 * s::kChipPaddingV};
}

void TaskChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = ink_.resolve();
    QColor fill = ink;
    // The fill is the label's own ink at 12% opacity, so the chip and its text share one hue.
    fill.setAlphaF(s::kChipFillOpacity);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), s::kChipRadius, s::kChipRadius);
    p.fillPath(path, fill);
    p.setFont(chipFont());
    p.setPen(ink);
    // The label is data (an assignee's name): drawn as plain text, cut if the card is narrower than the chip.
    const QRect inner = rect().adjusted(s::kChipPaddingH, 0, -s::kChipPaddingH, 0);
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(chipFont()).elidedText(label_, Qt::ElideRight, inner.width()));
}

// ---- DoneToggle ----

DoneToggle::DoneToggle(bool done, QWidget* parent) : QAbstractButton(parent), done_(done) {
    setCursor(Qt::PointingHandCursor);
    // The tooltip names the action a click takes, not the current state: a done task shows
    // "Вернуть". The accessible name copies it.
    setToolTip(done ? QStringLiteral("Вернуть") : QStringLiteral("Выполнено"));
    setAccessibleName(toolTip());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DoneToggle::sizeHint() const { return {s::kToggleSize, s::kToggleSize}; }

void DoneToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon and its colour both follow done_: a green check circle when done, an empty teal
    // circle when open.
    kit::paintIcon(p, QRectF(rect()), done_ ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                   kit::color(done_ ? kit::Role::Success : kit::Role::Teal));
}

// ---- TaskCard ----

TaskCard::TaskCard(TaskItem task, const QDate& today, QWidget* parent)
    : kit::Card(parent, kit::Card::Kind::Outlined, s::kCardRadius), task_(std::move(task)) {
    setObjectName(kRowPrefix + task_.id);
    auto* row = new QHBoxLayout(this);
    setContentsMargins(s::kCardPadding, s::kCardPadding, s::kCardPadding, s::kCardPadding);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(s::kTaskRowGap);

    toggle_ = new DoneToggle(task_.done, this);
    toggle_->setObjectName(QStringLiteral("toggle"));
    row->addWidget(toggle_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    // The top margin centres the first text line on the toggle: (26 − qRound(15 × 1.3 = 19.5) =
    // 20) / 2 gives 3 px.
    column->setContentsMargins(0, (s::kToggleSize - qRound(s::kTaskTextPx * s::kTaskTextLineHeight)) / 2, 0, 0);
    column->setSpacing(m::spacing);
    text_ = new kit::TextLabel(task_.text,
                               kit::text(s::kTaskTextPx, 700, task_.done ? kit::Role::Muted : kit::Role::Text,
                                         s::kTaskTextLineHeight),
                               this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setStrikeOut(task_.done);
    column->addWidget(text_);

    QList<TaskChip*> chips;
    // At most one person chip is added: "Вам" for the user's own task, otherwise the trimmed
    // assignee unless it is blank. The due chip, if any, comes after it.
    if (task_.forMe) chips << new TaskChip(QStringLiteral("Вам"), kit::Role::AccentText);
    else if (task_.assignee && !task_.assignee->trimmed().isEmpty())
        chips << new TaskChip(task_.assignee->trimmed(), kit::Role::Muted);
    if (const auto due = dueLabel(task_, today)) {
        // dueLabel sets overdue only for open tasks, so a done task with a past date gets the tint
        // colour, not danger.
        auto* chip = new TaskChip(due->text, due->overdue ? kit::Role::Danger : kit::Role::TintText);
        chip->setObjectName(QStringLiteral("due"));
        chips << chip;
    }
    // The chips holder is created only when at least one chip exists, so a bare task adds no empty
    // row under its text.
    if (!chips.isEmpty()) {
        auto* holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("chips"));
        auto* flow = new kit::FlowLayout(holder, s::kChipSpacing, s::kChipSpacing);
        flow->setContentsMargins(0, 0, 0, 0);
        for (TaskChip* c : chips) flow->addWidget(c);
        column->addWidget(holder);
    }
    row->addLayout(column, 1);

    // Only a task linked to a recording gets the chevron and becomes clickable. The click opens
    // that recording.
    if (task_.recordingId) {
        chevron_ = new kit::Icon(QStringLiteral("chevron_right"), m::iconSize, kit::Role::Muted, this);
        chevron_->setObjectName(QStringLiteral("chevron"));
        row->addWidget(chevron_, 0, Qt::AlignVCenter);
        setClickable(true);
        connect(this, &kit::Card::clicked, this,
                [this] { routes::openRecording(this, *task_.recordingId); });
    }
}

// findChildren searches recursively, so it also finds the chips inside the holder widget.
QList<TaskChip*> TaskCard::chips() const { return findChildren<TaskChip*>(); }

// ---- TasksScreen ----

namespace {

// A card in a row that swipes: to the end side it ticks the task off or reopens it, to the start side it deletes it.
QWidget* swipeableCard(const TaskItem& task, const QDate& today) {
    auto* card = new TaskCard(task, today);
    auto* swipe = new kit::SwipeRow(card);
    swipe->setSide(kit::SwipeRow::Direction::StartToEnd,
                   kit::SwipeRow::Side{kit::Role::Success, task.done ? QStringLiteral("undo") : QStringLiteral("check")});
    swipe->setSide(kit::SwipeRow::Direction::EndToStart,
                   kit::SwipeRow::Side{kit::Role::Danger, QStringLiteral("delete_outline")});
    QObject::connect(card->toggle(), &QAbstractButton::clicked, swipe,
            [swipe, id = task.id, done = task.done] { setDone(swipe, id, !done); });
    QObject::connect(swipe, &kit::SwipeRow::dismissed, swipe, [swipe, id = task.id, done = task.done](auto direction) {
        if (direction == kit::SwipeRow::Direction::StartToEnd) setDone(swipe, id, !done);
        else remove(swipe, id);
    });
    return swipe;
}

}  // namespace

TasksScreen::TasksScreen(QWidget* parent)
    : kit::Page(QStringLiteral("Задачи"), parent),
      filter_(task_filter::kMine),
      filterBar_(new kit::SegmentedControl(kFilterLabels)),
      addButton_(new kit::IconButton(QStringLiteral("add"), QStringLiteral("Добавить задачу"))),
      waiting_(new QWidget),
      progress_(new kit::ProgressRing),
      empty_(new kit::TextLabel({}, kit::text(m::bodyPx, 400, kit::Role::Muted, s::kEmptyLineHeight))),
      list_(new QVBoxLayout),
      dayWatch_(new DayWatch(this, [this] { rebuild(); })) {
    setObjectName(QStringLiteral("tasksScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(m::cardMarginH, s::kHeaderTop, s::kHeaderRight, m::spacing);
    header->addWidget(new kit::TextLabel(QStringLiteral("Задачи"), kit::display(s::kHeaderTitlePx)), 1);
    addButton_->setObjectName(QStringLiteral("addTask"));
    addButton_->setKind(kit::IconButton::Kind::Tonal);
    header->addWidget(addButton_, 0, Qt::AlignVCenter);
    box->addLayout(header);
    connect(addButton_, &QAbstractButton::clicked, this, [this] { add(); });

    filterBar_->setObjectName(QStringLiteral("tasksFilter"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(m::cardMarginH, 0, m::cardMarginH, s::kFilterBottom);
    bar->addWidget(filterBar_);
    box->addLayout(bar);
    connect(filterBar_, &kit::OptionRow::currentChanged, this, [this](int i) { setFilter(kFilterValues.value(i)); });

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(m::cardMarginH, 0, m::cardMarginH, s::kListBottom);
    column->setSpacing(0);

    progress_->setObjectName(QStringLiteral("tasksLoading"));
    auto* waiting = new QHBoxLayout(waiting_);
    waiting->setContentsMargins(0, s::kEmptyTop, 0, 0);
    waiting->addWidget(progress_, 0, Qt::AlignHCenter);
    column->addWidget(waiting_);
    empty_->setObjectName(QStringLiteral("tasksEmpty"));
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->setContentsMargins(m::pagePadding, s::kEmptyTop, m::pagePadding, 0);
    empty_->hide();
    column->addWidget(empty_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(s::kCardSpacing);
    column->addLayout(list_);
    column->addStretch(1);
    box->addWidget(pageScroll(QStringLiteral("tasksScroll"), content), 1);

    // The callback is given each full task list, never a partial change.
    stream_ = Repo::tasks(this, [this](const QList<TaskItem>& all) { showTasks(all); });
}

void TasksScreen::setFilter(const QString& filter) {
    const int index = kFilterValues.indexOf(filter);
    // Unknown values and the filter already shown return early, so a repeated call, including one
    // coming back from the bar, does not rebuild.
    if (index < 0 || filter == filter_) return;
    filter_ = filter;
    filterBar_->setCurrent(index);
    rebuild();
}

void TasksScreen::showTasks(const QList<TaskItem>& tasks) {
    tasks_ = tasks;
    rebuild();
}

void TasksScreen::add() {
    core::launch(this, askAndAddTask(this), [this](const QString& error) {
        kit::showSnack(this, QStringLiteral("Не удалось сохранить: ") + error);
    });
}

// Loading means no list has arrived yet. An empty list counts as loaded and shows the empty text
// instead of the ring.
bool TasksScreen::loading() const { return !tasks_.has_value(); }

std::optional<QString> TasksScreen::emptyText() const {
    // nullopt means the empty text is hidden, either while loading or because the filter kept at
    // least one task.
    if (empty_->isHidden()) return std::nullopt;
    return empty_->text();
}

QList<TaskCard*> TasksScreen::cards() const {
    QList<TaskCard*> out;
    for (int i = 0; i < list_->count(); ++i)
        if (auto* row = qobject_cast<kit::SwipeRow*>(list_->itemAt(i)->widget()))
            if (auto* c = qobject_cast<TaskCard*>(row->content())) out << c;
    return out;
}

TaskCard* TasksScreen::card(const QString& taskId) const {
    for (TaskCard* c : cards())
        if (c->task().id == taskId) return c;
    return nullptr;
}

kit::SwipeRow* TasksScreen::swipeRow(const QString& taskId) const {
    TaskCard* c = card(taskId);
    // The card's parent widget is the SwipeRow that swipeableCard wrapped it in.
    return c ? qobject_cast<kit::SwipeRow*>(c->parentWidget()) : nullptr;
}

void TasksScreen::rebuild() {
    // A row may be the sender of the signal that led here (a swipe that settled).
    kit::clearLayout(list_, kit::Deletion::Later);
    waiting_->setVisible(loading());
    if (loading()) {
        empty_->hide();
        return;
    }
    // Marking the date before the cards are built makes DayWatch fire again only once the date
    // passes the day these labels were computed for.
    dayWatch_->seen();
    shownDay_ = DayWatch::today();
    const QList<TaskItem> shown = tasksFor(*tasks_, filter_);
    for (const TaskItem& t : shown) list_->addWidget(swipeableCard(t, shownDay_));
    empty_->setText(emptyTextFor(filter_));
    // The empty text is filled for the current filter every time but shown only when the filter
    // keeps no task.
    empty_->setVisible(shown.isEmpty());
}

}  // namespace app
