// The summary tab: the summary text, its dated events, the key points by kind, the assistant's explanations, the
// sections with their board photos, the photos of no section, decisions, responsibilities and open questions.
// Every text of the summary is shown as plain text.
#include "app/data/calendar/calendar.h"
#include "app/result/figure_card.h"
#include "app/result/ready_style.h"
#include "app/result/result_tabs.h"
#include "core/json.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/icon.h"
#include "kit/text.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>

namespace app {

using namespace ready_style::summary_tab;

namespace {

// A staged tab builds this many pieces at once (more than a screenful: the summary, the first events and key
// points), and the rest in turns of the event loop of at most kStagedStepNs each.
constexpr std::size_t kFirstPieces = 8;
constexpr qint64 kStagedStepNs = 3'000'000;
constexpr int kStagedWaitMs = 100;

// ---- pieces ----

// A plain text that can be selected and copied, with the kit's line height; it takes the column's width.
kit::TextLabel* selectable(const QString& text, kit::TextStyle style, QWidget* parent) {
    auto* t = new kit::TextLabel(text, std::move(style), parent);
    t->setSelectable(true);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    t->setSizePolicy(sp);
    return t;
}

// A rounded box behind a piece: a fill (or a gradient to a second colour) and a border, each from a role at an
// opacity, so it follows a change of theme.
struct BoxLook {
    kit::Role fill;
    double fillAlpha = 1;
    std::optional<kit::Role> gradientTo;
    kit::Role border = kit::Role::Line;
    double borderAlpha = 1;
    int radius = kit::metrics::cardRadiusMedium;
};

class Box : public QWidget {
public:
    Box(BoxLook look, QWidget* parent) : QWidget(parent), look_(look) {
        kit::styleRevision().subscribe(this, [this](int) { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, look_.radius, look_.radius);
        QColor fill = kit::color(look_.fill);
        fill.setAlphaF(fill.alphaF() * look_.fillAlpha);
        if (look_.gradientTo) {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, fill);
            g.setColorAt(kEventGradientEnd, kit::color(*look_.gradientTo));
            p.fillPath(path, g);
        } else {
            p.fillPath(path, fill);
        }
        QColor border = kit::color(look_.border);
        border.setAlphaF(border.alphaF() * look_.borderAlpha);
        p.strokePath(path, QPen(border, 1));
    }

private:
    BoxLook look_;
};

// An event: its icon, title and date, and the calendar button at the right; on a narrow card the button goes
// under the texts, so a long title keeps its width.
class EventCard : public Box {
public:
    explicit EventCard(QWidget* parent)
        : Box({.fill = kit::Role::Tint, .gradientTo = kit::Role::Card, .border = kit::Role::TintLine, .radius = kEventRadius},
              parent),
          grid_(new QGridLayout(this)) {
        grid_->setContentsMargins(kEventMargins);
        grid_->setHorizontalSpacing(kEventColumnGap);
        grid_->setVerticalSpacing(kEventRowGap);
        grid_->setColumnStretch(1, 1);
    }
    void place(QWidget* icon, QLayout* texts, QWidget* button) {
        button_ = button;
        grid_->addWidget(icon, 0, 0, Qt::AlignVCenter);
        grid_->addLayout(texts, 0, 1);
        arrange(false);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        Box::resizeEvent(e);
        arrange(width() < kEventNarrowFrom);
    }

private:
    void arrange(bool narrow) {
        if (!button_ || (narrow == narrow_ && grid_->indexOf(button_) >= 0)) return;
        narrow_ = narrow;
        grid_->removeWidget(button_);
        if (narrow) grid_->addWidget(button_, 1, 1, Qt::AlignLeft);
        else grid_->addWidget(button_, 0, 2, Qt::AlignVCenter);
    }
    QGridLayout* grid_;
    QWidget* button_ = nullptr;
    bool narrow_ = false;
};

kit::TextLabel* label(const QString& text, kit::TextStyle style, QWidget* parent) {
    return new kit::TextLabel(text, std::move(style), parent);
}

kit::TextStyle italic(kit::TextStyle s) {
    s.font.setItalic(true);
    return s;
}

// A block heading: the display face, muted.
QWidget* heading(const QString& text, QWidget* parent) {
    auto* h = label(text, kit::display(kHeadingPx, kHeadingWeight, kit::Role::Muted), parent);
    h->setObjectName(QStringLiteral("summaryHeading"));
    return h;
}

// A bullet line: "•  " in the accent colour before the line's first row, and the line as selectable text beside
// it. One widget, not a row of two: a summary holds dozens of them, and each widget costs its polish and layout.
class BulletText : public kit::TextLabel {
public:
    BulletText(const QString& text, QWidget* parent)
        : kit::TextLabel(text, kit::text(kBodyPx, 400, kit::Role::Text, kBodyLineHeight), parent),
          mark_(kit::text(kBodyPx, 700, kit::Role::Accent, kBodyLineHeight)) {
        setObjectName(QStringLiteral("summaryBullet"));
        setSelectable(true);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        // As wide as the bullet's own label was, so the lines stand where they stood.
        setContentsMargins(qCeil(QFontMetricsF(mark_.font).horizontalAdvance(kMark)) + 1, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        kit::TextLabel::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(mark_.font);
        p.setPen(mark_.ink.resolve());
        // On the first row's baseline, centred in its line box as the text beside it is.
        const QFontMetricsF fm(mark_.font);
        const double step = mark_.lineHeight * mark_.font.pixelSize();
        p.drawText(QPointF(0, (step - fm.height()) / 2 + fm.ascent()), kMark);
    }

private:
    static inline const QString kMark = QStringLiteral("•  ");
    kit::TextStyle mark_;
};

QString eventIcon(const QString& kind) {
    if (kind == QLatin1String("test")) return QStringLiteral("quiz");
    if (kind == QLatin1String("homework")) return QStringLiteral("menu_book");
    if (kind == QLatin1String("meeting")) return QStringLiteral("groups");
    if (kind == QLatin1String("deadline")) return QStringLiteral("flag");
    return QStringLiteral("event");
}

// The seconds of an explanation's "t_sec": a number made whole; anything else gives none (and so no mark).
std::optional<qint64> wholeSeconds(const QJsonValue& v) {
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
    const double d = std::trunc(v.toDouble());
    if (std::fabs(d) >= 9.0e15) return std::nullopt;
    return static_cast<qint64>(d);
}

}  // namespace

struct SummaryTab::Impl {
    SummaryTab* tab;
    std::optional<Summary> summary;
    QString title;
    SeekFn onSeek;
    QVBoxLayout* col = nullptr;
    // The pieces still to be built, in order (a staged tab), and the turn of the event loop that builds them.
    std::deque<std::function<void()>> rest;
    QTimer* later = nullptr;

    void build(bool staged);
    void buildLater();
    QWidget* event(const EventItem& e);
    QWidget* point(const KeyPoint& k);
    QWidget* explanations(const QJsonArray& items);
    QWidget* section(const QString& title, const QStringList& items, const QList<Figure>& figures);
    // A block of its own, spaced from the one before.
    void add(QWidget* w) {
        if (col->count() > 0) col->addSpacing(kBlockGap);
        col->addWidget(w);
    }
    QWidget* block(QWidget* parent = nullptr) {
        auto* w = new QWidget(parent ? parent : tab);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(kRowGap);
        return w;
    }
};

QWidget* SummaryTab::Impl::event(const EventItem& e) {
    auto* card = new EventCard(tab);
    card->setObjectName(QStringLiteral("eventCard"));
    auto* icon = new kit::Icon(eventIcon(e.kind), kit::metrics::iconSize, kit::Role::AccentText, card);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kEventTextGap);
    texts->addWidget(label(e.title, kit::text(kEventTitlePx, 700, kit::Role::Text, kEventTitleLineHeight), card));
    texts->addWidget(label(fmtEventDate(e), kit::text(kEventDatePx, 500, kit::Role::TintText), card));
    auto* add = new kit::Button(QStringLiteral("В календарь"), kit::Button::Kind::Filled, card);
    add->setObjectName(QStringLiteral("calendarButton"));
    add->setHeight(kit::metrics::buttonHeightSmall);
    add->setLabelFont(kit::metrics::smallPx, 700);
    card->place(icon, texts, add);
    const QString source = title;
    QObject::connect(add, &QAbstractButton::clicked, card, [e, source] {
        // Whether a calendar program took it is not shown here.
        core::launch([](EventItem ev, QString t) -> QCoro::Task<> { co_await CalendarService::add(ev, t); }(e, source));
    });
    return card;
}

QWidget* SummaryTab::Impl::point(const KeyPoint& k) {
    auto* row = new QWidget(tab);
    row->setObjectName(QStringLiteral("keyPoint"));
    row->setProperty("kind", k.kind);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(kPointGap);
    QWidget* body = nullptr;
    if (k.kind == QLatin1String("definition")) {
        body = label(k.text, kit::text(kBodyPx, 700, kit::Role::Info, kBodyLineHeight), row);
    } else if (k.kind == QLatin1String("formula")) {
        auto* box = new Box({.fill = kit::Role::Card, .border = kit::Role::Text, .borderAlpha = kFormulaBorderAlpha,
                             .radius = kFormulaRadius},
                            row);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(kFormulaPadding);
        v->addWidget(selectable(k.text, kit::text(kBodyPx, 700, kit::Role::Text, kBodyLineHeight), box));
        body = box;
    } else if (k.kind == QLatin1String("example")) {
        body = label(k.text, italic(kit::text(kBodyPx, 400, kit::Role::Muted, kBodyLineHeight)), row);
    } else if (k.kind == QLatin1String("important")) {
        auto* box = new Box({.fill = kit::Role::Danger, .fillAlpha = kImportantFillAlpha, .border = kit::Role::Danger,
                             .borderAlpha = kImportantBorderAlpha, .radius = kImportantRadius},
                            row);
        auto* v = new QHBoxLayout(box);
        v->setContentsMargins(kImportantPadding);
        v->setSpacing(kit::metrics::spacing);
        auto* star = new kit::Icon(QStringLiteral("star"), kStarPx, kit::Role::Danger, box);
        v->addWidget(star, 0, Qt::AlignTop);
        v->addWidget(label(k.text, kit::text(kBodyPx, 700, kit::Role::Danger, kImportantLineHeight), box), 1);
        body = box;
    } else if (k.kind == QLatin1String("mistake")) {
        body = label(QStringLiteral("Частая ошибка: ") + k.text,
                     kit::text(kBodyPx, 600, kit::Role::Success, kBodyLineHeight), row);
    } else {
        body = label(k.text, kit::text(kBodyPx, 400, kit::Role::Text, kBodyLineHeight), row);
    }
    h->addWidget(body, 1);
    if (auto* mark = TimeMark::make(k.tSec, onSeek, row)) h->addWidget(mark, 0, Qt::AlignTop);
    return row;
}

QWidget* SummaryTab::Impl::explanations(const QJsonArray& items) {
    auto* card = new Box({.fill = kit::Role::Card, .border = kit::Role::Line, .radius = kit::metrics::cardRadiusMedium}, tab);
    card->setObjectName(QStringLiteral("explanations"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(kit::metrics::cardPadding, kit::metrics::cardPadding, kit::metrics::cardPadding,
                          kit::metrics::cardPadding);
    v->setSpacing(kRowGap);
    auto* head = new QHBoxLayout;
    head->setSpacing(kit::metrics::spacing);
    head->addWidget(new kit::Icon(QStringLiteral("help_outline"), kExplanationsIconPx, kit::Role::AccentText, card));
    head->addWidget(label(QStringLiteral("Орви объясняет"), kit::display(kHeadingPx, kHeadingWeight), card), 1);
    v->addLayout(head);
    for (const QJsonValue& item : items) {
        const QJsonObject x = item.toObject();
        auto* entry = new QWidget(card);
        entry->setObjectName(QStringLiteral("explanation"));
        auto* ev = new QVBoxLayout(entry);
        ev->setContentsMargins(0, kExplanationTop, 0, 0);
        ev->setSpacing(kExplanationGap);
        auto* top = new QHBoxLayout;
        top->setSpacing(kit::metrics::spacing);
        auto* topic = label(core::json::textForm(x.value(QLatin1String("topic"))), kit::text(kBodyPx, 700), entry);
        topic->setObjectName(QStringLiteral("explanationTopic"));
        top->addWidget(topic, 1);
        if (auto* mark = TimeMark::make(wholeSeconds(x.value(QLatin1String("t_sec"))), onSeek, entry))
            top->addWidget(mark, 0, Qt::AlignTop);
        ev->addLayout(top);
        auto* answer = label(core::json::textForm(x.value(QLatin1String("answer"))),
                             kit::text(kBodyPx, 400, kit::Role::Text, kBodyLineHeight), entry);
        answer->setObjectName(QStringLiteral("explanationAnswer"));
        ev->addWidget(answer);
        v->addWidget(entry);
    }
    return card;
}

QWidget* SummaryTab::Impl::section(const QString& heading_, const QStringList& items, const QList<Figure>& figures) {
    auto* w = block();
    w->setObjectName(QStringLiteral("summarySection"));
    w->setProperty("title", heading_);
    auto* v = static_cast<QVBoxLayout*>(w->layout());
    v->addWidget(heading(heading_, w));
    for (const QString& item : items) v->addWidget(new BulletText(item, w));
    for (const Figure& f : figures) v->addWidget(new FigureCard(f, onSeek, w));
    return w;
}

void SummaryTab::Impl::build(bool staged) {
    col = new QVBoxLayout(tab);
    col->setContentsMargins(kit::metrics::pagePadding, kit::metrics::pagePadding, kit::metrics::pagePadding,
                            kit::metrics::pagePadding);
    col->setSpacing(0);
    if (!summary) {
        auto* empty = label(QStringLiteral("Итога нет"), kit::text(kBodyPx, 400, kit::Role::Muted), tab);
        empty->setObjectName(QStringLiteral("summaryEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        col->addSpacing(kBlockGap * 2);
        col->addWidget(empty);
        col->addSpacing(kBlockGap * 2);
        return;
    }
    // The pieces in their order, each a step; a row of a list is a step of its own, so a staged tab can stop
    // after the first rows of a long list.
    const Summary& s = *summary;
    std::deque<std::function<void()>> steps;
    if (!s.summary.isEmpty()) {
        steps.push_back([this] {
            auto* text = selectable(summary->summary, kit::text(kSummaryPx, 400, kit::Role::Text, kSummaryLineHeight), tab);
            text->setObjectName(QStringLiteral("summaryText"));
            add(text);
        });
    }
    if (!s.events.isEmpty()) {
        auto events = std::make_shared<QPointer<QWidget>>();
        steps.push_back([this, events] {
            *events = block();
            add(*events);
        });
        for (qsizetype i = 0; i < s.events.size(); ++i)
            steps.push_back([this, events, i] {
                if (*events) (*events)->layout()->addWidget(event(summary->events[i]));
            });
    }
    if (!s.keyPoints.isEmpty()) {
        auto points = std::make_shared<QPointer<QWidget>>();
        steps.push_back([this, points] {
            *points = block();
            (*points)->layout()->addWidget(heading(QStringLiteral("Главное"), *points));
            add(*points);
        });
        for (qsizetype i = 0; i < s.keyPoints.size(); ++i)
            steps.push_back([this, points, i] {
                if (*points) (*points)->layout()->addWidget(point(summary->keyPoints[i]));
            });
    }
    if (!s.explanations.isEmpty()) steps.push_back([this] { add(explanations(summary->explanations)); });

    // Each photo goes under the section it names; the others, those of no section included, under "С доски".
    QSet<QString> titles;
    for (const SummarySection& sec : s.sections) titles.insert(sec.title);
    for (const SummarySection& sec : s.sections) {
        QList<Figure> own;
        for (const Figure& f : s.figures)
            if (f.section && *f.section == sec.title) own.append(f);
        steps.push_back([this, sec, own] { add(section(sec.title, sec.items, own)); });
    }
    QList<Figure> loose;
    for (const Figure& f : s.figures)
        if (!f.section || !titles.contains(*f.section)) loose.append(f);
    if (!loose.isEmpty()) steps.push_back([this, loose] { add(section(QStringLiteral("С доски"), {}, loose)); });

    if (!s.decisions.isEmpty()) steps.push_back([this] { add(section(QStringLiteral("Решения"), summary->decisions, {})); });
    if (!s.responsibilities.isEmpty()) {
        QStringList lines;
        for (const QJsonValue& r : s.responsibilities) {
            const QJsonObject o = r.toObject();
            lines.append(core::json::textForm(o.value(QLatin1String("person"))) + QStringLiteral(" — ") +
                         core::json::textForm(o.value(QLatin1String("area"))));
        }
        steps.push_back([this, lines] { add(section(QStringLiteral("Кто за что отвечает"), lines, {})); });
    }
    if (!s.openQuestions.isEmpty())
        steps.push_back([this] { add(section(QStringLiteral("Открытые вопросы"), summary->openQuestions, {})); });

    const std::size_t now = staged ? std::min(kFirstPieces, steps.size()) : steps.size();
    for (std::size_t i = 0; i < now; ++i) steps[i]();
    steps.erase(steps.begin(), steps.begin() + std::ptrdiff_t(now));
    if (steps.empty()) return;
    rest = std::move(steps);
    later = new QTimer(tab);
    later->setSingleShot(true);
    QObject::connect(later, &QTimer::timeout, tab, [this] { buildLater(); });
    // The rest waits for the first frame (see paintEvent), or a moment when the tab is not painted.
    later->start(kStagedWaitMs);
}

// Pieces below the first screenful, added under what is shown, so nothing on screen moves.
void SummaryTab::Impl::buildLater() {
    QElapsedTimer clock;
    clock.start();
    while (!rest.empty() && clock.nsecsElapsed() < kStagedStepNs) {
        const std::function<void()> step = std::move(rest.front());
        rest.pop_front();
        step();
    }
    if (!rest.empty()) later->start(0);
}

SummaryTab::SummaryTab(std::optional<Summary> summary, QString title, SeekFn onSeek, QWidget* parent, Build build)
    : QWidget(parent), d(new Impl{this, std::move(summary), std::move(title), std::move(onSeek)}) {
    setObjectName(QStringLiteral("summaryTab"));
    // The column's layout gives the tab its height for a width (every piece wraps), which QWidget reports.
    d->build(build == Build::Staged);
}

bool SummaryTab::complete() const { return d->rest.empty(); }

void SummaryTab::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    // The first frame is on its way to the screen: the pieces below it follow from the next turn on.
    if (!d->rest.empty() && d->later && d->later->interval() != 0) d->later->start(0);
}

SummaryTab::~SummaryTab() { delete d; }

}  // namespace app
