/*
 * Paints the kit's two button types by hand from the style's colours. Button works out each
 * frame's layout in content(), which both paintEvent and shownText read, so the elided label and
 * the icon or spinner box come from one place. A busy Button ignores the mouse and runs a looping
 * animation whose value is the spinner's rotation phase. IconButton is a fixed-size circle whose
 * fill depends on its Kind. Both repaint whenever the style revision changes and lay a translucent
 * foreground wash over themselves on hover or press.
 */
#include "kit/button.h"

#include "kit/icon.h"

#include <QFontMetrics>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace kit {
namespace {

struct Colors {
    QColor fill, outline, fg;
};

// Maps each kind to fill, outline and foreground. A transparent outline means paintEvent draws no
// stroke.
Colors colorsFor(Button::Kind k) {
    switch (k) {
    case Button::Kind::Filled: return {color(Role::Accent), Qt::transparent, color(Role::OnAccent)};
    case Button::Kind::Outlined: return {color(Role::Card), color(Role::Line), color(Role::Text)};
    case Button::Kind::Text: return {Qt::transparent, Qt::transparent, color(Role::AccentText)};
    case Button::Kind::Inverse: return {color(Role::Inverse), Qt::transparent, color(Role::OnInverse)};
    case Button::Kind::Danger: return {color(Role::Danger), Qt::transparent, color(Role::OnAccent)};
    }
    return {};
}

// Returns the foreground as a wash: 16% opacity while pressed, 8% on hover, else fully
// transparent, so filling with it draws nothing.
QColor overlay(const QColor& fg, bool hover, bool down) {
    QColor c = fg;
    c.setAlphaF(down ? 0.16 : hover ? 0.08 : 0);
    return c;
}

void drawSpinner(QPainter& p, const QRectF& r, const QColor& c, double phase) {
    p.save();
    QPen pen(c, metrics::busyStroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The stroke stays inside the indicator's box.
    const double half = metrics::busyStroke / 2;
    // Qt angles are sixteenths of a degree with positive meaning counter-clockwise, so the negated
    // start turns the 270° arc clockwise as phase runs 0 to 1: phase 0.25 starts it at -90°.
    p.drawArc(r.adjusted(half, half, -half, -half), int(-phase * 360 * 16), 270 * 16);
    p.restore();
}

}  // namespace

Button::Button(const QString& label, Kind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), spin_(new QVariantAnimation(this)) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Filled and Danger kinds carry kFocusOnAccent, and setKind re-evaluates it on each change of
    // kind.
    setProperty(kFocusOnAccent, kind == Kind::Filled || kind == Kind::Danger);
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(900);
    // A loop count of -1 repeats without end, one turn per 900 ms, until setBusy stops it.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Colours are looked up at paint time, so a style change only needs a repaint.
    styleRevision().subscribe(this, [this](int) { update(); });
}

void Button::setKind(Kind k) {
    kind_ = k;
    setProperty(kFocusOnAccent, k == Kind::Filled || k == Kind::Danger);
    update();
}

void Button::setIconName(const QString& name) {
    iconName_ = name;
    updateGeometry();
    update();
}

void Button::setBusy(bool busy) {
    busy_ = busy;
    // While busy the button takes no mouse events, so clicks and hover go to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, busy);
    // With motion scale at zero the animation is not started, so the spinner is drawn without
    // turning.
    if (busy && motion().scale > 0) spin_->start();
    else spin_->stop();
    update();
}

void Button::setHeight(int px) {
    height_ = px;
    updateGeometry();
}

void Button::setInk(std::optional<Ink> ink) {
    ink_ = std::move(ink);
    update();
}

void Button::setLeftAligned(bool on) {
    left_ = on;
    update();
}

void Button::setLabelFont(double px, int weight) {
    labelPx_ = px;
    labelWeight_ = weight;
    updateGeometry();
    update();
}

void Button::setIconPx(int px) {
    iconPx_ = px;
    updateGeometry();
    update();
}

QFont Button::labelFont() const { return baseFont(labelPx_, labelWeight_); }

QString Button::shownText() const { return content().text; }

QSize Button::sizeHint() const {
    // The full label is rounded up with one spare pixel, as content() also adds, then padding on
    // both sides and any icon with its gap are added, never going below the minimum width.
    int w = int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text()))) + 2 * metrics::buttonPaddingH + 1;
    if (!iconName_.isEmpty()) w += iconPx_ + metrics::spacing;
    return {qMax(w, metrics::buttonMinWidth), height_};
}

Button::Content Button::content() const {
    if (busy_) {
        // The indicator alone, centred: a busy button says nothing else.
        const double b = metrics::busyIndicator;
        return {QRectF((width() - b) / 2.0, (height() - b) / 2.0, b, b), {}, {}};
    }
    const QFont f = labelFont();
    const int iconPx = iconPx_;
    const bool lead = !iconName_.isEmpty();
    // Space left for text after both paddings and a leading icon with its gap. textW clamps the
    // measured label into it, never below 0.
    const int avail = width() - 2 * metrics::buttonPaddingH - (lead ? iconPx + metrics::spacing : 0);
    const int textW = qMax(0, qMin(int(std::ceil(QFontMetricsF(f).horizontalAdvance(text()))) + 1, avail));
    // The icon-to-label gap counts only when there is a label, so an icon-only button centres on
    // the icon alone.
    const int contentW = textW + (lead ? iconPx + (text().isEmpty() ? 0 : metrics::spacing) : 0);
    // Centring halves the leftover: width 200 with content 80 starts content at x 60.
    int x = left_ ? metrics::buttonPaddingH : (width() - contentW) / 2;
    Content c;
    if (lead) {
        c.lead = QRectF(x, (height() - iconPx) / 2.0, iconPx, iconPx);
        x += iconPx + metrics::spacing;
    }
    c.label = QRect(x, 0, textW, height());
    // Elided to textW, so a label wider than the space ends in an ellipsis, which shownText
    // reports.
    c.text = QFontMetrics(f).elidedText(text(), Qt::ElideRight, textW);
    return c;
}

QSize Button::minimumSizeHint() const { return {metrics::buttonMinWidth, height_}; }

void Button::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void Button::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Colors c = colorsFor(kind_);
    if (ink_) c.fg = ink_->resolve();
    if (!isEnabled()) {
        // The fill keeps 45% of its own alpha, while the foreground is set outright to half
        // opacity.
        c.fill.setAlphaF(c.fill.alphaF() * 0.45);
        c.fg.setAlphaF(0.5);
    }
    // Inset half a pixel so the 1-px outline lands on whole pixels and is not clipped at the
    // edges.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, metrics::buttonRadius, metrics::buttonRadius);
    p.fillPath(path, c.fill);
    // Qt still sends enter events to a disabled widget, and one may be disabled under the pointer.
    p.fillPath(path, overlay(c.fg, hover_ && isEnabled(), isDown()));
    if (c.outline.alpha() > 0) p.strokePath(path, QPen(c.outline, 1));

    const Content content = this->content();
    // While busy, content.lead is the spinner box rather than an icon rectangle.
    if (busy_) drawSpinner(p, content.lead, c.fg, spin_->currentValue().toDouble());
    else if (!content.lead.isEmpty()) paintIcon(p, content.lead, iconName_, c.fg);
    if (content.text.isEmpty()) return;
    p.setFont(labelFont());
    p.setPen(c.fg);
    p.drawText(content.label, Qt::AlignVCenter | Qt::AlignLeft, content.text);
}

IconButton::IconButton(const QString& iconName, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName) {
    setToolTip(tooltip);
    // Without a tooltip the icon name serves as the accessible name.
    setAccessibleName(tooltip.isEmpty() ? iconName : tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(diameter_, diameter_);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void IconButton::setIconName(const QString& name) {
    iconName_ = name;
    update();
}

void IconButton::setKind(Kind k) {
    kind_ = k;
    setProperty(kFocusOnAccent, k == Kind::Filled);
    update();
}

void IconButton::setInk(Ink ink) {
    ink_ = ink;
    update();
}

void IconButton::setDiameter(int px) {
    diameter_ = px;
    setFixedSize(px, px);
}

void IconButton::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void IconButton::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fg = ink_.resolve();
    if (kind_ == Kind::Filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(Role::Accent));
        p.drawEllipse(r);
        fg = color(Role::OnAccent);
    } else if (kind_ == Kind::Tonal) {
        p.setPen(QPen(color(Role::Line), 1));
        p.setBrush(color(Role::Card));
        p.drawEllipse(r);
    }
    // Unlike Button, the wash is always tinted from the text colour, even on a Filled circle.
    if ((hover_ && isEnabled()) || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(overlay(color(Role::Text), hover_ && isEnabled(), isDown()));
        p.drawEllipse(r);
    }
    if (!isEnabled()) fg.setAlphaF(0.4);
    // The glyph box is 55% of the diameter, rounded: a diameter of 44 gives 24.
    const double px = qRound(diameter_ * 0.55);
    paintIcon(p, QRectF((width() - px) / 2, (height() - px) / 2, px, px), iconName_, fg);
}

}  // namespace kit
