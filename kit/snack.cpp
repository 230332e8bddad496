/*
 * SnackHost keeps one column of SnackBar children per overlay root and places it at the bottom of
 * the root, above the highest visible control marked by keepClearOfSnacks. show creates a bar and
 * either reveals it or queues it, if it stays and another staying bar is already shown. A bar's
 * dismiss emits dismissed once, and the host's remove then takes it off both lists, deletes it
 * later and reveals the next waiting staying bar. Passing bars close through an expire coroutine.
 * The host lays the column out again when its root resizes, and a ClearWatch does the same when a
 * marked control shows, hides, moves or resizes.
 */
#include "kit/snack.h"

#include "core/clock.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/overlay.h"
#include "kit/text.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kit {
namespace {

constexpr int kPadH = 16;
constexpr int kPadV = 14;
constexpr int kMinHeight = 48;
constexpr const char* kClearProperty = "kitClearOfSnacks";

// The bar is held as a QPointer because it may be closed and deleted before the delay ends.
QCoro::Task<> expire(QPointer<SnackBar> bar, int ms) {
    co_await core::delay(std::chrono::milliseconds(ms));
    if (bar) bar->dismiss();
}

}  // namespace

SnackBar::SnackBar(SnackArgs a, QWidget* parent) : QWidget(parent), a_(std::move(a)) {
    setAccessibleName(a_.text);
    auto* row = new QHBoxLayout(this);
    // The right margin is kPadH only when the row ends in text; with an action or a close button
    // at the end it shrinks to 6.
    row->setContentsMargins(kPadH, kPadV - 4, a_.action.isEmpty() && !a_.persistent ? kPadH : 6, kPadV - 4);
    row->setSpacing(4);
    label_ = new TextLabel(a_.text, kit::text(metrics::snackTextPx, metrics::snackTextWeight, Role::Bg));
    label_->setMaxLines(a_.maxLines);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    if (!a_.action.isEmpty()) {
        auto* act = new Button(a_.action, Button::Kind::Text);
        act->setHeight(metrics::buttonHeightSmall);
        act->setObjectName(QStringLiteral("snackAction"));
        act->setInk(Role::Accent);
        action_ = act;
        row->addWidget(act, 0, Qt::AlignVCenter);
        connect(act, &QAbstractButton::clicked, this, [this] { triggerAction(); });
    }
    if (a_.persistent) {
        auto* x = new IconButton(QStringLiteral("close"), QStringLiteral("Закрыть"));
        x->setInk(Role::Bg);
        x->setDiameter(metrics::buttonHeightSmall);
        row->addWidget(x, 0, Qt::AlignVCenter);
        connect(x, &QAbstractButton::clicked, this, [this] { dismiss(); });
    }
    styleRevision().subscribe(this, [this](int) { update(); });
}

// This repeats the row's width budget to get the label's height. For example, with w 400 and no
// buttons, textW is 368; a label 20 high gives max(48, 48) = 48, and one 40 high gives 68. The
// text width never drops below 40.
int SnackBar::heightForWidth(int w) const {
    int textW = w - 2 * kPadH;
    if (action_) textW -= action_->sizeHint().width();
    if (a_.persistent) textW -= metrics::buttonHeightSmall;
    return qMax(kMinHeight, label_->heightForWidth(qMax(40, textW)) + 2 * kPadV);
}

void SnackBar::setText(const QString& text) {
    a_.text = text;
    setAccessibleName(text);
    label_->setText(text);
    // The new text may take another number of lines.
    if (auto* host = qobject_cast<SnackHost*>(parentWidget())) host->relayout();
}

// The callback is copied and the bar is dismissed first, so onAction runs after the host has
// hidden the bar and taken it off its lists.
void SnackBar::triggerAction() {
    auto fn = a_.onAction;
    dismiss();
    if (fn) fn();
}

// gone_ lets the expiry timer, the close button, the action and clear all call this, while remove
// still runs once.
void SnackBar::dismiss() {
    if (gone_) return;
    gone_ = true;
    emit dismissed();
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), metrics::snackRadius, metrics::snackRadius);
    p.fillPath(path, color(Role::Text));
}

SnackHost::SnackHost(QWidget* root) : QWidget(root), root_(root) {
    setObjectName(QStringLiteral("kitSnackHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    root->installEventFilter(this);
    hide();
}

// The host is found by object name among the root's direct children, so each root gets at most one
// host, made on first use.
SnackHost* SnackHost::of(QWidget* anchor) {
    QWidget* root = overlayRoot(anchor);
    if (auto* h = root->findChild<SnackHost*>(QStringLiteral("kitSnackHost"), Qt::FindDirectChildrenOnly)) return h;
    return new SnackHost(root);
}

SnackBar* SnackHost::show(SnackArgs a) {
    auto* bar = new SnackBar(std::move(a), this);
    connect(bar, &SnackBar::dismissed, this, [this, bar] { remove(bar); });
    bar->hide();
    // Only a staying bar can wait, and only while a staying bar is shown; passing bars are always
    // revealed.
    const bool anotherStays = std::any_of(bars_.cbegin(), bars_.cend(), [](const QPointer<SnackBar>& b) { return b && b->persistent(); });
    if (bar->persistent() && anotherStays)
        waiting_.append(bar);
    else
        reveal(bar);
    return bar;
}

void SnackHost::reveal(SnackBar* bar) {
    bars_.append(bar);
    // Over the cap, the search skips the newest bar and picks the oldest passing one; if there is
    // none, index 0 goes, even if that bar stays. dismiss reaches remove directly and shrinks
    // bars_, while an entry whose bar was deleted is removed here. For example, with a cap of 3,
    // bars [P, A, B] plus a new C drop A.
    while (bars_.size() > metrics::snackMaxShown) {
        // The oldest passing message gives way first; a staying announcement only when nothing else can.
        int drop = 0;
        for (int i = 0; i < bars_.size() - 1; ++i)
            if (bars_[i] && !bars_[i]->persistent()) {
                drop = i;
                break;
            }
        if (auto b = bars_[drop]) b->dismiss();
        else bars_.removeAt(drop);
    }
    bar->show();
    relayout();
    QWidget::show();
    // The duration is scaled, so 4000 ms at a snackScale of 1.5 lasts 6000 ms; staying bars get no
    // timer.
    if (!bar->persistent()) core::launch(expire(bar, qRound(bar->a_.durationMs * motion().snackScale)));
}

void SnackHost::remove(SnackBar* bar) {
    // shown tells a bar closed while it waited apart from a shown one, so only a shown staying bar
    // lets the next waiting one in.
    const bool shown = bars_.removeAll(bar) > 0;
    waiting_.removeAll(bar);
    bar->hide();
    bar->deleteLater();
    waiting_.removeAll(nullptr);
    if (shown && bar->persistent() && !waiting_.isEmpty()) reveal(waiting_.takeFirst());
    relayout();
}

QList<SnackBar*> SnackHost::bars() const {
    QList<SnackBar*> out;
    for (const auto& b : bars_)
        if (b) out.append(b);
    return out;
}

QStringList SnackHost::texts() const {
    QStringList out;
    for (SnackBar* b : bars()) out.append(b->text());
    return out;
}

bool SnackHost::triggerAction(const QString& text) {
    for (SnackBar* b : bars())
        if (b->text() == text && !b->actionText().isEmpty()) {
            b->triggerAction();
            return true;
        }
    return false;
}

void SnackHost::clear() {
    // The loop runs over a copy because each dismiss edits waiting_. Waiting bars go first so that
    // closing the shown staying bar reveals none of them.
    for (const QPointer<SnackBar>& b : QList<QPointer<SnackBar>>(waiting_))
        if (b) b->dismiss();
    for (SnackBar* b : bars()) b->dismiss();
}

int SnackHost::clearLine() const {
    // The highest top edge among the shown controls kept clear of the bars.
    int line = root_->height();
    for (QWidget* w : root_->findChildren<QWidget*>())
        if (w->property(kClearProperty).toBool() && w->isVisible() && w->window() == root_->window())
            line = std::min(line, w->mapTo(root_.data(), QPoint(0, 0)).y());
    return line;
}

void SnackHost::relayout() {
    if (!root_) return;
    QRect area = root_->rect().adjusted(metrics::snackInsetLeft, metrics::snackInsetTop, -metrics::snackInsetRight,
                                        -metrics::snackInsetBottom);
    // For example, a root 800 high with a bottom inset of 104 has its bottom at 695; a kept-clear
    // control whose top is 680, with spacing 8, lowers it to 671.
    area.setBottom(std::min(area.bottom(), clearLine() - metrics::snackSpacing - 1));
    const int w = area.width();
    int total = 0;
    QList<int> heights;
    for (SnackBar* b : bars()) {
        heights.append(b->heightForWidth(w));
        total += heights.last();
    }
    if (heights.isEmpty()) {
        hide();
        return;
    }
    total += metrics::snackSpacing * (int(heights.size()) - 1);
    // The host is exactly as tall as the column and ends at the area's bottom: bars of 48 and 68
    // with spacing 8 give 124, and a top of 548 when the bottom is 671.
    setGeometry(area.left(), area.bottom() + 1 - total, w, total);
    // Newest at the bottom, nearest to where the eye is.
    int y = 0;
    const auto list = bars();
    for (int i = 0; i < list.size(); ++i) {
        list[i]->setGeometry(0, y, w, heights[i]);
        y += heights[i] + metrics::snackSpacing;
    }
    // Above the page, below its sheets and dialogs: their scrim dims the bars and takes their taps.
    raise();
    const QList<Overlay*> open = Overlay::openIn(root_);
    // raise and then stackUnder keep the bars over the page but under the first open overlay,
    // whose scrim then covers them.
    if (!open.isEmpty()) stackUnder(open.first());
}

bool SnackHost::eventFilter(QObject* o, QEvent* e) {
    if (o == root_ && e->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(o, e);
}

SnackBar* showSnack(QWidget* anchor, SnackArgs a) { return SnackHost::of(anchor)->show(std::move(a)); }

namespace {
// Moves the bars whenever a control kept clear of them appears, goes or moves.
class ClearWatch : public QObject {
public:
    using QObject::QObject;

protected:
    // Only a host that already exists is laid out again, and false lets each event go on.
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize: {
            auto* w = static_cast<QWidget*>(o);
            if (auto* h = overlayRoot(w)->findChild<SnackHost*>(QStringLiteral("kitSnackHost"), Qt::FindDirectChildrenOnly))
                h->relayout();
            break;
        }
        default: break;
        }
        return false;
    }
};
}  // namespace

void keepClearOfSnacks(QWidget* w) {
    w->setProperty(kClearProperty, true);
    // The watcher is parented to w, so it is deleted along with it.
    w->installEventFilter(new ClearWatch(w));
}

}  // namespace kit
