/*
 * Draws one support message as a bubble. The constructor measures a natural width from the widest
 * paragraph, the time and, for staff messages, the team header. bubbleWidth clamps that width by
 * the limit from setMaxBubbleWidth and by the row width. heightForWidth, resizeEvent and
 * paintEvent all derive the bubble's rectangle from that one width. The text is a child TextLabel
 * placed between the header and the time, which are painted directly.
 */
#include "app/account/support_bubble.h"

#include "app/account/support_style.h"
#include "app/theme/theme.h"
#include "kit/text.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

using namespace support_style;

namespace {

const QString kTeam = QStringLiteral("Команда Келвора");

QFont headerFont() { return kit::baseFont(kHeaderPx, 700); }
QFont timeFont() { return kit::baseFont(kTimePx, 500); }
// The horizontal padding; inner text width is always the bubble width minus this.
int pads() { return kBubblePadding.left() + kBubblePadding.right(); }

}  // namespace

SupportBubble::SupportBubble(SupportMsg message, QWidget* parent)
    : QWidget(parent),
      msg_(std::move(message)),
      time_(msg_.createdAt.toString(QStringLiteral("HH:mm"))),
      label_(new kit::TextLabel(msg_.text, kit::text(kTextPx, 500, msg_.mine ? kit::Role::OnAccent : kit::Role::Text,
                                                     kTextLineHeight),
                                this)) {
    setObjectName(QStringLiteral("supportBubble"));
    label_->setSelectable(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // As wide as the longest paragraph, the header or the time, whichever is widest.
    const QFontMetricsF fm(label_->textStyle().font);
    double widest = qMax(QFontMetricsF(timeFont()).horizontalAdvance(time_),
                         msg_.mine ? 0.0 : QFontMetricsF(headerFont()).horizontalAdvance(kTeam));
    for (const QString& p : msg_.text.split(QLatin1Char('\n'))) widest = qMax(widest, fm.horizontalAdvance(p));
    // Rounded up so a fractional advance cannot make the widest paragraph wrap at its natural
    // width.
    natural_ = qCeil(widest) + 2 + pads();
}

void SupportBubble::setMaxBubbleWidth(int px) {
    if (maxWidth_ == px) return;
    maxWidth_ = px;
    updateGeometry();
    // Calling resizeEvent directly re-lays the label for the new limit even when the widget's own
    // size does not change, since no resize event would arrive then.
    resizeEvent(nullptr);
    update();
}

int SupportBubble::bubbleWidth(int rowWidth) const {
    int w = natural_;
    if (maxWidth_ > 0) w = qMin(w, maxWidth_);
    // Natural width, then the max, then the row, but never below pads() + 1, so the label gets at
    // least 1 px: natural 300, max 240 and row 200 give 200.
    return qMax(pads() + 1, qMin(w, rowWidth));
}

int SupportBubble::headerHeight() const {
    return msg_.mine ? 0 : QFontMetrics(headerFont()).height() + kHeaderGap;
}

int SupportBubble::timeHeight() const { return kTimeGap + QFontMetrics(timeFont()).height(); }

int SupportBubble::heightForWidth(int w) const {
    const int inner = bubbleWidth(w) - pads();
    // Top padding, the header (zero for the user's messages), the wrapped text, the time line and
    // bottom padding.
    return kBubblePadding.top() + headerHeight() + label_->heightForWidth(inner) + timeHeight() +
           kBubblePadding.bottom();
}

QSize SupportBubble::sizeHint() const {
    const int w = maxWidth_ > 0 ? qMin(natural_, maxWidth_) : natural_;
    return {w, heightForWidth(w)};
}

QRect SupportBubble::bubbleRect() const {
    const int w = bubbleWidth(width());
    // The user's bubbles hug the right edge of the row, staff bubbles the left; both span the full
    // height.
    return {msg_.mine ? width() - w : 0, 0, w, height()};
}

void SupportBubble::resizeEvent(QResizeEvent*) {
    const QRect r = bubbleRect();
    const int inner = r.width() - pads();
    label_->setGeometry(r.left() + kBubblePadding.left(), kBubblePadding.top() + headerHeight(), inner,
                        label_->heightForWidth(inner));
}

void SupportBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Kv& k = kv(this);
    const QRect box = bubbleRect();
    QPainterPath path;
    // The half-pixel inset keeps the 1-px border stroke inside the widget.
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), kBubbleRadius, kBubbleRadius);
    if (msg_.mine) {
        p.fillPath(path, k.accent);
    } else {
        p.fillPath(path, k.card);
        p.strokePath(path, QPen(k.line, 1));
    }
    const QRect inner = box.marginsRemoved(kBubblePadding);
    if (!msg_.mine) {
        p.setFont(headerFont());
        p.setPen(k.accentText);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, kTeam);
    }
    QColor ink = msg_.mine ? k.onAccent : k.text;
    ink.setAlphaF(kTimeOpacity);
    p.setFont(timeFont());
    p.setPen(ink);
    // The header and the time share the inner rectangle, at its top left and bottom right;
    // resizeEvent places the label between them.
    p.drawText(inner, Qt::AlignRight | Qt::AlignBottom, time_);
}

}  // namespace app
