/*
 * Hand-paints the record page's small widgets with QPainter, taking colours from kv(this) and
 * sizes from record_style. Each widget's sizeHint is measured the same way its paintEvent draws,
 * so layouts give it the room it paints into. Setters skip work on an unchanged value and call
 * updateGeometry only when the width may change. OrbArea takes ownership of the orb it is given
 * and recentres it at the orb's own preferred size on every resize.
 */
#include "app/recording/record_parts.h"

#include "app/recording/record_style.h"
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "kit/icon.h"
#include "kit/style.h"

#include <QPainter>
#include <cmath>

namespace app {

using namespace record_style;

CollapseButton::CollapseButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("recordCollapse"));
    setToolTip(QStringLiteral("Свернуть"));
    setAccessibleName(toolTip());
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize CollapseButton::sizeHint() const { return {kCollapseSize, kCollapseSize}; }

void CollapseButton::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by the pen width because the pen is centred on the ellipse's edge; without the inset
    // the outer half of the outline would be clipped by the widget's rect.
    const QRectF circle = QRectF(rect()).adjusted(kCollapseOutline, kCollapseOutline, -kCollapseOutline, -kCollapseOutline);
    p.setPen(QPen(k.line, kCollapseOutline));
    p.setBrush(isDown() ? k.line : k.card);
    p.drawEllipse(circle);
    // The constructor fixes the widget to a square, so one inset centres the icon on both axes.
    const double inset = (width() - kCollapseIcon) / 2.0;
    kit::paintIcon(p, QRectF(inset, inset, kCollapseIcon, kCollapseIcon), QStringLiteral("keyboard_arrow_down_rounded"), k.text);
}

RecState::RecState(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recordState"));
    setFixedHeight(kTopRowHeight);
}

QFont RecState::wordFont() const {
    QFont f = kit::baseFont(kStatePx, kStateWeight);
    f.setLetterSpacing(QFont::PercentageSpacing, kStateLetterSpacing);
    return f;
}

void RecState::setPaused(bool paused) {
    // A real change swaps the word, whose width differs, so the layout is asked to re-measure.
    if (paused == paused_) return;
    paused_ = paused;
    updateGeometry();
    update();
}

QString RecState::text() const { return paused_ ? QStringLiteral("ПАУЗА") : QStringLiteral("REC"); }

QSize RecState::sizeHint() const {
    const QFontMetricsF m(wordFont());
    // The two spare pixels match the text rect in paintEvent, so rounding never clips the last
    // glyph.
    return {kStateDot + kStateGap + int(std::ceil(m.horizontalAdvance(text()))) + 2, kTopRowHeight};
}

void RecState::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    const QColor ink = paused_ ? k.muted : k.danger;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = wordFont();
    const QFontMetricsF m(f);
    const double width = kStateDot + kStateGap + m.horizontalAdvance(text());
    // The dot, gap and word are centred as one group.
    const double left = (this->width() - width) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF(left, (height() - kStateDot) / 2.0, kStateDot, kStateDot));
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(left + kStateDot + kStateGap, 0, m.horizontalAdvance(text()) + 2, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

RecordTime::RecordTime(QWidget* parent) : QWidget(parent), font_(kit::displayFont(kTimePx, kTimeWeight)) {
    setObjectName(QStringLiteral("recordTime"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RecordTime::setText(const QString& text) {
    if (text == text_) return;
    // Every digit takes the same cell, so only a change in length can change the width: "09:59" to
    // "10:00" keeps its size, while "59:59" to "1:00:00" grows.
    const bool wider = text.size() != text_.size();
    text_ = text;
    if (wider) updateGeometry();
    update();
}

double RecordTime::advance(QChar c) const {
    const QFontMetricsF m(font_);
    // Non-digits such as a colon keep their natural advance.
    if (!c.isDigit()) return m.horizontalAdvance(c);
    double cell = 0;
    for (char d = '0'; d <= '9'; ++d) cell = std::max(cell, m.horizontalAdvance(QChar(d)));
    return cell;
}

QSize RecordTime::sizeHint() const {
    double w = 0;
    for (const QChar c : text_) w += advance(c);
    return {int(std::ceil(w)) + 2, int(std::ceil(QFontMetricsF(font_).height()))};
}

void RecordTime::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(kv(this).text);
    const QFontMetricsF m(font_);
    double total = 0;
    for (const QChar c : text_) total += advance(c);
    double x = (width() - total) / 2.0;
    // Centres the ascent-plus-descent box vertically, rather than the line height.
    const double baseline = (height() + m.ascent() - m.descent()) / 2.0;
    for (const QChar c : text_) {
        const double cell = advance(c);
        // Each glyph is drawn centred within its cell, so narrow digits do not hug the left edge.
        p.drawText(QPointF(x + (cell - m.horizontalAdvance(c)) / 2.0, baseline), QString(c));
        x += cell;
    }
}

OrbArea::OrbArea(OrviOrb* orb, QWidget* parent) : QWidget(parent), orb_(orb) {
    // The area becomes the orb's parent, so the orb is deleted with it.
    orb_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize OrbArea::sizeHint() const { return orb_->sizeHint(); }
// The height may shrink to kOrbAreaMin, below the orb's own, so the orb overflows rather than
// pushing the other rows.
QSize OrbArea::minimumSizeHint() const { return {orb_->size(), kOrbAreaMin}; }

void OrbArea::resizeEvent(QResizeEvent*) {
    const QSize s = orb_->sizeHint();
    // A negative offset when the area is smaller lets the orb extend past the area's edges.
    orb_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

}  // namespace app
