/*
 * Paints three small surfaces from the style's colours. Card is a rounded frame whose fill,
 * outline and press shade follow its Kind, an optional own outline and a clickable flag. Badge is
 * a pill sized to its text, and Divider is a one-pixel line. All repaint when the style revision
 * changes. A clickable Card tracks the press itself and emits clicked only when the release lands
 * inside it.
 */
#include "kit/card.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {

Card::Card(QWidget* parent, Kind kind, int radius) : QFrame(parent), kind_(kind), radius_(radius) {
    // Keeps the style from painting a background under the card's own rounded fill.
    setAttribute(Qt::WA_StyledBackground, false);
    setContentsMargins(metrics::cardPadding, metrics::cardPadding, metrics::cardPadding, metrics::cardPadding);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void Card::setKind(Kind k) {
    kind_ = k;
    update();
}

void Card::setRadius(int r) {
    radius_ = r;
    update();
}

void Card::setClickable(bool on) {
    clickable_ = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Card::setOutline(std::optional<QColor> c) {
    outline_ = std::move(c);
    update();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, radius_, radius_);
    QColor line = color(Role::Line);
    if (kind_ == Kind::Tinted) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, color(Role::Tint));
        g.setColorAt(1, color(Role::Card));
        p.fillPath(path, g);
        line = color(Role::TintLine);
    } else {
        p.fillPath(path, color(Role::Card));
    }
    if (pressed_) {
        QColor o = color(Role::Text);
        o.setAlphaF(0.06);
        p.fillPath(path, o);
    }
    if (outline_) line = *outline_;
    // Plain cards are stroked only when an outline was set, and a set outline overrides the kind's
    // line colour, the tint line included.
    if (kind_ != Kind::Plain || outline_) p.strokePath(path, QPen(line, 1));
}

void Card::mousePressEvent(QMouseEvent* e) {
    // Non-clickable cards and non-left buttons fall to QFrame's default handling.
    if (!clickable_ || e->button() != Qt::LeftButton) return QFrame::mousePressEvent(e);
    pressed_ = true;
    update();
}

void Card::mouseReleaseEvent(QMouseEvent* e) {
    // A release with no press recorded here is not taken as a click.
    if (!clickable_ || !pressed_) return QFrame::mouseReleaseEvent(e);
    pressed_ = false;
    update();
    // Releasing outside the card clears the press shade without emitting clicked.
    if (rect().contains(e->position().toPoint())) emit clicked();
}

namespace {
constexpr int kBadgeHeight = 18;
constexpr int kBadgePx = 11;
}  // namespace

Badge::Badge(const QString& text, Role fill, QWidget* parent) : QWidget(parent), text_(text), fill_(fill) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void Badge::setText(const QString& t) {
    text_ = t;
    setAccessibleName(t);
    updateGeometry();
    update();
}

QSize Badge::sizeHint() const {
    const QFontMetrics fm(baseFont(kBadgePx, 800));
    // The text gets 5 px each side, but the width never drops below the height, so a single digit
    // stays an 18 × 18 circle.
    return {qMax(kBadgeHeight, fm.horizontalAdvance(text_) + 10), kBadgeHeight};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color(fill_));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setFont(baseFont(kBadgePx, 800));
    // Only Danger and Accent fills take the on-accent text colour; others use the normal text
    // colour.
    p.setPen(fill_ == Role::Danger || fill_ == Role::Accent ? color(Role::OnAccent) : color(Role::Text));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

Divider::Divider(Qt::Orientation o, QWidget* parent) : QWidget(parent) {
    if (o == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    styleRevision().subscribe(this, [this](int) { update(); });
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(Role::Line));
}

}  // namespace kit
