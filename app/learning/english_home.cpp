/*
 * The English learning screen and its home page. EnglishScreen reads the user's profile once and
 * then shows one child at a time: a progress ring while reading, an error text, the setup form
 * (when there is no profile or the user asked to edit it) or EnglishHome. EnglishHome builds a
 * header, week stats, the schedule line, the mode cards and short lists of unlearned mistakes and
 * words. Sessions and items arrive from two coroutines started together, and each arrival rebuilds
 * the whole body. A generation counter drops replies from an older reload, and each item change
 * reloads both lists when it succeeds.
 */
#include "app/learning/english_home.h"

#include "app/data/repo/repo.h"
#include "app/learning/english_setup.h"
#include "app/learning/english_tables.h"
#include "app/learning/learning_style.h"
#include "app/routes/routes.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The third argument sets the lowest level the category prints by default, so the qCWarning lines
// in this file stay silent unless logging rules enable them.
Q_LOGGING_CATEGORY(lcLearning, "kelvora.learning", QtCriticalMsg)

}  // namespace

namespace english {

// Counts talks and seconds from the last seven days, and a streak of consecutive local days up to
// today that have any talk. Example: talks today and yesterday but none the day before give streak
// 2. Talks only yesterday give streak 0, because the walk starts at today.
WeekStats weekStats(const QList<QJsonObject>& sessions, const QDateTime& now) {
    WeekStats s;
    // 604800 is 7 × 86400 seconds. The test below is strictly "after", so a row stamped exactly a
    // week ago is left out.
    const QDateTime since = now.addSecs(-604800);
    qint64 seconds = 0;
    QSet<QDate> dates;
    for (const QJsonObject& row : sessions) {
        QDateTime at;
        try {
            at = core::json::parseIso(row.value(QStringLiteral("created_at")).toString());
        } catch (...) {
            qCWarning(lcLearning) << "talk time not read:" << core::errorText(std::current_exception());
            continue;  // a row without a readable time counts nowhere
        }
        // Dates are taken from every readable row, not only this week's, so the streak can run
        // longer than seven days.
        dates.insert(at.toLocalTime().date());
        if (at > since) {
            ++s.talks;
            std::optional<qint64> secs;
            try {
                secs = core::json::wholeNumber(row, QStringLiteral("seconds"));
            } catch (...) {
                qCWarning(lcLearning) << "talk length not read:" << core::errorText(std::current_exception());
            }
            // A length that cannot be read adds nothing, but the talk is still counted.
            seconds += secs.value_or(0);
        }
    }
    // Rounds to the nearest minute, halves away from zero: 90 s gives 1.5, which becomes 2; 89 s
    // becomes 1.
    s.minutes = int(std::llround(double(seconds) / 60.0));
    for (QDate d = now.toLocalTime().date(); dates.contains(d); d = d.addDays(-1)) ++s.streak;
    return s;
}

// Days are numbers 1 to 7 that index weekdays(). They are sorted, and numbers outside that range
// are dropped. Example: days {3, 1}, time "19:00", minutes 30 give weekday 1, weekday 3, then " в
// 19:00 · 30 мин". An empty or missing time leaves out the " в …" part.
QString scheduleText(const EnglishProfile& p) {
    if (p.days.isEmpty()) return QStringLiteral("Расписание не задано");
    QList<int> days = p.days;
    std::sort(days.begin(), days.end());
    QStringList names;
    for (int d : days)
        if (d >= 1 && d <= 7) names << weekdays().at(d - 1);
    QString out = names.join(QStringLiteral(", "));
    if (p.time && !p.time->isEmpty()) out += QStringLiteral(" в ") + *p.time;
    return out + QStringLiteral(" · %1 мин").arg(p.minutes);
}

// Only the JSON value true counts as learned. A missing field, false, or a number such as 1 all
// leave the item in the list.
QList<QJsonObject> unlearned(const QList<QJsonObject>& items, const QString& type) {
    QList<QJsonObject> out;
    for (const QJsonObject& i : items)
        if (i.value(QStringLiteral("type")).toString() == type && i.value(QStringLiteral("learned")) != QJsonValue(true))
            out << i;
    return out;
}

}  // namespace english

namespace {

using namespace learning_style;

// The most rows each list shows: the first 5 mistakes and the first 12 words, in the order the
// rows arrived.
constexpr int kMistakes = 5;
constexpr int kWords = 12;

// A rounded panel: card fill and line outline, or tinted and outlined in the accent when highlighted.
class Panel : public QWidget {
public:
    // The tap handler is optional. Only a panel that has one shows the hand cursor and reacts to a
    // click.
    explicit Panel(bool highlight = false, std::function<void()> onTap = {})
        : highlight_(highlight), onTap_(std::move(onTap)) {
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The 0.75 inset is half of the widest stroke (1.5 px), so the highlighted outline is not
        // clipped at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kPanelRadius, kPanelRadius);
        QColor fill = kit::color(kit::Role::Card);
        if (highlight_) {
            fill = kit::color(kit::Role::Accent);
            fill.setAlphaF(kit::style().dark ? kModeTintDark : kModeTintLight);
        }
        p.fillPath(path, fill);
        p.strokePath(path, QPen(kit::color(highlight_ ? kit::Role::Accent : kit::Role::Line), highlight_ ? 1.5 : 1));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts only on a left-button release inside the panel, so letting go after moving off it
        // does nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

private:
    bool highlight_;
    std::function<void()> onTap_;
};

// A shape filled behind its content: the mode icon's accent-tinted square, the "скоро" pill.
class Backdrop : public QWidget {
public:
    Backdrop(kit::Role role, double alpha, double radius) : role_(role), alpha_(alpha), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = kit::color(role_);
        c.setAlphaF(alpha_);
        QPainterPath path;
        // A negative radius means half the height, which gives the pill shape with fully round
        // ends.
        const double r = radius_ < 0 ? height() / 2.0 : radius_;
        path.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(path, c);
    }

private:
    kit::Role role_;
    double alpha_;
    double radius_;
};

// The object name goes on the value label, not on the tile, so the number can be found by name.
QWidget* statTile(int value, const QString& label, const QString& name) {
    auto* tile = new Panel;
    auto* col = new QVBoxLayout(tile);
    col->setContentsMargins(kStatPadding, kStatPadding, kStatPadding, kStatPadding);
    auto* v = new kit::TextLabel(QString::number(value), kit::display(kStatValuePx));
    v->setObjectName(name);
    col->addWidget(v);
    col->addWidget(new kit::TextLabel(label, kit::text(kStatLabelPx, 400, kit::Role::Muted)));
    return tile;
}

}  // namespace

// The page's content lives in holder, inside the scroll area, with body_ as its only child. The
// first redraw runs before any data arrives, so stats show zeros and no lists appear until reload
// answers.
EnglishHome::EnglishHome(EnglishProfile profile, std::function<void()> onEdit, QWidget* parent)
    : QWidget(parent), profile_(std::move(profile)), onEdit_(std::move(onEdit)) {
    setObjectName(QStringLiteral("englishHome"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget;
    box_ = new QVBoxLayout(holder);
    box_->setContentsMargins(kHomeMargins);
    auto* scroll = pageScroll({}, holder);
    // A window narrower than the column scrolls it sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);
    redraw();
    reload();
}

void EnglishHome::reload() {
    // Raising the generation makes both coroutines of any earlier reload return without touching
    // the page. pending_ starts again at 2 for the two reads below, and only replies of the
    // current generation lower it.
    const int gen = ++generation_;
    ++loads_;
    pending_ = 2;
    core::launch(this, readSessions(this, gen), {});
    core::launch(this, readItems(this, gen), {});
}

QCoro::Task<> EnglishHome::readSessions(QPointer<EnglishHome> self, int gen) {
    std::optional<QList<QJsonObject>> rows;
    try {
        rows = co_await Repo::englishSessions();
    } catch (...) {
        qCWarning(lcLearning) << "talks not read:" << core::errorText(std::current_exception());
    }
    // A failed read reaches this point with no rows. It still replaces the earlier data, so the
    // stats drop to zeros and the lists disappear instead of keeping stale values.
    if (!self || gen != self->generation_) co_return;
    self->sessions_ = rows;
    --self->pending_;
    self->redraw();
}

QCoro::Task<> EnglishHome::readItems(QPointer<EnglishHome> self, int gen) {
    std::optional<QList<QJsonObject>> rows;
    try {
        rows = co_await Repo::englishItems();
    } catch (...) {
        qCWarning(lcLearning) << "mistakes and words not read:" << core::errorText(std::current_exception());
    }
    if (!self || gen != self->generation_) co_return;
    self->items_ = rows;
    --self->pending_;
    self->redraw();
}

// Awaits a change to one item. Only on success are sessions and items read again; a failure is
// only logged.
QCoro::Task<> EnglishHome::applyChange(QPointer<EnglishHome> self, QCoro::Task<> change) {
    try {
        co_await std::move(change);
    } catch (...) {
        qCWarning(lcLearning) << "item not changed:" << core::errorText(std::current_exception());
        co_return;  // nothing shown, nothing reloaded
    }
    if (self) self->reload();
}

// When the free-talk route calls back, the page reloads so that the new talk shows in the stats.
// The QPointer guards against this page being gone by then.
void EnglishHome::startTalk() {
    QPointer<EnglishHome> self(this);
    routes::openFreeTalk(this, [self] {
        if (self) self->reload();
    });
}

// For a mistake, the title is the "fix" and the struck-out subtitle is the original "text". For a
// word, the title is "text" and the subtitle is "fix", which is left out when empty. Both buttons
// act on the item's "id".
QWidget* EnglishHome::itemRow(const QJsonObject& item, ItemKind kind) {
    const bool mistake = kind == ItemKind::Mistake;
    auto* row = new Panel;
    row->setObjectName(mistake ? QStringLiteral("englishMistake") : QStringLiteral("englishWord"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(kItemPadding);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kItemTextGap);
    const QString text = item.value(QStringLiteral("text")).toString();
    const QString fix = item.value(QStringLiteral("fix")).toString();
    auto* title = new kit::TextLabel(mistake ? fix : text, kit::text(kit::metrics::bodyPx, 700));
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    const QString sub = mistake ? text : fix;
    if (!sub.isEmpty()) {
        auto* s = new kit::TextLabel(sub, kit::text(kItemSubtitlePx, 400, kit::Role::Muted));
        s->setObjectName(QStringLiteral("subtitle"));
        s->setStrikeOut(mistake);
        texts->addWidget(s);
    }
    h->addLayout(texts, 1);
    const QString id = item.value(QStringLiteral("id")).toString();
    // Each button hands its change to applyChange under this page, so the reload after a change
    // happens only if the page still exists.
    auto act = [this](QCoro::Task<> change) { core::launch(this, applyChange(this, std::move(change)), {}); };
    auto* learned = new kit::IconButton(QStringLiteral("check_circle"),
                                        mistake ? QStringLiteral("Уже получается") : QStringLiteral("Выучил"));
    learned->setObjectName(QStringLiteral("englishLearned"));
    learned->setInk(kit::Role::AccentText);
    connect(learned, &QAbstractButton::clicked, this, [act, id] { act(Repo::englishItemLearned(id)); });
    h->addWidget(learned);
    auto* remove = new kit::IconButton(QStringLiteral("close"), QStringLiteral("Убрать"));
    remove->setObjectName(QStringLiteral("englishRemove"));
    remove->setDiameter(kItemRemove);
    remove->setInk(kit::Role::Muted);
    connect(remove, &QAbstractButton::clicked, this, [act, id] { act(Repo::englishItemDelete(id)); });
    h->addWidget(remove);
    return row;
}

// Rebuilds the whole body from profile_, sessions_ and items_. The old body is hidden and detached
// at once, so the new one takes its place in box_. It is deleted later, not at once, so no widget
// is destroyed while an event may still be reaching it.
void EnglishHome::redraw() {
    if (body_) {
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new QWidget;
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kHomeGap);

    auto* header = new QHBoxLayout;
    header->setSpacing(kHeaderGap);
    header->addWidget(new OrviOrb(kHomeOrb, {.glow = true}));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(kHeaderTitleGap);
    titles->addWidget(new kit::TextLabel(QStringLiteral("English с Орви"), kit::display(kHomeTitlePx)));
    auto* sub = new kit::TextLabel(english::levelTitle(profile_.level) + QStringLiteral(" · ") +
                                       english::goalTitle(profile_.goal),
                                   kit::text(kHomeMutedPx, 400, kit::Role::Muted));
    sub->setObjectName(QStringLiteral("englishLevelGoal"));
    titles->addWidget(sub);
    header->addLayout(titles, 1);
    auto* edit = new kit::IconButton(QStringLiteral("tune"), QStringLiteral("Настройки"));
    edit->setObjectName(QStringLiteral("englishSettings"));
    connect(edit, &QAbstractButton::clicked, this, [this] {
        // Queued: onEdit makes the screen replace this page. Running it after the click has
        // returned keeps that replacement out of the button's own signal.
        if (onEdit_) QMetaObject::invokeMethod(this, onEdit_, Qt::QueuedConnection);
    });
    header->addWidget(edit);
    col->addLayout(header);

    // Until sessions arrive, or after a failed read, the stats are computed from an empty list and
    // so are all zero.
    stats_ = english::weekStats(sessions_.value_or(QList<QJsonObject>()), core::now());
    auto* stats = new QHBoxLayout;
    stats->setSpacing(kStatGap);
    stats->addWidget(statTile(stats_.minutes, QStringLiteral("мин за неделю"), QStringLiteral("englishMinutes")), 1);
    stats->addWidget(statTile(stats_.talks, QStringLiteral("занятий за неделю"), QStringLiteral("englishTalks")), 1);
    stats->addWidget(statTile(stats_.streak, QStringLiteral("дней подряд"), QStringLiteral("englishStreak")), 1);
    col->addLayout(stats);

    auto* sched = new QHBoxLayout;
    sched->setSpacing(kScheduleGap);
    sched->addWidget(new kit::Icon(QStringLiteral("event_repeat"), kScheduleIcon, kit::Role::Muted));
    auto* schedText = new kit::TextLabel(english::scheduleText(profile_), kit::text(kHomeMutedPx, 400, kit::Role::Muted));
    schedText->setObjectName(QStringLiteral("englishSchedule"));
    sched->addWidget(schedText, 1);
    col->addLayout(sched);

    struct Mode {
        QString icon, title, description;
        bool live;
    };
    // Only the first mode is live. It is highlighted, tappable and ends with a chevron; the others
    // get a "скоро" badge and no tap handler.
    const QList<Mode> modes{
        {QStringLiteral("record_voice_over"), QStringLiteral("Просто поговорить"),
         QStringLiteral("Свободный разговор на любую тему — когда есть свободная минутка"), true},
        {QStringLiteral("theater_comedy"), QStringLiteral("Ролевые игры"),
         QStringLiteral("Кафе, аэропорт, собеседование, созвон с командой…"), false},
        {QStringLiteral("menu_book"), QStringLiteral("Занятие по программе"),
         QStringLiteral("Новые слова → практика → итог, по вашему уровню и цели"), false},
        {QStringLiteral("quiz"), QStringLiteral("Тест уровня"),
         QStringLiteral("Узнать свой уровень: вопросы и короткий разговор"), false},
    };
    for (const Mode& m : modes) {
        QPointer<EnglishHome> self(this);
        // The tap is queued and guarded twice, because startTalk opens another route and the card
        // may be rebuilt or gone by the time it runs.
        auto* card = new Panel(m.live, m.live ? std::function<void()>([self] {
            if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->startTalk(); }, Qt::QueuedConnection);
        }) : std::function<void()>());
        card->setObjectName(m.live ? QStringLiteral("englishTalk") : QStringLiteral("englishSoon"));
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(kModePadding, kModePadding, kModePadding, kModePadding);
        h->setSpacing(kModeGap);
        auto* square = new Backdrop(kit::Role::Accent, 0.15, kModeIconRadius);
        square->setFixedSize(kModeIconBox, kModeIconBox);
        auto* sq = new QVBoxLayout(square);
        sq->setContentsMargins(0, 0, 0, 0);
        sq->addWidget(new kit::Icon(m.icon, kModeIcon, kit::Role::AccentText), 0, Qt::AlignCenter);
        h->addWidget(square, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(kModeTextGap);
        auto* top = new QHBoxLayout;
        top->setSpacing(kModeTitleGap);
        top->addWidget(new kit::TextLabel(m.title, kit::text(kModeTitlePx, 800)));
        if (!m.live) {
            auto* pill = new Backdrop(kit::Role::Line, 1.0, -1);
            auto* pl = new QHBoxLayout(pill);
            pl->setContentsMargins(kBadgePaddingH, kBadgePaddingV, kBadgePaddingH, kBadgePaddingV);
            auto* badge = new kit::TextLabel(QStringLiteral("скоро"), kit::text(kBadgePx, 600, kit::Role::Muted));
            badge->setObjectName(QStringLiteral("englishSoonBadge"));
            pl->addWidget(badge);
            top->addWidget(pill, 0, Qt::AlignVCenter);
        }
        top->addStretch(1);
        texts->addLayout(top);
        texts->addWidget(new kit::TextLabel(m.description, kit::text(kHomeMutedPx, 400, kit::Role::Muted, kModeTextLineHeight)));
        h->addLayout(texts, 1);
        if (m.live) h->addWidget(new kit::Icon(QStringLiteral("chevron_right"), kModeChevron, kit::Role::Muted), 0, Qt::AlignVCenter);
        // Every child ignores the mouse, so a click anywhere on the card reaches the Panel's
        // release handler.
        for (auto* child : card->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(card);
    }

    // The lists appear only once items have been read. A list with no unlearned entries also drops
    // its heading and spacing.
    if (items_) {
        const QList<QJsonObject> mistakes = english::unlearned(*items_, QStringLiteral("mistake"));
        if (!mistakes.isEmpty()) {
            col->addSpacing(kListAbove);
            col->addWidget(new kit::TextLabel(QStringLiteral("Над чем работаем"), kit::display(kListTitlePx)));
            for (int i = 0; i < std::min<int>(kMistakes, int(mistakes.size())); ++i) col->addWidget(itemRow(mistakes[i], ItemKind::Mistake));
        }
        const QList<QJsonObject> words = english::unlearned(*items_, QStringLiteral("word"));
        if (!words.isEmpty()) {
            col->addSpacing(kListAbove);
            col->addWidget(new kit::TextLabel(QStringLiteral("Мои слова"), kit::display(kListTitlePx)));
            for (int i = 0; i < std::min<int>(kWords, int(words.size())); ++i) col->addWidget(itemRow(words[i], ItemKind::Word));
        }
    }
    col->addStretch(1);
    box_->addWidget(body_);
    body_->show();
}

EnglishScreen::EnglishScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("englishScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    showState();
    core::launch(this, readProfile(this), {});
}

// An empty profile with no exception means there is none yet, and showState then opens setup. An
// exception keeps its text to show as the error.
QCoro::Task<> EnglishScreen::readProfile(QPointer<EnglishScreen> self) {
    std::optional<EnglishProfile> p;
    QString error;
    bool failed = false;
    try {
        p = co_await Repo::englishProfile();
    } catch (...) {
        error = core::errorText(std::current_exception());
        failed = true;
    }
    if (!self) co_return;
    self->load_ = failed ? Load::Failed : Load::Done;
    self->error_ = error;
    self->profile_ = p;
    self->showState();
}

// Keeps exactly one child in the screen's layout. The previous one is detached and deleted later,
// so a callback still running inside it finishes first.
void EnglishScreen::place(QWidget* w) {
    if (current_) {
        current_->hide();
        current_->setParent(nullptr);
        current_->deleteLater();
    }
    current_ = w;
    layout()->addWidget(w);
    w->show();
}

void EnglishScreen::showState() {
    if (load_ == Load::Running) {
        auto* wrap = new QWidget;
        auto* c = new QVBoxLayout(wrap);
        c->addWidget(new kit::ProgressRing, 0, Qt::AlignCenter);
        place(wrap);
        return;
    }
    if (load_ == Load::Failed) {
        auto* msg = new kit::TextLabel(QStringLiteral("Не удалось загрузить: ") + error_,
                                       kit::text(kit::metrics::bodyPx, 400, kit::Role::Danger));
        msg->setObjectName(QStringLiteral("englishError"));
        msg->setAlignment(Qt::AlignCenter);
        auto* wrap = new QWidget;
        auto* c = new QVBoxLayout(wrap);
        c->setContentsMargins(kErrorPadding, kErrorPadding, kErrorPadding, kErrorPadding);
        c->addWidget(msg, 0, Qt::AlignCenter);
        place(wrap);
        return;
    }
    QPointer<EnglishScreen> self(this);
    // Setup is shown when there is no profile or the user asked to edit. Cancel is offered only
    // when a profile exists, so the first setup cannot be dismissed.
    if (!profile_ || editing_) {
        std::function<void()> cancel;
        if (profile_)
            cancel = [self] {
                if (!self) return;
                self->editing_ = false;
                QMetaObject::invokeMethod(self, [self] { if (self) self->showState(); }, Qt::QueuedConnection);
            };
        place(new EnglishSetup(profile_,
                               [self](const EnglishProfile& saved) {
                                   if (!self) return;
                                   self->editing_ = false;
                                   self->profile_ = saved;
                                   // Saving stores the profile here before switching back. The
                                   // switch is queued so the setup form is not replaced while its
                                   // own callback is still running.
                                   QMetaObject::invokeMethod(self, [self] { if (self) self->showState(); },
                                                             Qt::QueuedConnection);
                               },
                               cancel));
        return;
    }
    // Called from the home's queued settings handler, so switching to the setup form right away
    // does not happen inside the button's click.
    place(new EnglishHome(*profile_, [self] {
        if (!self) return;
        self->editing_ = true;
        self->showState();
    }));
}

}  // namespace app
