/*
 * Lays out and paints the phone bottom bar. GlassNav creates four GlassNavEntry tabs and one
 * OrbButton, places two entries on each side of a central gap under the raised orb, and masks
 * itself so only the bar, its shadow and the orb's ellipse take pointer events. Clicks become the
 * onSelect, onRecord and onRecordLong callbacks, and setIndex checks the entry whose tab matches.
 * Both widget kinds repaint on each style revision.
 */
#include "app/ui/glass_nav.h"

#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "kit/icon.h"
#include "kit/text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>

namespace app {

using namespace glass_nav_style;

GlassNavEntry::GlassNavEntry(QString icon, const QString& label, int tab, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), tab_(tab) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

void GlassNavEntry::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    const bool on = isChecked();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int icon = kEntryIcon;
    const double top = (height() - icon - kEntryLabelGap - kEntryLabelLine) / 2.0;
    kit::paintIcon(p, QRectF((width() - icon) / 2.0, top, icon, icon), icon_, on ? k.accentText : k.muted);
    p.setFont(kit::baseFont(kLabelPx, on ? kLabelWeightSelected : kLabelWeight));
    p.setPen(on ? k.text : k.muted);
    const QRectF label(0, top + icon + kEntryIconGap, width(), kEntryLabelHeight);
    // Labels wider than the entry are cut with an ellipsis rather than wrapped.
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, p.fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}

OrbButton::OrbButton(QWidget* parent)
    : QAbstractButton(parent), orb_(new OrviOrb(kOrbSize, {.glow = true, .icon = QStringLiteral("mic_rounded")}, this)),
      hold_(new QTimer(this)) {
    setObjectName(QStringLiteral("glassNavOrb"));
    setAccessibleName(QStringLiteral("Начать запись"));
    setToolTip(QStringLiteral("Начать запись"));
    setCursor(Qt::PointingHandCursor);
    // The orb only paints; mouse events pass through it to this button, which handles them.
    orb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hold_->setSingleShot(true);
    hold_->setInterval(kLongPressMs);
    // When the hold timer runs out, the press counts as long, and the later release emits no tap.
    connect(hold_, &QTimer::timeout, this, [this] {
        longFired_ = true;
        emit longPressed();
    });
}

QSize OrbButton::sizeHint() const { return orb_->sizeHint(); }

void OrbButton::resizeEvent(QResizeEvent*) {
    const QSize s = orb_->sizeHint();
    orb_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

void OrbButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    longFired_ = false;
    hold_->start();
    setDown(true);
}

void OrbButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    setDown(false);
    // A tap needs the timer still running (the press was shorter than kLongPressMs) and the
    // release inside the button; a release outside or after a long press emits nothing.
    const bool wasHolding = hold_->isActive();
    hold_->stop();
    if (wasHolding && !longFired_ && rect().contains(e->position().toPoint())) emit tapped();
}

void OrbButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit tapped();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

GlassNav::GlassNav(int index, QWidget* parent) : QWidget(parent), index_(index), orb_(new OrbButton(this)) {
    setObjectName(QStringLiteral("glassNav"));
    struct E {
        const char* icon;
        const char* label;
        int tab;
    };
    const E es[] = {{"home_rounded", "Сегодня", 0},
                    {"folder_rounded", "Записи", 1},
                    {"task_alt_rounded", "Задачи", 2},
                    {"person_rounded", "Профиль", 3}};
    for (const E& e : es) {
        auto* b = new GlassNavEntry(QString::fromLatin1(e.icon), QString::fromUtf8(e.label), e.tab, this);
        connect(b, &QAbstractButton::clicked, this, [this, tab = e.tab] {
            if (onSelect) onSelect(tab);
        });
        entries_.append(b);
    }
    auto* caption = new kit::TextLabel(QStringLiteral("Запись"), kit::text(kLabelPx, kLabelWeight, kit::Role::Muted), this);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_ = caption;
    connect(orb_, &OrbButton::tapped, this, [this] {
        if (onRecord) onRecord();
    });
    connect(orb_, &OrbButton::longPressed, this, [this] {
        if (onRecordLong) onRecordLong();
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
    // setIndex runs after the entries exist, so the first tab gets its check; raise puts the orb
    // above the entries and the caption, which were created after it.
    setIndex(index);
    orb_->raise();
}

void GlassNav::setIndex(int index) {
    index_ = index;
    // An index that no entry has leaves every entry unchecked.
    for (GlassNavEntry* e : entries_) e->setChecked(e->tab() == index);
}

// The extra height is how far the orb widget's half-height exceeds the disc's half plus the drop,
// never below zero; for example, widget 120, disc 64 and drop 4 give 60 − 32 − 4 = 24.
int GlassNav::headroom() const { return qMax(0, orb_->sizeHint().height() / 2 - kOrbSize / 2 - kOrbDrop); }

QRect GlassNav::barRect() const { return {kInsetH, headroom() + kRise, width() - 2 * kInsetH, kBarHeight}; }

void GlassNav::resizeEvent(QResizeEvent*) { relayout(); }

void GlassNav::relayout() {
    const QRect bar = barRect();
    const int gap = kOrbGap;
    // The bar splits into two halves around the orb gap, each holding two equal entries; for
    // example, bar 340 and gap 80 give side 130 and entries 65 wide, at offsets 0, 65, 210 and 275
    // from the bar's left.
    const int side = (bar.width() - gap) / 2;
    const int each = side / 2;
    for (int i = 0; i < entries_.size(); ++i) {
        const int x = i < 2 ? bar.left() + i * each : bar.left() + side + gap + (i - 2) * each;
        entries_[i]->setGeometry(x, bar.top() + kEntryInsetV, each, bar.height() - 2 * kEntryInsetV);
    }
    const QSize orb = orb_->sizeHint();
    // The disc's top stands kRise above the bar; its centre thus sits kOrbSize / 2 lower.
    const int cy = bar.top() - kRise + kOrbSize / 2 + kOrbDrop;
    orb_->setGeometry(width() / 2 - orb.width() / 2, cy - orb.height() / 2, orb.width(), orb.height());
    // The caption fills the gap under the orb, kCaptionFromBottom up from the bar's bottom.
    caption_->setGeometry(bar.left() + side, bar.bottom() - kCaptionFromBottom, gap, kCaptionHeight);
    // The bar with its shadow, and the orb's round widget: what lies above the bar beside the orb is the page's.
    const int shadowTop = bar.top() - kShadowLayers;
    setMask(QRegion(0, shadowTop, width(), height() - shadowTop) + QRegion(orb_->geometry(), QRegion::Ellipse));
}

void GlassNav::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(barRect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    // A soft shadow under the floating bar.
    for (int i = kShadowLayers; i > 0; --i) {
        QPainterPath s;
        s.addRoundedRect(QRectF(barRect()).adjusted(-i, -i + kShadowOffset, i, i + kShadowOffset), kRadius + i, kRadius + i);
        p.fillPath(s, QColor(0, 0, 0, isDark(this) ? kShadowAlphaDark : kShadowAlphaLight));
    }
    // The blur of what lies behind is left out: Qt Widgets has no cheap backdrop blur, and the fill is mostly
    // opaque.
    p.fillPath(path, k.glass);
    p.setPen(QPen(k.line, 1));
    p.drawPath(path);
}

}  // namespace app
