/*
 * Builds the widgets the Today page places in its quick row and nearest section. QuickModeButton
 * paints its own rounded button and elides its label when squeezed. HeroEvent lays out an event
 * card: a kind and date line with a remove button, the title, then a flow of action buttons.
 * TaskRow lays out a done button, the task text, an optional meta line and, for tasks tied to a
 * recording, a chevron. The cards report actions through their std::function hooks, each checked
 * before it is called; the calendar button instead launches CalendarService::add itself.
 */
#include "app/library/today_parts.h"

#include "app/data/calendar/calendar.h"
#include "app/library/today_style.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/icon.h"
#include "kit/text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace app {

namespace s = today_style;
namespace m = kit::metrics;

// Known kind ids map to fixed labels; any other kind, the empty one included, falls through to the
// generic "Событие".
QString eventKindLabel(const QString& kind) {
    if (kind == QLatin1String("test")) return QStringLiteral("Контрольная");
    if (kind == QLatin1String("meeting")) return QStringLiteral("Встреча");
    if (kind == QLatin1String("deadline")) return QStringLiteral("Дедлайн");
    if (kind == QLatin1String("homework")) return QStringLiteral("Домашнее задание");
    return QStringLiteral("Событие");
}

namespace {

// Button labels are plain words here, never data, so no "&" needs escaping.
kit::Button* smallButton(const QString& label, kit::Button::Kind kind, QWidget* parent) {
    // Shared by every button on an event card so they all get the same small height and label
    // font.
    auto* b = new kit::Button(label, kind, parent);
    b->setHeight(m::buttonHeightSmall);
    b->setLabelFont(s::kEventButtonPx, m::buttonLabelWeight);
    return b;
}

}  // namespace

// ---- QuickModeButton ----

QuickModeButton::QuickModeButton(QString modeId, const QString& label, Look look, QWidget* parent)
    : QAbstractButton(parent), modeId_(std::move(modeId)), filled_(look == Look::Filled) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Horizontally the layout ignores the size hint, so the quick row can share its width among
    // the buttons; paintEvent then elides any label that no longer fits.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setProperty(kit::kFocusOnAccent, filled_);
    // Colours are read at paint time, so a repaint on each style revision is enough to follow a
    // theme change.
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

QSize QuickModeButton::sizeHint() const {
    const QFontMetricsF fm(kit::baseFont(s::kQuickLabelPx, m::buttonLabelWeight));
    // The advance is rounded up so the label is not elided at the button's own hint width; for
    // example, an advance of 47.3 with a padding of 12 gives 48 + 24 + 1 = 73.
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 2 * s::kQuickPaddingH + 1, s::kQuickHeight};
}

QSize QuickModeButton::minimumSizeHint() const { return {m::buttonMinWidth, s::kQuickHeight}; }

void QuickModeButton::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void QuickModeButton::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void QuickModeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on whole pixels, so it is neither blurred nor
    // clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m::buttonRadius, m::buttonRadius);
    QColor fill = kit::color(filled_ ? kit::Role::Accent : kit::Role::Card);
    // Hover and press share one look: the filled button brightens by 10 percent, and the outlined
    // one takes the line colour as its fill.
    if (hover_ || isDown()) fill = filled_ ? fill.lighter(110) : kit::color(kit::Role::Line);
    p.fillPath(path, fill);
    if (!filled_) {
        p.setPen(QPen(kit::color(kit::Role::Line), 1));
        p.drawPath(path);
    }
    const QFont f = kit::baseFont(s::kQuickLabelPx, m::buttonLabelWeight);
    p.setFont(f);
    p.setPen(kit::color(filled_ ? kit::Role::OnAccent : kit::Role::Text));
    // The padding is kept clear on both sides, and a label wider than what remains is cut with an
    // ellipsis on the right.
    const QRect inner = rect().adjusted(s::kQuickPaddingH, 0, -s::kQuickPaddingH, 0);
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, inner.width()));
}

// ---- HeroEvent ----

HeroEvent::HeroEvent(EventItem event, QWidget* parent)
    : kit::Card(parent, kit::Card::Kind::Tinted, s::kCardRadius), event_(std::move(event)) {
    setObjectName(QStringLiteral("todayEvent"));
    setContentsMargins(s::kCardPadding, s::kEventPaddingTop, s::kEventPaddingRight, s::kCardPadding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m::spacing);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    // The top line reads as the kind label, a dot, then the formatted date; a "test" event, for
    // example, starts with "Контрольная · ".
    auto* when = new kit::TextLabel(eventKindLabel(event_.kind) + QStringLiteral(" · ") + fmtEventDate(event_),
                                    kit::text(m::smallPx, 700, kit::Role::TintText), this);
    when->setObjectName(QStringLiteral("eventWhen"));
    when->setMaxLines(1);
    top->addWidget(when, 1, Qt::AlignVCenter);
    remove_ = new kit::IconButton(QStringLiteral("close"), QStringLiteral("Убрать"), this);
    remove_->setObjectName(QStringLiteral("eventRemove"));
    remove_->setDiameter(s::kCloseDiameter);
    remove_->setInk(kit::Role::Muted);
    top->addWidget(remove_, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* title = new kit::TextLabel(event_.title, kit::text(s::kEventTitlePx, 700, kit::Role::Text, 1.3), this);
    title->setObjectName(QStringLiteral("eventTitle"));
    title->setContentsMargins(0, 0, s::kEventTitleRight, 0);
    column->addWidget(title);

    auto* buttons = new QWidget(this);
    auto* flow = new kit::FlowLayout(buttons, m::spacing, m::spacing);
    flow->setContentsMargins(0, s::kEventButtonsTop, 0, 0);
    // Only tests and homework get the prepare button; for other kinds prepare_ stays null, and
    // prepareButton() returns null.
    if (event_.kind == QLatin1String("test") || event_.kind == QLatin1String("homework")) {
        prepare_ = smallButton(QStringLiteral("Повторить"), kit::Button::Kind::Filled, buttons);
        prepare_->setObjectName(QStringLiteral("eventPrepare"));
        flow->addWidget(prepare_);
        // Each hook is checked first, because the page may leave any of them unset.
        connect(prepare_, &QAbstractButton::clicked, this, [this] {
            if (onPrepare) onPrepare();
        });
    }
    calendar_ = smallButton(QStringLiteral("В календарь"), kit::Button::Kind::Inverse, buttons);
    calendar_->setObjectName(QStringLiteral("eventCalendar"));
    flow->addWidget(calendar_);
    open_ = smallButton(QStringLiteral("Открыть запись"), kit::Button::Kind::Text, buttons);
    open_->setObjectName(QStringLiteral("eventOpen"));
    open_->setInk(kit::Role::AccentText);
    flow->addWidget(open_);
    column->addWidget(buttons);

    connect(remove_, &QAbstractButton::clicked, this, [this] {
        if (onRemove) onRemove();
    });
    connect(open_, &QAbstractButton::clicked, this, [this] {
        if (onOpen) onOpen();
    });
    // Whether a calendar program took the event is its own business: nothing is said here either way.
    connect(calendar_, &QAbstractButton::clicked, this,
            [this] { core::launch([](EventItem e) -> QCoro::Task<> { co_await CalendarService::add(e); }(event_)); });
}

// ---- TaskRow ----

QString TaskRow::metaText(const TaskItem& task) {
    // forMe takes precedence over the assignee, and blank assignee or due text is dropped. For
    // example, forMe with due text "завтра" gives "Вам · завтра", and a blank assignee with no due
    // text gives an empty string, for which the constructor adds no meta line.
    QStringList parts;
    if (task.forMe) parts << QStringLiteral("Вам");
    else if (task.assignee && !task.assignee->trimmed().isEmpty()) parts << task.assignee->trimmed();
    if (task.dueText && !task.dueText->trimmed().isEmpty()) parts << task.dueText->trimmed();
    return parts.join(QStringLiteral(" · "));
}

TaskRow::TaskRow(TaskItem task, QWidget* parent)
    : kit::Card(parent, kit::Card::Kind::Outlined, s::kCardRadius), task_(std::move(task)) {
    setObjectName(QStringLiteral("todayTask"));
    setContentsMargins(s::kTaskPaddingLeft, s::kTaskPaddingV, s::kTaskPaddingH, s::kTaskPaddingV);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(s::kTaskGap);

    // No click handler is connected here; the page reaches this button through doneButton().
    done_ = new kit::IconButton(QStringLiteral("radio_button_unchecked"), QStringLiteral("Отметить выполненной"), this);
    done_->setObjectName(QStringLiteral("taskDone"));
    done_->setInk(kit::Role::Teal);
    done_->setDiameter(s::kDoneDiameter);
    row->addWidget(done_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s::kTaskLineGap);
    auto* text = new kit::TextLabel(task_.text, kit::text(s::kTaskTextPx, 700, kit::Role::Text, 1.3), this);
    text->setObjectName(QStringLiteral("taskText"));
    text->setMaxLines(2);
    column->addWidget(text);
    const QString meta = metaText(task_);
    if (!meta.isEmpty()) {
        auto* line = new kit::TextLabel(meta, kit::text(m::smallPx, 500, kit::Role::Muted), this);
        line->setObjectName(QStringLiteral("taskMeta"));
        line->setMaxLines(1);
        column->addWidget(line);
    }
    row->addLayout(column, 1);

    // Only a task with a recording id gets the chevron and becomes clickable, and a tap passes
    // that id to onOpen; any other row stays inert.
    if (task_.recordingId) {
        chevron_ = new kit::Icon(QStringLiteral("chevron_right"), m::iconSize, kit::Role::Muted, this);
        chevron_->setObjectName(QStringLiteral("taskChevron"));
        row->addWidget(chevron_, 0, Qt::AlignVCenter);
        setClickable(true);
        connect(this, &kit::Card::clicked, this, [this] {
            if (onOpen) onOpen(*task_.recordingId);
        });
    }
}

}  // namespace app
