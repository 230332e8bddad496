/*
 * Builds the three views of preparation material from JSON items, plus the free helpers that check
 * a quiz reply and format its source and verdict. Quiz keeps its position, score and current
 * choice, and rebuilds its whole scrolled body through render() after every answer or move. Cards
 * shows one real card widget, and the parent paints the neighbouring cards beside it. An event
 * filter on that card turns presses, drags and releases into a sideways slide offset or a flip,
 * and two animations drive the offset and the turn. TicketAnswers is built once in its constructor
 * and only toggles each ticket's folded answer afterwards.
 */
#include "app/learning/prepare_parts.h"

#include "app/learning/learning_style.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace app {

namespace {

using namespace learning_style;

// Returns a copy of the theme colour with its opacity replaced, for the tinted fills and outlines
// below.
QColor alpha(kit::Role r, double a) {
    QColor c = kit::color(r);
    c.setAlphaF(a);
    return c;
}

// A missing or non-array "options" gives an empty list; each entry goes through QVariant, so a
// number becomes its text form.
QStringList optionsOf(const QJsonObject& item) {
    QStringList out;
    for (const QJsonValue& v : item.value(QStringLiteral("options")).toArray()) out << v.toVariant().toString();
    return out;
}

// Goes through QVariant, so a numeric string such as "2" gives 2, and a missing or unreadable
// value gives 0.
int answerOf(const QJsonObject& item) { return item.value(QStringLiteral("answer")).toVariant().toInt(); }

// A quiz option: the letter and the text, painted by the answer's state.
class OptionTile : public QAbstractButton {
public:
    // The letter is 'A' plus pos (0 gives A, 2 gives C); height-for-width lets long option text
    // wrap and make the tile taller.
    OptionTile(int pos, const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("quizOption"));
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kOptionPaddingH, kOptionPaddingV, kOptionPaddingH, kOptionPaddingV);
        row->setSpacing(kOptionGap);
        auto* letter = new kit::TextLabel(QString(QChar(65 + pos)), kit::text(kOptionPx, 800, kit::Role::AccentText));
        // The children ignore the mouse so that every click lands on the button itself and emits
        // clicked.
        letter->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(letter, 0, Qt::AlignTop);
        auto* label = new kit::TextLabel(text, kit::text(kOptionPx, 400, kit::Role::Text, kOptionLineHeight));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
        check_ = new kit::Icon(QStringLiteral("check"), kOptionCheck, kit::Role::Success);
        check_->setAttribute(Qt::WA_TransparentForMouseEvents);
        check_->hide();
        row->addWidget(check_, 0, Qt::AlignVCenter);
    }
    // Right shows the check and a green tint, Wrong a red tint, and Plain the card colours.
    enum class Look { Plain, Right, Wrong };
    void setLook(Look l) {
        look_ = l;
        check_->setVisible(l == Look::Right);
        update();
    }
    // The hints come from the row layout, so the tile is sized by its letter, wrapped text and
    // check.
    [[nodiscard]] QSize sizeHint() const override { return layout()->sizeHint(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Delegating to the layout gives the height at which the option text wraps within width w.
    [[nodiscard]] int heightForWidth(int w) const override { return layout()->heightForWidth(w); }

protected:
    // The right answer gets a 16% success fill and the wrong pick a 14% danger fill; both take a
    // full-colour outline.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = kit::color(kit::Role::Card);
        QColor line = kit::color(kit::Role::Line);
        if (look_ == Look::Right) {
            fill = alpha(kit::Role::Success, 0.16);
            line = kit::color(kit::Role::Success);
        } else if (look_ == Look::Wrong) {
            fill = alpha(kit::Role::Danger, 0.14);
            line = kit::color(kit::Role::Danger);
        }
        p.setPen(QPen(line, 1.5));
        p.setBrush(fill);
        // The 0.75 inset is half the 1.5 pen width, so the stroke stays inside the widget's
        // rectangle.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kOptionRadius, kOptionRadius);
    }

private:
    Look look_ = Look::Plain;
    kit::Icon* check_;
};

}  // namespace

// Null, undefined, blank and the literal text "null" all give an empty string, which makes the
// caller omit the source line.
QString quizSource(const QJsonValue& v) {
    QString s = v.isNull() || v.isUndefined() ? QString() : v.toVariant().toString().trimmed();
    if (s.isEmpty() || s == QLatin1String("null")) return {};
    // Drops a trailing zero time, with an optional comma and spaces before it, so "Lecture, 00:00"
    // and "Lecture 0:00:00" both end as "Lecture".
    static const QRegularExpression zero(QStringLiteral(",?\\s*0?0:00(:00)?$"));
    s.remove(zero);
    return s.trimmed();
}

// Compares in doubles against 80% and 50% of n; for n = 10, a score of 8 is excellent, 5 is fair
// and 4 asks for review. With n = 0, any score meets the top threshold.
QString quizVerdict(int score, int n) {
    if (score >= 0.8 * n) return QStringLiteral("Отлично! Вы готовы.");
    if (score >= 0.5 * n) return QStringLiteral("Неплохо, повторите ошибки.");
    return QStringLiteral("Стоит повторить конспект.");
}

// Stops at the first bad question and numbers it from 1; an empty array has no problem.
std::optional<QString> quizProblem(const QJsonArray& items) {
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        const qsizetype n = optionsOf(item).size();
        const int a = answerOf(item);
        if (n == 0) return QStringLiteral("В вопросе %1 нет вариантов ответа — попробуйте ещё раз").arg(i + 1);
        // Answer indices are zero-based, so with three options only 0, 1 and 2 pass.
        if (a < 0 || a >= n) return QStringLiteral("В вопросе %1 ответ указывает на вариант, которого нет, — попробуйте ещё раз").arg(i + 1);
    }
    return std::nullopt;
}

// ---- the quiz ----

Quiz::Quiz(QJsonArray items, std::function<void()> onRestart, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), onRestart_(std::move(onRestart)), box_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("prepareQuiz"));
    box_->setContentsMargins(0, 0, 0, 0);
    // Builds the first question, or the result at once when there are no items.
    render();
}

// Ignores a second answer to the same question, any answer after the last question and any pos
// that names no option; only a first valid answer can raise the score.
void Quiz::answer(int pos) {
    if (selected_ || index_ >= items_.size()) return;
    const QJsonObject item = items_[index_].toObject();
    if (pos < 0 || pos >= optionsOf(item).size()) return;
    selected_ = pos;
    if (pos == answerOf(item)) ++score_;
    // Rebuilds so the tiles show right and wrong, and the explanation and the next button appear.
    render();
}

// Stepping past the last question sets index_ to the item count, which render() shows as the
// result; further calls do nothing.
void Quiz::next() {
    if (index_ >= items_.size()) return;
    ++index_;
    selected_.reset();
    render();
}

void Quiz::render() {
    // deleteLater rather than delete, because render() usually runs inside a click handler of a
    // button that lives in the old body.
    if (body_) body_->deleteLater();
    // The old tiles go with the old body; the list is refilled below, so optionTiles() always
    // names the visible tiles.
    tiles_.clear();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(kMaterialMargins);
    col->setSpacing(kQuizGap);
    const int n = int(items_.size());
    // The result view: orb, "score of n", verdict and a restart button.
    if (index_ >= n) {
        col->addStretch();
        col->addWidget(new OrviOrb(kResultOrb, {.glow = true}), 0, Qt::AlignHCenter);
        auto* total = new kit::TextLabel(QStringLiteral("%1 из %2").arg(score_).arg(n), kit::display(kScorePx));
        total->setObjectName(QStringLiteral("quizScore"));
        total->setAlignment(Qt::AlignHCenter);
        col->addWidget(total);
        auto* verdict = new kit::TextLabel(quizVerdict(score_, n), kit::text(kVerdictPx, 400, kit::Role::Muted));
        verdict->setObjectName(QStringLiteral("quizVerdict"));
        verdict->setAlignment(Qt::AlignHCenter);
        col->addWidget(verdict);
        auto* again = new kit::Button(QStringLiteral("Новый тест"));
        again->setObjectName(QStringLiteral("quizRestart"));
        // The quiz does not reset itself; a restart is left entirely to the owner's callback.
        connect(again, &QAbstractButton::clicked, this, [this] {
            if (onRestart_) onRestart_();
        });
        col->addWidget(again);
        col->addStretch();
    } else {
        const QJsonObject item = items_[index_].toObject();
        auto* bar = new kit::ProgressBar;
        // Progress counts the current question as reached, so question 2 of 5 shows 0.4 and the
        // last one shows a full bar.
        bar->setValue(double(index_ + 1) / n);
        col->addWidget(bar);
        col->addWidget(new kit::TextLabel(QStringLiteral("Вопрос %1 из %2").arg(index_ + 1).arg(n), kit::text(kQuizCounterPx, 400, kit::Role::Muted)));
        auto* q = new kit::TextLabel(item.value(QStringLiteral("q")).toVariant().toString(), kit::text(kQuestionPx, 700, kit::Role::Text, kQuestionLineHeight));
        q->setObjectName(QStringLiteral("quizQuestion"));
        col->addWidget(q);
        const QStringList options = optionsOf(item);
        const int right = answerOf(item);
        for (int i = 0; i < options.size(); ++i) {
            auto* tile = new OptionTile(i, options[i], content);
            // Once answered, every tile is disabled, the correct option turns Right and a wrong
            // pick turns Wrong; the other tiles stay plain.
            if (selected_) {
                tile->setEnabled(false);
                if (i == right) tile->setLook(OptionTile::Look::Right);
                else if (i == *selected_) tile->setLook(OptionTile::Look::Wrong);
            }
            connect(tile, &QAbstractButton::clicked, this, [this, i] { answer(i); });
            tiles_ << tile;
            col->addWidget(tile);
        }
        if (selected_) {
            auto* explain = new kit::TextLabel(item.value(QStringLiteral("explain")).toVariant().toString(), kit::text(kExplainPx, 400, kit::Role::Text, kExplainLineHeight));
            explain->setObjectName(QStringLiteral("quizExplain"));
            col->addWidget(explain);
            const QString src = quizSource(item.value(QStringLiteral("source")));
            if (!src.isEmpty()) {
                auto* s = new kit::TextLabel(QStringLiteral("Источник: ") + src, kit::text(kSourcePx, 400, kit::Role::Muted));
                s->setObjectName(QStringLiteral("quizSource"));
                col->addWidget(s);
            }
            // On the last question the button leads to the result instead of the next question.
            auto* next = new kit::Button(index_ + 1 < n ? QStringLiteral("Дальше") : QStringLiteral("Результат"));
            next->setObjectName(QStringLiteral("quizNext"));
            next->setHeight(kNextHeight);
            connect(next, &QAbstractButton::clicked, this, [this] { this->next(); });
            col->addWidget(next);
        }
        col->addStretch();
    }
    body_ = pageScroll({}, content);
    box_->addWidget(body_);
}

// ---- the cards ----

namespace {
// The space between two cards, how far a finger moves before the row follows it, how far a swipe must go to turn
// the page, how much the row gives past its ends, and how long a page takes to slide into place.
constexpr int kCardGap = 12;
constexpr double kDragSlop = 6;
constexpr double kSwipeDistance = 40;
constexpr double kEndResistance = 0.3;
constexpr int kSlideMs = 260;
}  // namespace

// Each flip frame from anim_ sets turn_ and re-renders, and slideAnim_ moves the row. The filter
// on card_ lets this widget handle the card's mouse input and painting.
Cards::Cards(QJsonArray items, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      counter_(new kit::TextLabel({}, kit::text(kCardsCounterPx, 400, kit::Role::Muted))),
      card_(new QWidget),
      text_(new kit::TextLabel({}, kit::display(kCardFrontPx))),
      anim_(new QVariantAnimation(this)),
      slideAnim_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("prepareCards"));
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        turn_ = v.toDouble();
        render();
    });
    slideAnim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slideAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setSlide(v.toDouble()); });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, kCardsTop, 0, kCardsBottom);
    counter_->setContentsMargins(kCardsCounterInset, 0, kCardsCounterInset, 0);
    col->setSpacing(kCardsCounterGap);
    counter_->setObjectName(QStringLiteral("cardsCounter"));
    col->addWidget(counter_);
    card_->setObjectName(QStringLiteral("flipCard"));
    card_->setCursor(Qt::PointingHandCursor);
    card_->installEventFilter(this);
    auto* inner = new QVBoxLayout(card_);
    inner->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    inner->addStretch();
    text_->setAlignment(Qt::AlignHCenter);
    // The text ignores the mouse so that presses reach card_ and its event filter.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(text_);
    inner->addStretch();
    col->addWidget(card_, 1, Qt::AlignHCenter);
    render();
}

QString Cards::counterText() const { return counter_->text(); }
QString Cards::shownText() const { return text_->text(); }

// Out-of-range pages are ignored. Both animations stop, the turn snaps to the page's remembered
// side and the row returns to rest without sliding.
void Cards::setPage(int page) {
    if (page < 0 || page >= items_.size()) return;
    anim_->stop();
    slideAnim_->stop();
    page_ = page;
    turn_ = flipped_.contains(page_) ? 1 : 0;
    setSlide(0);
    render();
}

// How far apart two neighbouring cards stand: a 300 px card gives 312.
double Cards::step() const { return card_->width() + kCardGap; }

// At rest where the layout centres it (whole pixels, rounded down), so a slide back ends where the layout puts it.
int Cards::slidX() const { return (width() - card_->width()) / 2 + int(std::lround(slide_)); }

// Moves the card and repaints this widget, because the neighbours are painted here relative to the
// card.
void Cards::setSlide(double slide) {
    slide_ = slide;
    card_->move(slidX(), card_->y());
    update();
}

// kit::animMs may give 0, and then the row jumps. Adding 1 to both sides keeps qFuzzyCompare
// meaningful when the values are near zero, so a row already at its target does not animate.
void Cards::slideTo(double target) {
    slideAnim_->stop();
    const int ms = kit::animMs(kSlideMs);
    if (ms <= 0 || qFuzzyCompare(slide_ + 1, target + 1)) {
        setSlide(target);
        return;
    }
    slideAnim_->setDuration(ms);
    slideAnim_->setStartValue(slide_);
    slideAnim_->setEndValue(target);
    slideAnim_->start();
}

// Remembers the side of any card, but animates only the one in view; a card turned while
// off-screen just shows its new side on arrival.
void Cards::flip(int pos) {
    if (flipped_.contains(pos)) flipped_.remove(pos);
    else flipped_.insert(pos);
    if (pos != page_) return;
    const double target = flipped_.contains(pos) ? 1 : 0;
    anim_->stop();
    const int ms = kit::animMs(350);
    if (ms <= 0) {
        turn_ = target;
        render();
        return;
    }
    anim_->setDuration(ms);
    // Starting from the current turn_ lets a second tap mid-flip reverse smoothly from where the
    // card stands.
    anim_->setStartValue(turn_);
    anim_->setEndValue(target);
    anim_->start();
}

namespace {

// The back has a diagonal gradient from tint to card with a tint outline, and the front a plain
// card with the line colour; the text is not drawn here.
void paintFace(QPainter& p, const QRectF& r, bool back) {
    if (back) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, kit::color(kit::Role::Tint));
        g.setColorAt(1, kit::color(kit::Role::Card));
        p.setBrush(g);
        p.setPen(QPen(kit::color(kit::Role::TintLine), 1));
    } else {
        p.setBrush(kit::color(kit::Role::Card));
        p.setPen(QPen(kit::color(kit::Role::Line), 1));
    }
    p.drawRoundedRect(r, kCardRadius, kCardRadius);
}

}  // namespace

bool Cards::eventFilter(QObject* o, QEvent* e) {
    if (o == card_) {
        if (e->type() == QEvent::MouseButtonPress) {
            // Global coordinates, because the card itself moves under the finger and local
            // positions would shift with it.
            pressAt_ = static_cast<QMouseEvent*>(e)->globalPosition();
            dragging_ = false;
            // A finger that catches the row while it slides holds it where it is.
            slideAnim_->stop();
        } else if (e->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (!(me->buttons() & Qt::LeftButton)) return false;
            double dx = me->globalPosition().x() - pressAt_.x();
            // Movements under 6 px are swallowed without sliding, so a slightly shaky tap still
            // counts as a tap.
            if (!dragging_ && std::abs(dx) < kDragSlop) return true;
            dragging_ = true;
            // Past the first or the last card the row gives only a little.
            if ((dx > 0 && page_ == 0) || (dx < 0 && page_ + 1 >= items_.size())) dx *= kEndResistance;
            // With the resistance, dragging 100 px right on the first card moves it only 30 px.
            setSlide(dx);
            return true;
        } else if (e->type() == QEvent::MouseButtonRelease) {
            const double dx = static_cast<QMouseEvent*>(e)->globalPosition().x() - pressAt_.x();
            // A drag sideways swipes to the neighbouring card, which slides in from where the finger left it; a tap
            // turns the card in view.
            const int next = dx < -kSwipeDistance ? page_ + 1 : dx > kSwipeDistance ? page_ - 1 : page_;
            // A swipe past either end has next out of range, so it neither turns a page nor flips,
            // and the row slides back.
            if (next != page_ && next >= 0 && next < items_.size()) {
                // Keeps the new card where it already stood as a neighbour. With slide_ at -60 and
                // a step of 312, the next card starts at 252 and slides to 0.
                const double from = slide_ + (next > page_ ? step() : -step());
                // setPage resets the slide to 0, so the starting offset is applied after it.
                setPage(next);
                setSlide(from);
                slideTo(0);
            } else {
                if (!dragging_ && next == page_) flip(page_);
                // Back to rest, also after a tap that caught the row while it slid.
                slideTo(0);
            }
            dragging_ = false;
            return true;
        } else if (e->type() == QEvent::Move) {
            // The layout centres the card whenever it runs; while the row is off its rest, the card stays with it.
            if (card_->x() != slidX()) card_->move(slidX(), card_->y());
        } else if (e->type() == QEvent::Paint) {
            QPainter p(card_);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r = QRectF(card_->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            // Turned about the vertical axis; past half-way the back shows, itself turned so that it reads right.
            const bool back = turn_ > 0.5;
            QTransform t;
            t.translate(r.center().x(), r.center().y());
            t.rotate(turn_ * 180 + (back ? 180 : 0), Qt::YAxis);
            t.translate(-r.center().x(), -r.center().y());
            p.setTransform(t);
            paintFace(p, r, back);
            // Returning true stops the card's own paint, so only this turned face is drawn.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void Cards::resizeEvent(QResizeEvent* e) {
    // Each card takes 0.88 of the width, so that the neighbours show at the sides.
    card_->setFixedWidth(int(width() * kCardWidthShare));
    QWidget::resizeEvent(e);
}

void Cards::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The neighbours stand beside the card in view wherever it is, so they slide with it.
    const QRectF r = QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double gap = step();
    // The neighbours are drawn flat, one step to each side of the card's current geometry, and
    // each shows the side it was last left on.
    if (page_ > 0) paintFace(p, r.translated(-gap, 0), flipped_.contains(page_ - 1));
    if (page_ + 1 < items_.size()) paintFace(p, r.translated(gap, 0), flipped_.contains(page_ + 1));
}

void Cards::render() {
    const int n = int(items_.size());
    // The counter is one-based, e.g. "1 / 5".
    counter_->setText(QStringLiteral("%1 / %2 · нажмите, чтобы перевернуть").arg(page_ + 1).arg(n));
    const QJsonObject item = items_.at(page_).toObject();
    // The face's text switches to the back's key and style once the turn passes half-way.
    const bool back = turn_ > 0.5;
    // The text stands still, so it shows only while the card faces the reader.
    text_->setVisible(turn_ <= 0.02 || turn_ >= 0.98);
    text_->setTextStyle(back ? kit::text(kCardBackPx, 400, kit::Role::Text, kCardBackLineHeight) : kit::display(kCardFrontPx));
    text_->setText(item.value(back ? QStringLiteral("back") : QStringLiteral("front")).toVariant().toString());
    card_->update();
    update();
}

// ---- the ticket answers ----

TicketAnswers::TicketAnswers(const QJsonArray& items, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ticketAnswers"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(kMaterialMargins);
    col->setSpacing(kTicketsGap);
    int missing = 0;
    for (const QJsonValue& v : items)
        if (v.toObject().value(QStringLiteral("found")) == QJsonValue(false)) ++missing;
    // The headline names the missing count out of the total, e.g. 2 of 7, or says that every
    // ticket has an answer.
    headline_ = missing > 0 ? QStringLiteral("Нет в записях: %1 из %2 — их нужно взять из учебника").arg(missing).arg(items.size())
                            : QStringLiteral("Ответы найдены на все билеты");
    auto* head = new kit::TextLabel(headline_, kit::text(kTicketsHeadlinePx, 700, missing > 0 ? kit::Role::Warning : kit::Role::Success));
    head->setObjectName(QStringLiteral("ticketsHeadline"));
    col->addWidget(head);
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        const bool found = item.value(QStringLiteral("found")) != QJsonValue(false);
        auto* card = new kit::Card(nullptr, kit::Card::Kind::Outlined, kTicketRadius);
        card->setObjectName(found ? QStringLiteral("ticketFound") : QStringLiteral("ticketMissing"));
        // A missing ticket gets a warning outline at 60% opacity in place of the default.
        if (!found) card->setOutline(alpha(kit::Role::Warning, 0.6));
        auto* cb = new QVBoxLayout(card);
        cb->setContentsMargins(kTicketPaddingH, kTicketPaddingV, kTicketPaddingH, kTicketPaddingV);
        cb->setSpacing(kTicketGap);
        auto* row = new QHBoxLayout;
        row->setSpacing(kTicketIconGap);
        row->addWidget(new kit::Icon(found ? QStringLiteral("check_circle") : QStringLiteral("error_outline"), kTicketIcon,
                                     found ? kit::Role::Success : kit::Role::Warning),
                       0, Qt::AlignTop);
        row->addWidget(new kit::TextLabel(item.value(QStringLiteral("ticket")).toVariant().toString(), kit::text(kTicketTitlePx, 700)), 1);
        cb->addLayout(row);
        // The answer and its sources unfold under the ticket on a tap.
        auto* more = new QWidget;
        more->setObjectName(QStringLiteral("ticketMore"));
        more->hide();
        auto* mb = new QVBoxLayout(more);
        mb->setContentsMargins(kTicketMoreIndent, 0, 0, 0);
        mb->setSpacing(kTicketGap);
        cb->addWidget(more);
        card->setClickable(true);
        connect(card, &kit::Card::clicked, more, [more] { more->setVisible(!more->isVisible()); });
        const QString text = item.value(QStringLiteral("answer")).toVariant().toString();
        // An empty answer adds no text, so a missing ticket may unfold only its sources, or
        // nothing at all.
        if (!text.isEmpty()) {
            auto* answer = new kit::TextLabel(text, kit::text(kTicketAnswerPx, 400, kit::Role::Text, kTicketAnswerLineHeight));
            answer->setSelectable(true);
            mb->addWidget(answer);
        }
        QStringList sources;
        // Sources are joined with "; " into one muted line, which is left out when there are none.
        for (const QJsonValue& s : item.value(QStringLiteral("sources")).toArray()) sources << s.toVariant().toString();
        if (!sources.isEmpty()) mb->addWidget(new kit::TextLabel(QStringLiteral("Источники: ") + sources.join(QStringLiteral("; ")), kit::text(kTicketSourcesPx, 400, kit::Role::Muted)));
        col->addWidget(card);
    }
    col->addStretch();
    outer->addWidget(pageScroll({}, content));
}

QString TicketAnswers::headline() const { return headline_; }

}  // namespace app
