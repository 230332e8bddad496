/*
 * Paints a transcript as one column of turns whose heights, per width, are exact down to a
 * frontier and estimated below it. column() finds or builds the Column for a width, and
 * measureTo() turns estimates into exact heights by laying the text out. paintEvent, turnRect and
 * the idle timer's measureStep are the three callers that move the frontier down. Layouts made for
 * painting are cached for one width at a time and trimmed around the painted range. A left press
 * and release on the same turn's text calls onSeek_ with that turn's start.
 */
#include "app/result/transcript_view.h"

#include "app/data/records/durations.h"
#include "kit/style.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace app {

namespace {

// Indexed by speakerColor(), whose modulus is this table's size.
constexpr QRgb kSpeakerColors[] = {0xFF7C6CF2, 0xFF2EC4B6, 0xFFFF9F1C, 0xFFFF4D6D,
                                   0xFF4CC9F0, 0xFFB5E48C, 0xFFF15BB5, 0xFFC0C0C0};

constexpr int kPadH = kit::metrics::pagePadding;
constexpr int kTopPad = 12;
constexpr int kBottomPad = 24;
constexpr int kHeaderH = 22;   // the speaker line
constexpr int kHeaderGap = 4;  // between the speaker line and the text
constexpr int kTurnGap = 18;   // below each turn, part of its height
constexpr int kDotRadius = 5;
// The name starts after the left padding, the dot's diameter and an 8 pixel gap, so a padding of P
// puts it at P + 18.
constexpr int kNameX = kPadH + 2 * kDotRadius + 8;
constexpr int kNameTimeGap = 12;
constexpr int kNamePx = 14;
constexpr int kNameWeight = 600;
// Line pitch as a multiple of the body pixel size, so a 14 pixel body gives 20.3 pixels per line;
// layouts and height estimates both use this pitch.
constexpr double kLineHeight = 1.45;
// Laying out turns in idle time takes at most this long before the event loop runs again.
constexpr qint64 kIdleStepNs = 3'000'000;
// Widths whose heights are kept (the layout asks for a few while a window is resized).
constexpr std::size_t kKeptWidths = 4;
// Exact layouts kept beyond the ones just painted, for a short scroll back.
constexpr int kKeptLayouts = 160;

QFont bodyFont() { return kit::baseFont(kit::metrics::bodyPx); }
double lineStep() { return kLineHeight * kit::metrics::bodyPx; }

}  // namespace

QRgb speakerColor(int speaker) {
    constexpr int n = int(std::size(kSpeakerColors));
    // The second modulo undoes the sign that C++ % keeps: speaker 3 gives (2 % 8 + 8) % 8 = 2, and
    // speaker 0 gives (-1 + 8) % 8 = 7.
    return kSpeakerColors[((speaker - 1) % n + n) % n];
}

// Each Turn's texts are joined with spaces into one Item. The single-shot, zero-interval timer
// runs measureStep once per event-loop pass, and measureStep starts it again while turns remain;
// it first starts at the first paint.
TranscriptView::TranscriptView(const Recording& recording, const QList<Turn>& turns, SeekFn onSeek, QWidget* parent)
    : QWidget(parent), onSeek_(std::move(onSeek)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    turns_.reserve(std::size_t(turns.size()));
    for (const Turn& t : turns) turns_.push_back({t.speaker, t.startMs, t.texts.join(QLatin1Char(' '))});
    setRecording(recording);
    if (onSeek_) setCursor(Qt::PointingHandCursor);
    // Estimates need an average advance of the text face, taken from running Russian text.
    const QString sample = QStringLiteral("Давайте обсудим план на следующую неделю, сроки и кто за что отвечает.");
    // Average width of one character, which estimateHeight multiplies by a turn's length.
    charAdvance_ = QFontMetricsF(bodyFont()).horizontalAdvance(sample) / sample.size();
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &TranscriptView::measureStep);
    // A restyle only repaints; the cached columns and layouts are kept.
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

TranscriptView::~TranscriptView() = default;

// Only the names are rebuilt; columns and layouts are left alone.
void TranscriptView::setRecording(const Recording& recording) {
    recording_ = recording;
    names_.clear();
    addNames(0);
    update();
}

// A speaker already in names_ keeps its name, so only speakers new since from are looked up.
void TranscriptView::addNames(std::size_t from) {
    for (std::size_t i = from; i < turns_.size(); ++i)
        if (!names_.contains(turns_[i].speaker)) names_.insert(turns_[i].speaker, recording_.speakerName(turns_[i].speaker));
}

void TranscriptView::append(const QList<Turn>& turns, bool continuesLast) {
    if (turns.isEmpty()) return;
    const std::size_t before = turns_.size();
    qsizetype next = 0;
    // The turn that goes on: measured again from its new text, at every width that had measured it.
    std::optional<int> grown;
    std::optional<int> grownTop;
    // With no turns yet, continuesLast has no effect and the first turn is added as a new one.
    if (continuesLast && before > 0) {
        grown = int(before) - 1;
        Item& last = turns_.back();
        last.text += QLatin1Char(' ') + turns.first().texts.join(QLatin1Char(' '));
        next = 1;
    }
    turns_.reserve(before + std::size_t(turns.size() - next));
    for (; next < turns.size(); ++next) {
        const Turn& t = turns[next];
        turns_.push_back({t.speaker, t.startMs, t.texts.join(QLatin1Char(' '))});
    }
    addNames(before);
    for (auto& c : columns_) {
        if (grown) {
            // Once the grown turn is measured, it is the last turn, so cutting top back makes it
            // the frontier again and drops only its own stale exact height. An unmeasured grown
            // turn still has its old estimate in estimatedRest, which the else branch takes out.
            if (c->frontier() > *grown) {
                // Only the column at the current width can be on screen, so only its top is kept
                // for the repaint.
                if (c->width == width()) grownTop = c->top[*grown];
                c->top.resize(std::size_t(*grown) + 1);
            } else {
                c->estimatedRest -= c->estimate[*grown];
            }
            c->estimate[*grown] = estimateHeight(turns_[*grown], c->width);
            c->estimatedRest += c->estimate[*grown];
        }
        for (std::size_t i = before; i < turns_.size(); ++i) {
            c->estimate.push_back(estimateHeight(turns_[i], c->width));
            c->estimatedRest += c->estimate.back();
        }
    }
    // The cached layout was shaped from the old text.
    if (grown) layouts_.erase(*grown);
    updateGeometry();
    // Only a grown turn that had been measured can be on screen already.
    if (grownTop) update(QRect(0, *grownTop, width(), height() - *grownTop));
    // Before the first paint no measuring is started.
    if (painted_) idle_.start();
}

QString TranscriptView::nameOf(int turn) const { return names_.value(turns_[turn].speaker); }

// ---- heights ----

int TranscriptView::textWidth(int width) const { return qMax(1, width - 2 * kPadH); }

// Zero lines count as one. With a 20.3 pixel pitch, 3 lines give 22 + 4 + ceil(60.9) + 18 = 105.
int TranscriptView::heightOfLines(int lines) const {
    return kHeaderH + kHeaderGap + qCeil(qMax(1, lines) * lineStep()) + kTurnGap;
}

int TranscriptView::estimateHeight(const Item& item, int width) const {
    // Wrapping at word boundaries leaves some of each line empty.
    const double perLine = textWidth(width) * 0.94;
    // Example: 300 characters of 7 pixels at a text width of 360 give 2100 / 338.4 ≈ 6.2, so 7
    // lines.
    return heightOfLines(qCeil(item.text.size() * charAdvance_ / perLine));
}

// Every line gets the full text width and sits at i times the pitch. The exact height then depends
// only on lineCount(), through the same heightOfLines as the estimate.
std::unique_ptr<QTextLayout> TranscriptView::layoutText(const Item& item, int width) const {
    auto layout = std::make_unique<QTextLayout>(item.text, bodyFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const double step = lineStep();
    layout->beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(textWidth(width));
        // The glyphs sit in the middle of each line box, as a line height places them.
        line.setPosition(QPointF(0, i * step + (step - line.height()) / 2));
    }
    layout->endLayout();
    return layout;
}

// Although const, this reorders and grows the mutable columns_. A found column is rotated to the
// back. When four are kept, the front one, used least recently, is dropped. A new column has
// frontier 0 at kTopPad, and every turn is estimated.
TranscriptView::Column& TranscriptView::column(int width) const {
    auto it = std::find_if(columns_.begin(), columns_.end(), [&](const auto& c) { return c->width == width; });
    if (it != columns_.end()) {
        std::rotate(it, it + 1, columns_.end());
        return *columns_.back();
    }
    if (columns_.size() == kKeptWidths) columns_.erase(columns_.begin());
    auto c = std::make_unique<Column>();
    c->width = width;
    c->top = {kTopPad};
    c->estimate.reserve(turns_.size());
    for (const Item& t : turns_) {
        c->estimate.push_back(estimateHeight(t, width));
        c->estimatedRest += c->estimate.back();
    }
    columns_.push_back(std::move(c));
    return *columns_.back();
}

int TranscriptView::totalHeight(const Column& c) const {
    // Capped at QWIDGETSIZE_MAX, since the sum is 64-bit and a huge estimate would overflow the
    // widget range.
    return int(qMin<qint64>(c.top.back() + c.estimatedRest + kBottomPad, QWIDGETSIZE_MAX));
}

int TranscriptView::heightForWidth(int w) const { return totalHeight(column(w)); }

QSize TranscriptView::sizeHint() const {
    // Before the widget has a width, 360 stands in.
    const int w = width() > 0 ? width() : 360;
    return {w, heightForWidth(w)};
}

QSize TranscriptView::minimumSizeHint() const { return {kNameX + 4 * kPadH, 0}; }

int TranscriptView::measured() const { return column(width()).frontier(); }

bool TranscriptView::measureTo(Column& c, int y, int keepFrom) {
    bool changed = false;
    const int n = int(turns_.size());
    // Stops once the frontier's top reaches y, so the turn crossing y is measured in full.
    while (c.frontier() < n && c.top.back() < y) {
        const int i = c.frontier();
        auto layout = layoutText(turns_[i], c.width);
        const int h = heightOfLines(layout->lineCount());
        // A turn that is about to be painted keeps its layout.
        if (c.top.back() + h > keepFrom) keepLayout(i, c.width, std::move(layout));
        c.estimatedRest -= c.estimate[i];
        // True when any exact height differs from its estimate, which means the total height
        // moved.
        changed = changed || h != c.estimate[i];
        c.top.push_back(c.top.back() + h);
    }
    return changed;
}

void TranscriptView::measureStep() {
    Column& c = column(width());
    QElapsedTimer clock;
    clock.start();
    bool changed = false;
    while (c.frontier() < int(turns_.size()) && clock.nsecsElapsed() < kIdleStepNs)
        changed = measureTo(c, c.top.back() + 1) || changed;
    if (changed) updateGeometry();
    if (c.frontier() < int(turns_.size())) idle_.start();
}

int TranscriptView::turnAt(const Column& c, int y) const {
    const auto it = std::upper_bound(c.top.begin(), c.top.end(), y);
    // upper_bound finds the first top past y, and the turn before it contains y. The result is
    // clamped to the measured turns: with tops {12, 100, 200}, y = 150 gives turn 1 and y = 5
    // gives turn 0.
    return qBound(0, int(it - c.top.begin()) - 1, qMax(0, c.frontier() - 1));
}

QRect TranscriptView::turnRect(int turn) {
    Column& c = column(width());
    bool changed = false;
    // turn must be below turnCount(), since top[turn + 1] is read.
    while (c.frontier() <= turn && c.frontier() < int(turns_.size()))
        changed = measureTo(c, c.top.back() + 1) || changed;
    if (changed) updateGeometry();
    // The height leaves out the gap below the turn.
    return {0, c.top[turn], width(), c.top[turn + 1] - c.top[turn] - kTurnGap};
}

// ---- painting ----

void TranscriptView::keepLayout(int turn, int width, std::unique_ptr<QTextLayout> layout) {
    // The cache holds one width, so a new width drops every layout. Each kept layout counts in
    // paintLayouts_.
    if (width != layoutWidth_) {
        layouts_.clear();
        layoutWidth_ = width;
    }
    layouts_[turn] = std::move(layout);
    ++paintLayouts_;
}

QTextLayout* TranscriptView::shownLayout(int turn, int width) {
    if (width == layoutWidth_) {
        const auto it = layouts_.find(turn);
        if (it != layouts_.end()) return it->second.get();
    }
    keepLayout(turn, width, layoutText(turns_[turn], width));
    return layouts_[turn].get();
}

void TranscriptView::trimLayouts(int first, int last) {
    // Nothing is dropped until the cache exceeds 160 plus the painted turns. Then, for painted
    // turns 500 to 520, only turns 420 to 600 stay.
    if (int(layouts_.size()) <= kKeptLayouts + (last - first + 1)) return;
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        if (it->first < first - kKeptLayouts / 2 || it->first > last + kKeptLayouts / 2) it = layouts_.erase(it);
        else ++it;
    }
}

void TranscriptView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The new width's column may be only partly measured.
    if (painted_ && column(width()).frontier() < int(turns_.size())) idle_.start();
}

void TranscriptView::paintEvent(QPaintEvent* e) {
    if (turns_.empty()) return;
    const QRect r = e->rect();
    Column& c = column(width());
    // Measuring reaches at least the rect's bottom, and turns reaching into the rect keep their
    // layouts, so shownLayout below finds them cached.
    if (measureTo(c, r.bottom() + 1, r.top())) updateGeometry();
    if (!painted_) {
        painted_ = true;
        idle_.start();
    }

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor textColor = kit::color(kit::Role::Text);
    const QColor muted = kit::color(kit::Role::Muted);
    const QFont nameFont = kit::baseFont(kNamePx, kNameWeight);
    const QFont timeFont = kit::baseFont(kit::metrics::captionPx);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF timeMetrics(timeFont);
    // Centres the font's line height in the speaker line.
    const auto baseline = [](const QFontMetricsF& fm, double top) { return top + (kHeaderH - fm.height()) / 2 + fm.ascent(); };

    const int first = turnAt(c, r.top());
    int last = first - 1;
    for (int i = first; i < c.frontier() && c.top[i] <= r.bottom(); ++i) {
        last = i;
        // When the rect lies below the last turn, turnAt clamps to that turn; it is skipped here
        // but still counted in last.
        if (c.top[i + 1] <= r.top()) continue;
        const Item& t = turns_[i];
        const double y = c.top[i];
        const QColor ink = QColor::fromRgba(speakerColor(t.speaker));

        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(kPadH + kDotRadius, y + kHeaderH / 2.0), kDotRadius, kDotRadius);

        const QString time = fmtMs(t.startMs);
        const double timeWidth = timeMetrics.horizontalAdvance(time);
        p.setFont(timeFont);
        p.setPen(muted);
        p.drawText(QPointF(width() - kPadH - timeWidth, baseline(timeMetrics, y)), time);

        // Room left of the time. When it is negative, the elided name is empty.
        const double nameRoom = width() - kPadH - timeWidth - kNameTimeGap - kNameX;
        p.setFont(nameFont);
        p.setPen(ink);
        p.drawText(QPointF(kNameX, baseline(nameMetrics, y)),
                   nameMetrics.elidedText(names_.value(t.speaker), Qt::ElideRight, qMax(0.0, nameRoom)));

        p.setPen(textColor);
        shownLayout(i, c.width)->draw(&p, QPointF(kPadH, y + kHeaderH + kHeaderGap));
    }
    lastPainted_ = {first, last};
    trimLayouts(first, last);
}

// ---- taps ----

namespace {

// Returns the measured turn whose drawn part holds y, or -1 above the first turn, at or past the
// frontier, or in a turn's bottom gap. With tops {12, 100}, y = 90 falls in the gap and gives -1.
int hit(const std::vector<int>& top, int frontier, int y) {
    if (frontier == 0 || y < top.front() || y >= top[frontier]) return -1;
    const int i = int(std::upper_bound(top.begin(), top.begin() + frontier + 1, y) - top.begin()) - 1;
    return y < top[i + 1] - kTurnGap ? i : -1;
}

}  // namespace

void TranscriptView::mousePressEvent(QMouseEvent* e) {
    const Column& c = column(width());
    // Only a left press records a turn. Release must hit that same turn for a seek, so a drag
    // between turns or a press in a gap seeks nothing.
    pressed_ = e->button() == Qt::LeftButton ? hit(c.top, c.frontier(), int(e->position().y())) : -1;
    e->accept();
}

void TranscriptView::mouseReleaseEvent(QMouseEvent* e) {
    const Column& c = column(width());
    const int turn = hit(c.top, c.frontier(), int(e->position().y()));
    const bool same = e->button() == Qt::LeftButton && turn >= 0 && turn == pressed_;
    pressed_ = -1;
    e->accept();
    if (same && onSeek_) onSeek_(turns_[turn].startMs);
}

}  // namespace app
