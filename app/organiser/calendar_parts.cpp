/*
 * Holds the calendar page's building blocks. `DayCell` paints one day of the month grid: a
 * selection fill, an outline for today, the day number, and up to three coloured dots for lessons,
 * events and task deadlines; a left click emits `chosen`. `DayCheck` is a check box that never
 * toggles itself; it emits `wanted` with the opposite state. `DayCard` is an outlined row with a
 * fixed-width leading slot, a title, an optional subtitle and an optional chevron. Both of its
 * public constructors delegate to the kind-and-tap constructor and then call `fill()`.
 */
#include "app/organiser/calendar_parts.h"

#include "app/organiser/calendar_rules.h"
#include "app/organiser/organiser_style.h"
#include "kit/icon.h"
#include "kit/text.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace s = organiser_style;
namespace m = kit::metrics;

// ---- DayCell ----

DayCell::DayCell(const QDate& day, Marks marks, bool selected, bool today, QWidget* parent)
    : QWidget(parent), day_(day), marks_(marks), selected_(selected), today_(today) {
    // The object name and the accessible name carry the ISO date; the object name adds the "day:"
    // prefix.
    setObjectName(QStringLiteral("day:") + day.toString(Qt::ISODate));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(s::kCalRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(day.toString(Qt::ISODate));
    // Repaints on every style revision, since colours and the dark flag are read at paint time.
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

// The preferred width equals the cell height; the cell may shrink to half that.
QSize DayCell::sizeHint() const { return {s::kCalCellHeight, s::kCalRowHeight}; }
QSize DayCell::minimumSizeHint() const { return {s::kCalCellHeight / 2, s::kCalRowHeight}; }

void DayCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insets the painted cell evenly on all sides, centring it in the row; a 48 px row and a 40 px
    // cell give 4 px on each side.
    const int inset = (s::kCalRowHeight - s::kCalCellHeight) / 2;
    const QRectF cell = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QColor accent = kit::color(kit::Role::Accent);
    if (selected_) {
        QColor fill = accent;
        // The selection fill uses the accent colour with a different opacity in the dark and light
        // themes.
        fill.setAlphaF(kit::style().dark ? s::kCalSelectedDark : s::kCalSelectedLight);
        QPainterPath path;
        path.addRoundedRect(cell, s::kCalCellRadius, s::kCalCellRadius);
        p.fillPath(path, fill);
    }
    if (today_) {
        // The pen is centred on its path, so moving the rectangle and the radius in by half the
        // pen width keeps the whole outline inside the cell.
        const double half = s::kCalTodayOutline / 2;
        p.setPen(QPen(accent, s::kCalTodayOutline));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(cell.adjusted(half, half, -half, -half), s::kCalCellRadius - half, s::kCalCellRadius - half);
    }

    // In Qt, days 6 and 7 are Saturday and Sunday, and they are drawn muted.
    const bool weekend = day_.dayOfWeek() >= 6;
    // The number is drawn heavier for the selected day or today.
    p.setFont(kit::baseFont(s::kCalNumberPx, selected_ || today_ ? 800 : 500));
    p.setPen(kit::color(weekend ? kit::Role::Muted : kit::Role::Text));
    const QRectF number(cell.left(), cell.top() + s::kCalNumberTop, cell.width(), s::kCalNumberHeight);
    p.drawText(number, Qt::AlignCenter, QString::number(day_.day()));

    // Dots always come in the order lesson, event, task, whichever are present.
    QList<QColor> dots;
    if (marks_.lesson) dots << QColor::fromRgba(s::kLessonGreen);
    if (marks_.event) dots << kit::color(kit::Role::AccentText);
    if (marks_.task) dots << QColor::fromRgba(s::kDeadlineAmber);
    if (dots.isEmpty()) return;
    // Centres the dots: three 6 px dots with 4 px gaps span 26 px and start 13 px left of the cell
    // centre.
    const double width = dots.size() * s::kCalDotPx + (dots.size() - 1) * s::kCalDotGap;
    double x = cell.center().x() - width / 2;
    // The dots' centre line sits `kCalDotsBottom` above the cell's bottom; subtracting half a dot
    // gives their top.
    const double y = cell.bottom() - s::kCalDotsBottom - s::kCalDotPx / 2.0;
    p.setPen(Qt::NoPen);
    for (const QColor& c : dots) {
        p.setBrush(c);
        p.drawEllipse(QRectF(x, y, s::kCalDotPx, s::kCalDotPx));
        x += s::kCalDotPx + s::kCalDotGap;
    }
}

void DayCell::mouseReleaseEvent(QMouseEvent* e) {
    // Emits only for a left-button release inside the cell, and still passes the event to
    // `QWidget`.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit chosen(day_);
    QWidget::mouseReleaseEvent(e);
}

// ---- DayCheck ----

DayCheck::DayCheck(bool done, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setChecked(done);
    setCursor(Qt::PointingHandCursor);
    // The tooltip and the accessible name are set from the initial state only.
    setToolTip(done ? QStringLiteral("Вернуть") : QStringLiteral("Выполнено"));
    setAccessibleName(toolTip());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DayCheck::sizeHint() const { return {s::kCalCheckSize, s::kCalCheckSize}; }

// The box does not turn itself: it asks for the other state and waits for the task list to answer with it.
void DayCheck::nextCheckState() { emit wanted(!isChecked()); }

void DayCheck::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon and its colour follow the checked state.
    kit::paintIcon(p, QRectF(rect()), isChecked() ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                   kit::color(isChecked() ? kit::Role::Success : kit::Role::Muted));
}

// ---- DayCard ----

DayCard::DayCard(Kind kind, Tap tap, QWidget* parent)
    : kit::Card(parent, kit::Card::Kind::Outlined, s::kCalCardRadius), kind_(kind), tappable_(tap == Tap::Opens) {
    setContentsMargins(s::kCalCardPaddingH, s::kCalCardPaddingV, s::kCalCardPaddingH, s::kCalCardPaddingV);
    setClickable(tappable_);
}

DayCard::DayCard(Kind kind, const QString& lead, const QColor& leadInk, const QString& title, const QString& subtitle,
                 Tap tap, QWidget* parent)
    : DayCard(kind, tap, parent) {
    // Lead cards show a short heavy text, in the caller's colour, in the leading slot.
    lead_ = lead;
    auto* label = new kit::TextLabel(lead, kit::text(s::kCalLeadPx, 800, leadInk, s::kCalLeadLineHeight));
    label->setObjectName(QStringLiteral("lead"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fill(label, title, subtitle);
}

DayCard::DayCard(const TaskItem& task, Tap tap, QWidget* parent) : DayCard(Kind::Task, tap, parent) {
    task_ = task;
    // Task cards are named after the task id and show its check box; a done task's title is muted
    // and struck out.
    setObjectName(QStringLiteral("task:") + task.id);
    check_ = new DayCheck(task.done);
    check_->setObjectName(QStringLiteral("check"));
    fill(check_, task.text, calendar::taskSubtitle(task), task.done);
}

void DayCard::fill(QWidget* leading, const QString& title, const QString& subtitle, bool done) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(m::spacing);
    auto* lead = new QWidget(this);
    // The leading slot has a fixed width, so titles line up whether a card starts with text or a
    // check box.
    lead->setFixedWidth(s::kCalLeadWidth);
    auto* leadBox = new QHBoxLayout(lead);
    leadBox->setContentsMargins(0, 0, 0, 0);
    leadBox->addWidget(leading, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(lead);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s::kCalCardTextGap);
    // Titles are data (an event the server found, a task's text): plain text, at most two lines.
    title_ = new kit::TextLabel(
        title, kit::text(s::kCalCardTitlePx, 700, done ? kit::Role::Muted : kit::Role::Text, s::kCalCardTitleLineHeight),
        this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setMaxLines(2);
    title_->setStrikeOut(done);
    column->addWidget(title_);
    // Without a subtitle no label is made, and `subtitle()` then returns an empty string.
    if (!subtitle.isEmpty()) {
        subtitle_ = new kit::TextLabel(subtitle, kit::text(s::kCalSubtitlePx, 500, kit::Role::Muted), this);
        subtitle_->setObjectName(QStringLiteral("subtitle"));
        subtitle_->setMaxLines(1);
        column->addWidget(subtitle_);
    }
    row->addLayout(column, 1);
    if (tappable_) {
        auto* chevron = new kit::Icon(QStringLiteral("chevron_right"), m::iconSize, kit::Role::Muted, this);
        chevron->setObjectName(QStringLiteral("chevron"));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
}

QString DayCard::title() const { return title_->text(); }
QString DayCard::subtitle() const { return subtitle_ ? subtitle_->text() : QString(); }
// The struck state is read back from the title's font, which `fill()` set from `done`.
bool DayCard::struck() const { return title_->textStyle().font.strikeOut(); }

}  // namespace app
