/*
 * Draws a grip between two desktop panes and turns a horizontal drag on it into a new width for
 * the sidebar or the chat panel, held by Desk. Hover and drag set a target emphasis of 1, and 0
 * otherwise; animate moves emphasis_ toward that target from wherever it currently is. Painting
 * widens the line and shifts its colour by that share. The end of a drag and a double click store
 * the widths through Desk::saveSizes.
 */
#include "app/shell/desk_splitter.h"

#include "app/shell/desk_style.h"
#include "app/theme/theme.h"
#include "core/launch.h"
#include "kit/kit.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace app {

using namespace desk_style;

DeskSplitter::DeskSplitter(Pane pane, QWidget* parent)
    : QWidget(parent), side_(pane == Pane::Sidebar), anim_(new QVariantAnimation(this)) {
    setObjectName(side_ ? QStringLiteral("deskSideSplitter") : QStringLiteral("deskChatSplitter"));
    setCursor(Qt::SplitHCursor);
    setFixedWidth(Desk::kGrip);
    setAttribute(Qt::WA_Hover);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        emphasis_ = v.toDouble();
        update();
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

void DeskSplitter::animate() {
    const double target = (hovered_ || dragging_) ? 1.0 : 0.0;
    anim_->stop();
    anim_->setDuration(kit::animMs(kSplitMs));
    // With no time from kit::animMs, the emphasis takes its target at once.
    if (anim_->duration() <= 0) {
        emphasis_ = target;
        update();
        return;
    }
    anim_->setStartValue(emphasis_);
    anim_->setEndValue(target);
    anim_->start();
}

void DeskSplitter::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At emphasis 0.5 the line is 1 + (3 − 1) × 0.5 = 2 pixels wide.
    const double lw = kSplitLine + (kSplitLineActive - kSplitLine) * emphasis_;
    QColor accent = k.accent;
    accent.setAlphaF(kSplitAccentAlpha);
    // Each channel, alpha included, moves linearly from the line colour to the accent at 0.8
    // alpha.
    const QColor c = QColor::fromRgbF(k.line.redF() + (accent.redF() - k.line.redF()) * emphasis_,
                                      k.line.greenF() + (accent.greenF() - k.line.greenF()) * emphasis_,
                                      k.line.blueF() + (accent.blueF() - k.line.blueF()) * emphasis_,
                                      k.line.alphaF() + (accent.alphaF() - k.line.alphaF()) * emphasis_);
    p.fillRect(QRectF((width() - lw) / 2.0, 0, lw, height()), c);
}

void DeskSplitter::enterEvent(QEnterEvent*) {
    hovered_ = true;
    animate();
}

void DeskSplitter::leaveEvent(QEvent*) {
    hovered_ = false;
    animate();
}

void DeskSplitter::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = true;
    pressX_ = e->globalPosition().x();
    animate();
}

void DeskSplitter::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const double x = e->globalPosition().x();
    const double dx = x - pressX_;
    // pressX_ moves with the pointer, so each call passes only the step since the previous move,
    // not the distance from the press.
    pressX_ = x;
    if (dx != 0) dragBy(dx);
}

void DeskSplitter::dragBy(double dx) {
    const double w = Desk::winWidth(this);
    if (side_)
        Desk::sideW().set(Desk::dragSide(w, dx));
    else
        Desk::chatW().set(Desk::dragChat(w, dx));
}

void DeskSplitter::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    dragging_ = false;
    animate();
    // Widths are stored once per drag, not on every move.
    core::launch(Desk::saveSizes());
}

void DeskSplitter::mouseDoubleClickEvent(QMouseEvent*) {
    dragging_ = false;
    if (side_)
        Desk::sideW().set(Desk::kSideDefault);
    else
        Desk::chatW().set(Desk::kChatDefault);
    animate();
    core::launch(Desk::saveSizes());
}

}  // namespace app
