/*
 * Draws a pill filled with the accent colour, with an orb on the left and a bold label after it.
 * The orb is a child widget placed on each resize; the pill and the label are painted. The button
 * redraws when the style revision changes.
 */
#include "app/result/ask_button.h"

#include "app/result/ready_style.h"
#include "app/ui/orvi_orb.h"
#include "kit/style.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

using namespace ready_style;

namespace {
QFont labelFont() { return kit::baseFont(kAskPx, QFont::Bold); }
}  // namespace

AskButton::AskButton(const QString& label, QWidget* parent) : QAbstractButton(parent), orb_(new OrviOrb(kAskOrb, {.glow = true}, this)) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // The orb is decoration: clicks on it are the button's.
    orb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A pill filled with the accent.
    setProperty(kit::kFocusOnAccent, true);
    setProperty(kit::kFocusRadius, QWIDGETSIZE_MAX);
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

QSize AskButton::sizeHint() const {
    // The width is the left pad, the orb slot, the gap, the label's advance and the right pad,
    // plus one pixel; the height is fixed.
    const int w = kAskPadLeft + kAskOrb + kAskGap + QFontMetrics(labelFont()).horizontalAdvance(text()) + kAskPadRight + 1;
    return {w, kAskHeight};
}

void AskButton::resizeEvent(QResizeEvent*) {
    const QSize s = orb_->sizeHint();
    // The orb's hint may differ from kAskOrb, so it is centred on the middle of the kAskOrb-wide
    // slot after the left pad, and vertically in the button.
    orb_->setGeometry(kAskPadLeft + kAskOrb / 2 - s.width() / 2, height() / 2 - s.height() / 2, s.width(), s.height());
}

void AskButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // A radius of half the height makes both ends full semicircles.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    QColor fill = kit::color(kit::Role::Accent);
    // While pressed, the fill is 10% darker.
    if (isDown()) fill = fill.darker(110);
    p.fillPath(pill, fill);
    p.setPen(QColor::fromRgba(kAskInk));
    p.setFont(labelFont());
    // The label's box starts where the orb slot and gap end and runs to the right edge, so long
    // text is cut there.
    p.drawText(QRect(kAskPadLeft + kAskOrb + kAskGap, 0, width() - kAskPadLeft - kAskOrb - kAskGap, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace app
