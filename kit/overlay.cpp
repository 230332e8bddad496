/*
 * Covers a root widget with a dimming scrim and a sliding or fading panel, for bottom sheets, side
 * drawers and dialogs. Overlay keeps one presence value from 0 to 1, moved by an animation or by
 * openAt. Each change places the panel through the subclass's panelAt and repaints, and the
 * subclass gives the panel's full-presence rect and its drawing. close() resolves a completion
 * once, which result() awaits, and deletes the overlay after the exit animation. EdgeDrag watches
 * the application's mouse events so a drag from an area's left edge can drive a Drawer through
 * openAt, then settles it with open() or close(); confirm and prompt build dialogs and await their
 * results.
 */
#include "kit/overlay.h"

#include "kit/button.h"
#include "kit/field.h"
#include "kit/text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {
// Dynamic properties: markOverlayRoot writes both, and overlayRoot reads them to tell a root apart
// from a pane root.
constexpr const char* kRootProperty = "kitOverlayRoot";
constexpr const char* kPaneProperty = "kitOverlayPane";
// The handle strip's fixed height, which also counts towards a fitted sheet's height.
constexpr int kHandleArea = 28;
// A released handle drag closes the sheet once it has pushed the panel down by more than this
// share of its height: for a 400-pixel panel, more than 100 pixels.
constexpr double kDragCloseShare = 0.25;
}  // namespace

void markOverlayRoot(QWidget* w, Reach kind) {
    w->setProperty(kRootProperty, true);
    w->setProperty(kPaneProperty, kind == Reach::Pane);
}

// Walks up from anchor and skips pane roots unless a pane is allowed. The window ends the walk and
// is used whether it is marked or not, so the last return is reached only with a null anchor.
QWidget* overlayRoot(QWidget* anchor, Reach reach) {
    for (QWidget* w = anchor; w; w = w->parentWidget()) {
        if (w->property(kRootProperty).toBool() && (reach == Reach::Pane || !w->property(kPaneProperty).toBool()))
            return w;
        if (w->isWindow()) return w;
    }
    return anchor;
}

// The overlay is a child of the root and covers the root's rect. It starts hidden at presence 0,
// and filtering the root lets a resize of the root resize the overlay.
Overlay::Overlay(QWidget* anchor, Reach reach)
    : QWidget(overlayRoot(anchor, reach)), panel_(new QWidget(this)), anim_(new QVariantAnimation(this)) {
    root_ = parentWidget();
    setFocusPolicy(Qt::StrongFocus);
    // Qt fills no background here, so the part-transparent scrim from paintEvent leaves the root
    // visible beneath it.
    setAttribute(Qt::WA_NoSystemBackground);
    root_->installEventFilter(this);
    setGeometry(root_->rect());
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the presence and moves the panel, so the slide and the scrim's
    // alpha both follow the easing curve.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        presence_ = v.toDouble();
        relayout();
    });
    // Colours are read at paint time, so a repaint is all a style change needs.
    styleRevision().subscribe(this, [this](int) { update(); });
    hide();
}

// A result() still waiting when the overlay is destroyed without close() is resumed with an
// invalid QVariant.
Overlay::~Overlay() { done_.resolve(QVariant()); }

void Overlay::open() {
    // root_ is a QPointer: if the root is gone, the current geometry is kept. The animation starts
    // from the current presence, so after openAt the panel settles from wherever the drag left it.
    setGeometry(root_ ? root_->rect() : geometry());
    relayout();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    animateTo(1.0, {});
}

void Overlay::openAt(double t) {
    // A closing overlay ignores driven presence. The first call shows it; later calls only move
    // it.
    if (closing_) return;
    if (isHidden()) {
        setGeometry(root_ ? root_->rect() : geometry());
        show();
        raise();
        setFocus(Qt::PopupFocusReason);
    }
    // Stopped so a running animation does not overwrite the driven value; t is clamped, so 1.3
    // gives 1.
    anim_->stop();
    presence_ = std::clamp(t, 0.0, 1.0);
    relayout();
}

void Overlay::close(const QVariant& result) {
    if (closing_) return;
    // Both finished and the completion fire before the exit animation, not after it. From here on
    // openIn skips this overlay, and openAt and close do nothing.
    closing_ = true;
    emit finished(result);
    done_.resolve(result);
    // During the fade-out, clicks pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<Overlay> self(this);
    // The QPointer covers the overlay being destroyed some other way before the animation ends.
    animateTo(0.0, [self] {
        if (self) self->deleteLater();
    });
}

QCoro::Task<QVariant> Overlay::result() {
    // Copied into the coroutine frame, so the awaited completion does not live in the overlay that
    // close() later deletes.
    const Completion<QVariant> done = done_;
    co_return co_await done;
}

QList<Overlay*> Overlay::openIn(QWidget* root) {
    QList<Overlay*> out;
    // Only direct children, so overlays under a nested root are not counted; closing ones are left
    // out.
    for (Overlay* o : root->findChildren<Overlay*>(Qt::FindDirectChildrenOnly))
        if (!o->closing_) out.append(o);
    return out;
}

void Overlay::animateTo(double target, std::function<void()> done) {
    anim_->stop();
    // Each call replaces the previous callback, so a settle that was cut short runs no stale one.
    disconnect(anim_, &QVariantAnimation::finished, this, nullptr);
    const int ms = animMs(metrics::durationMedium);
    // With animations off (0 ms) or the overlay hidden, presence jumps to the target and done runs
    // at once. Closing a hidden overlay therefore schedules its deletion straight away.
    if (ms == 0 || !isVisible()) {
        presence_ = target;
        relayout();
        if (done) done();
        return;
    }
    anim_->setStartValue(presence_);
    anim_->setEndValue(target);
    anim_->setDuration(ms);
    if (done) connect(anim_, &QVariantAnimation::finished, this, [done] { done(); });
    anim_->start();
}

void Overlay::relayout() {
    panel_->setGeometry(panelAt(presence_));
    update();
}

void Overlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scrim alpha scales with presence: at 0.5 it is half of scrimAlpha, truncated. The panel
    // shape is drawn where panel_ sits now, beneath panel_'s own children.
    p.fillRect(rect(), QColor(0, 0, 0, int(metrics::scrimAlpha * presence_)));
    paintPanel(p, panel_->geometry());
}

void Overlay::mousePressEvent(QMouseEvent* e) {
    // panel_ does not accept presses, so presses inside it also arrive here and only close
    // nothing. Accepting the press keeps it from reaching the root.
    if (!panel_->geometry().contains(e->position().toPoint()) && dismissible_) close();
    e->accept();
}

void Overlay::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && dismissible_) {
        close();
        return;
    }
    // Accepted so other keys stop here and do not reach the root's widgets beneath.
    e->accept();
}

bool Overlay::eventFilter(QObject* o, QEvent* e) {
    // Keeps the overlay covering the root; the event still goes on to the root.
    if (o == root_ && e->type() == QEvent::Resize) {
        setGeometry(root_->rect());
        relayout();
    }
    return QWidget::eventFilter(o, e);
}

// ---- bottom sheet

BottomSheet::BottomSheet(QWidget* anchor, Options o)
    : Overlay(anchor, o.inPane ? Reach::Pane : Reach::View), o_(o), box_(new QVBoxLayout(panel_)), handle_(new QWidget), fraction_(o.initialFraction) {
    // The bottom padding is inside the layout; the handle comes first and the scroll area takes
    // the spare height.
    box_->setContentsMargins(0, 0, 0, metrics::sheetPadding);
    box_->setSpacing(0);
    handle_->setFixedHeight(kHandleArea);
    handle_->setCursor(Qt::SizeVerCursor);
    // Handle presses and drags are handled in eventFilter below.
    handle_->installEventFilter(this);
    box_->addWidget(handle_);
    if (o_.scrolls) {
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The viewport stays unfilled so the card shape painted by paintPanel shows through.
        scroll_->viewport()->setAutoFillBackground(false);
        box_->addWidget(scroll_, 1);
    }
}

void BottomSheet::setContent(QWidget* content) {
    content_ = content;
    content->setAutoFillBackground(false);
    // With a scroll area, a new content replaces the old one. Without it, each call adds the
    // content below the handle.
    if (scroll_) scroll_->setWidget(content);
    else box_->addWidget(content, 1);
    relayout();
}

QRect BottomSheet::panelRect() const {
    // The width is capped and the panel is centred. A draggable sheet is a fraction of the
    // overlay's height: 800 × 0.75 = 600. Otherwise its height is handle + content + padding,
    // capped by the maxHeight share, and dragOffset_ pushes it down.
    const int w = qMin(width(), o_.maxWidth);
    int h = 0;
    if (o_.draggable) {
        h = int(height() * fraction_);
    } else {
        int contentH = 0;
        if (content_) {
            contentH = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
            // For content with a layout, the height the layout needs at that width wins if it is
            // larger.
            if (content_->layout() && content_->layout()->hasHeightForWidth())
                contentH = qMax(contentH, content_->layout()->totalHeightForWidth(w));
        }
        h = qMin(kHandleArea + contentH + metrics::sheetPadding, int(height() * o_.maxHeight));
    }
    return {(width() - w) / 2, height() - h + dragOffset_, w, h};
}

// At presence t the panel drops by (1−t) of its height, so at 0 its top sits at the overlay's
// bottom edge (with no drag offset).
QRect BottomSheet::panelAt(double t) const { return panelRect().translated(0, int((1 - t) * panelRect().height())); }

// Square bottom corners and rounded top corners, then a translucent pill 12 pixels below the top,
// centred.
void BottomSheet::paintPanel(QPainter& p, const QRectF& r) {
    QPainterPath path;
    const double rad = metrics::sheetRadius;
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + rad);
    path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
    path.lineTo(r.right() + 1 - rad, r.top());
    path.arcTo(QRectF(r.right() + 1 - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, color(Role::Card));
    QColor h = color(Role::Muted);
    h.setAlphaF(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(h);
    const QRectF pill(r.center().x() - metrics::sheetHandleWidth / 2.0, r.top() + 12, metrics::sheetHandleWidth,
                      metrics::sheetHandleHeight);
    p.drawRoundedRect(pill, 2, 2);
}

bool BottomSheet::eventFilter(QObject* o, QEvent* e) {
    // Only the handle's events are handled here; the root's resize goes to Overlay.
    if (o != handle_) return Overlay::eventFilter(o, e);
    auto* me = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // Remembers where the drag started and the fraction at that point; the press is consumed.
        dragFrom_ = int(me->globalPosition().y());
        dragFraction_ = fraction_;
        return true;
    case QEvent::MouseMove:
        if (dragFrom_) {
            const int dy = int(me->globalPosition().y()) - *dragFrom_;
            if (o_.draggable) {
                // Dragging up 80 pixels in an 800-high overlay raises the fraction by 0.1. Below
                // minFraction the fraction stays at the minimum and the excess turns into a
                // downward offset: f = 0.3 with a minimum of 0.4 gives 80 pixels. Above the
                // maximum it just clamps.
                const double f = dragFraction_ - double(dy) / qMax(1, height());
                fraction_ = qBound(o_.minFraction, f, o_.maxFraction);
                dragOffset_ = f < o_.minFraction ? int((o_.minFraction - f) * height()) : 0;
            } else {
                // A fitted sheet follows only downward drags.
                dragOffset_ = qMax(0, dy);
            }
            relayout();
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (dragFrom_) {
            dragFrom_.reset();
            const int h = panelRect().height();
            // The offset is compared with the current panel height; a sheet that stays open
            // springs back to its place.
            if (dragOffset_ > h * kDragCloseShare) {
                close();
            } else {
                dragOffset_ = 0;
                relayout();
            }
        }
        return true;
    default: return Overlay::eventFilter(o, e);
    }
}

// ---- drawer

Drawer::Drawer(QWidget* anchor, int maxWidth) : Overlay(anchor), maxWidth_(maxWidth) {
    // The layout belongs to panel_, so setContent reaches it through panel_->layout().
    auto* box = new QVBoxLayout(panel_);
    box->setContentsMargins(metrics::spacing, metrics::pagePadding, metrics::spacing, metrics::pagePadding);
}

void Drawer::setContent(QWidget* content) {
    content_ = content;
    panel_->layout()->addWidget(content);
}

QRect Drawer::panelRect() const {
    constexpr double kShare = 0.85;
    // 85% of the overlay's width, capped: 360 gives 306, and 500 gives the default cap of 320.
    return {0, 0, qMin(maxWidth_, int(width() * kShare)), height()};
}

QRect Drawer::panelAt(double t) const {
    const QRect r = panelRect();
    // Slides left by (1−t) of its width; at 0 it lies fully beyond the left edge.
    return r.translated(-int((1 - t) * r.width()), 0);
}

// Only the right corners are rounded; the left side lies against the edge.
void Drawer::paintPanel(QPainter& p, const QRectF& r) {
    QPainterPath path;
    const double rad = metrics::sheetRadius;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() + 1 - rad, r.top());
    path.arcTo(QRectF(r.right() + 1 - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
    path.lineTo(r.right() + 1, r.bottom() + 1 - rad);
    path.arcTo(QRectF(r.right() + 1 - 2 * rad, r.bottom() + 1 - 2 * rad, 2 * rad, 2 * rad), 0, -90);
    path.lineTo(r.left(), r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, color(Role::Card));
}

// ---- opening a drawer by a drag from the edge

namespace {
// How far a press must move before it counts as a drag, and how quick a flick opens the drawer however short.
constexpr double kDragSlop = 8;
// A release moving right at 0.6 px/ms (600 px/s) or faster opens the drawer. Otherwise it must be
// at least a third of the way open.
constexpr double kFlickPxPerMs = 0.6;
constexpr double kOpenShare = 1.0 / 3;
}  // namespace

EdgeDrag::EdgeDrag(QWidget* area, std::function<Drawer*()> make) : QObject(area), area_(area), make_(std::move(make)) {
    // The press lands on whatever child is under the finger, so the application's events are watched, but only
    // while the area is shown.
    area_->installEventFilter(this);
    if (area_->isVisible()) qApp->installEventFilter(this);
}

// Removing the filter covers the case where the area is still shown when this object is destroyed.
EdgeDrag::~EdgeDrag() { qApp->removeEventFilter(this); }

bool EdgeDrag::eventFilter(QObject* o, QEvent* e) {
    const QEvent::Type type = e->type();
    // Show and Hide of the area turn the application-wide filter on and off; hiding also drops an
    // armed press.
    if (o == area_ && type == QEvent::Show) {
        qApp->installEventFilter(this);
        return false;
    }
    if (o == area_ && type == QEvent::Hide) {
        qApp->removeEventFilter(this);
        armed_ = false;
        return false;
    }
    // While cancelPress sends its own release, the filter lets everything through.
    if (cancelling_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    // Only as the events reach widgets: the window first routes each to the widget under the press, and keeps
    // track of that press itself, which taking a release away from it would upset.
    if (!o->isWidgetType()) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    switch (type) {
    case QEvent::MouseButtonPress: {
        // A press travels up from the child under it to its parents: it is looked at once.
        if (armed_ && me->timestamp() == pressMs_) return false;
        armed_ = false;
        if (me->button() != Qt::LeftButton || drawer_ || !area_->isVisible()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w != area_ && !area_->isAncestorOf(w)) return false;
        const QPoint at = area_->mapFromGlobal(me->globalPosition().toPoint());
        // Only a left press on the area or inside it, with no drag running, within kEdgeWidth
        // pixels of the area's left edge: x = 19 arms, x = 20 does not. The press still reaches
        // its widget.
        if (at.x() >= kEdgeWidth || !area_->rect().contains(at)) return false;
        armed_ = true;
        pressMs_ = me->timestamp();
        from_ = me->globalPosition();
        pressedOn_ = w;
        return false;
    }
    case QEvent::MouseMove: {
        // A move with the button up is a hover and drops an armed press.
        if (!(me->buttons() & Qt::LeftButton)) {
            armed_ = false;
            return false;
        }
        const QPointF d = me->globalPosition() - from_;
        if (armed_) {
            // Up or down first: the list scrolls, the drawer stays shut.
            if (std::abs(d.y()) > kDragSlop && std::abs(d.y()) > d.x()) armed_ = false;
            if (!armed_ || d.x() < kDragSlop) return false;
            armed_ = false;
            // make may decline by returning nullptr. The press stays disarmed and events flow on
            // as usual.
            drawer_ = make_ ? make_() : nullptr;
            if (!drawer_) return false;
            cancelPress();
            lastAt_ = me->globalPosition();
            lastMs_ = me->timestamp();
            speed_ = 0;
        }
        if (!drawer_) return false;
        follow(me->globalPosition(), me->timestamp());
        // Once a drawer follows, moves are consumed so nothing beneath reacts to them.
        return true;
    }
    default: {  // release
        armed_ = false;
        if (!drawer_) return false;
        follow(me->globalPosition(), me->timestamp());
        Drawer* drawer = drawer_;
        // Cleared before settling, so later events do not reach a drawer that is closing; open()
        // animates on from the dragged presence.
        drawer_ = nullptr;
        if (share_ >= kOpenShare || speed_ >= kFlickPxPerMs)
            drawer->open();
        else
            drawer->close();
        return true;
    }
    }
}

void EdgeDrag::follow(const QPointF& at, quint64 ms) {
    // Speed comes from the last two events: 30 pixels in 20 ms is 1.5 px/ms. An equal or earlier
    // timestamp keeps the previous speed.
    if (ms > lastMs_) speed_ = (at.x() - lastAt_.x()) / double(ms - lastMs_);
    lastAt_ = at;
    lastMs_ = ms;
    const int width = qMax(1, drawer_->panelWidth());
    // 150 pixels of travel on a 300-wide panel gives 0.5. qMax keeps the division away from zero.
    share_ = std::clamp((at.x() - from_.x()) / width, 0.0, 1.0);
    drawer_->openAt(share_);
}

void EdgeDrag::cancelPress() {
    if (!pressedOn_) return;
    // Far outside every widget: a button under the finger ends up not pressed and not clicked.
    const QPointF away(-1e6, -1e6);
    // No buttons are held after this release, and its position lies outside any widget.
    QMouseEvent up(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    cancelling_ = true;
    QCoreApplication::sendEvent(pressedOn_, &up);
    cancelling_ = false;
}

// ---- dialog

Dialog::Dialog(QWidget* anchor, const QString& title)
    : Overlay(anchor), box_(new QVBoxLayout(panel_)), actions_(new QHBoxLayout) {
    // The title, if any, comes first and the actions row last. A leading stretch pushes the
    // buttons to the right.
    box_->setContentsMargins(metrics::dialogPadding, metrics::dialogPadding, metrics::dialogPadding, metrics::dialogPadding - 4);
    box_->setSpacing(metrics::spacingLarge);
    if (!title.isEmpty()) {
        auto* t = new TextLabel(title, kit::text(19, 800));
        box_->addWidget(t);
    }
    actions_->setSpacing(metrics::spacing);
    actions_->addStretch();
    box_->addLayout(actions_);
}

// Inserted just before the actions row, so bodies stack in the order they are added: index 1 with
// a title, 0 without.
void Dialog::setBody(QWidget* body) { box_->insertWidget(box_->count() - 1, body); }

void Dialog::setText(const QString& text) {
    auto* t = new TextLabel(text, kit::text(metrics::bodyPx, 500, Role::Muted, 1.4));
    setBody(t);
}

Button* Dialog::addAction(const QString& label, const QVariant& value, Button::Kind kind) {
    auto* b = new Button(label, kind);
    b->setHeight(metrics::buttonHeightSmall + 4);
    actions_->addWidget(b);
    // Each action closes the dialog with its own value; close() ignores any click after the first.
    connect(b, &QAbstractButton::clicked, this, [this, value] { close(value); });
    return b;
}

void Dialog::addActionButton(Button* b) { actions_->addWidget(b); }

// Every Button under the panel, including any inside the body.
QList<Button*> Dialog::actions() const { return panel_->findChildren<Button*>(); }

bool Dialog::trigger(const QString& label) {
    for (Button* b : actions())
        if (b->text() == label && b->isEnabled()) {
            b->click();
            return true;
        }
    return false;
}

Button* Dialog::mainAction() const {
    // Scans from the right end. The stretch has no widget, so the cast gives null and it is
    // skipped.
    for (int i = actions_->count() - 1; i >= 0; --i) {
        auto* b = qobject_cast<Button*>(actions_->itemAt(i)->widget());
        if (b && b->isEnabled() && !b->isHidden() && (b->kind() == Button::Kind::Filled || b->kind() == Button::Kind::Danger))
            return b;
    }
    return nullptr;
}

void Dialog::keyPressEvent(QKeyEvent* e) {
    // A text field's Enter is the field's own (a prompt submits through it, a multi-line one breaks the line).
    const QWidget* focus = focusWidget();
    const bool typing = focus && (focus->inherits("QLineEdit") || focus->inherits("QPlainTextEdit") || focus->inherits("QTextEdit"));
    // Enter is accepted even when there is no main action; other keys go to Overlay for Esc.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !typing && !isClosing()) {
        if (Button* main = mainAction()) main->click();
        e->accept();
        return;
    }
    Overlay::keyPressEvent(e);
}

QRect Dialog::panelRect() const {
    // The width leaves dialogMargin on each side unless dialogMaxWidth is smaller. The height
    // comes from the layout at that width when it reports one, else its size hint, and is capped
    // the same way; then the panel is centred.
    const int w = qMin(width() - 2 * metrics::dialogMargin, metrics::dialogMaxWidth);
    const int h = qMin(box_->totalHeightForWidth(w) > 0 ? box_->totalHeightForWidth(w) : box_->totalSizeHint().height(),
                       height() - 2 * metrics::dialogMargin);
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void Dialog::paintPanel(QPainter& p, const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, metrics::dialogRadius, metrics::dialogRadius);
    // Dialog keeps the default panelAt, so it does not slide: the card fades with presence.
    // Opacity is reset for any later painting.
    p.setOpacity(presence());
    p.fillPath(path, color(Role::Card));
    p.setOpacity(1);
}

Dialog* openConfirm(QWidget* anchor, ConfirmArgs a) {
    auto* d = new Dialog(anchor, a.title);
    if (!a.text.isEmpty()) d->setText(a.text);
    // Cancel closes with false and confirm with true. Esc and scrim give an invalid QVariant,
    // which toBool also reads as false.
    if (!a.cancelText.isEmpty()) d->addAction(a.cancelText, false);
    d->addAction(a.confirmText, true, a.danger ? Button::Kind::Danger : Button::Kind::Filled);
    d->open();
    return d;
}

QCoro::Task<bool> confirm(QWidget* anchor, ConfirmArgs a) {
    Dialog* d = openConfirm(anchor, std::move(a));
    const QVariant r = co_await d->result();
    co_return r.toBool();
}

Dialog* openPrompt(QWidget* anchor, PromptArgs a) {
    auto* d = new Dialog(anchor, a.title);
    TextField::Options fo;
    fo.hint = a.hint;
    fo.maxLength = a.maxLength;
    fo.multiLine = a.multiLine;
    // A multi-line field shows 3 to 6 lines.
    fo.minLines = a.multiLine ? 3 : 1;
    fo.maxLines = a.multiLine ? 6 : 1;
    auto* field = new TextField(fo);
    field->setObjectName(QStringLiteral("promptField"));
    field->setText(a.initial);
    d->setBody(field);
    // Cancel closes with an invalid QVariant, the same as a dismissal.
    if (!a.singleAction && !a.cancelText.isEmpty()) d->addAction(a.cancelText, QVariant());
    auto* ok = new Button(a.okText, Button::Kind::Filled);
    ok->setHeight(metrics::buttonHeightSmall + 4);
    // The submit action reads the field, so it is wired here rather than through addAction's fixed value.
    QPointer<Dialog> guard(d);
    auto submit = [guard, field, allowEmpty = a.allowEmpty] {
        if (!guard) return;
        const QString t = field->text();
        // Blank or whitespace-only text keeps the dialog open unless allowEmpty is set. An allowed
        // empty string still closes with a valid QVariant.
        if (!allowEmpty && t.trimmed().isEmpty()) return;
        guard->close(t);
    };
    QObject::connect(ok, &QAbstractButton::clicked, d, submit);
    // In a multi-line field Enter breaks the line, so only a single-line field submits on it.
    if (a.enterSubmits && !a.multiLine) QObject::connect(field, &TextField::submitted, d, submit);
    d->addActionButton(ok);
    d->open();
    field->focusInput();
    // Focus waits until the dialog is shown. Selecting all lets typing replace the initial text.
    if (field->lineEdit()) field->lineEdit()->selectAll();
    return d;
}

QCoro::Task<std::optional<QString>> prompt(QWidget* anchor, PromptArgs a) {
    Dialog* d = openPrompt(anchor, std::move(a));
    const QVariant r = co_await d->result();
    // Only cancel, dismissal or destruction gives no value; an allowed empty text yields an empty
    // string.
    if (!r.isValid()) co_return std::nullopt;
    co_return r.toString();
}

}  // namespace kit
