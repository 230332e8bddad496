/*
 * Keeps a stack of page widgets with a parallel list of completions, one for each page above the
 * root, which pushers await. Every page leaves through removeTop (from pop, popPage, popToFirst or
 * replace), which takes the last completion together with the current widget. The two lists
 * therefore stay aligned, and the current widget must be the top one. transfer moves a page and
 * its completion to another navigator together, and stackChanged follows each public change. Page
 * is the opaque widget that hears of its own removal.
 */
#include "kit/navigator.h"

#include "kit/app_bar.h"

#include <QKeyEvent>
#include <QPainter>

namespace kit {

Page::Page(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    // Repaints on a style change so the background follows the Bg role.
    styleRevision().subscribe(this, [this](int) { update(); });
}

void Page::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(Role::Bg));
}

Navigator::Navigator(QWidget* root, QWidget* parent) : QStackedWidget(parent) {
    if (root) setRoot(root);
}

Navigator::~Navigator() {
    // Whoever still awaits a page learns that it is gone.
    for (const auto& c : pending_) c.resolve(QVariant());
}

Navigator* Navigator::of(const QWidget* w) {
    for (auto* p = const_cast<QWidget*>(w); p; p = p->parentWidget())
        if (auto* n = qobject_cast<Navigator*>(p)) return n;
    return nullptr;
}

void Navigator::setRoot(QWidget* root) {
    // The old root is deleted later; no completion belongs to it, so pending_ is untouched.
    if (count() > 0) {
        QWidget* old = widget(0);
        removeWidget(old);
        old->deleteLater();
    }
    insertWidget(0, root);
    // Only a lone root is made current; with pages pushed, the top one stays shown.
    if (count() == 1) setCurrentIndex(0);
    emit stackChanged();
}

Completion<QVariant> Navigator::attach(QWidget* page) {
    Completion<QVariant> c;
    addWidget(page);
    // Appended in step with addWidget, so pending_[i] stays the completion for stack index i + 1.
    pending_.append(c);
    setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
    emit stackChanged();
    return c;
}

QCoro::Task<QVariant> Navigator::push(QWidget* page) {
    const Completion<QVariant> done = attach(page);
    co_return co_await done;
}

void Navigator::open(QWidget* page) { attach(page); }

QCoro::Task<QVariant> Navigator::replace(QWidget* page) {
    // The root is never replaced; with only the root left, the new page is simply pushed.
    if (count() > 1) removeTop(QVariant());
    const Completion<QVariant> done = attach(page);
    co_return co_await done;
}

void Navigator::removeTop(const QVariant& result) {
    QWidget* page = currentWidget();
    // The completion is resolved last, after the page is off the stack and closed has been
    // emitted.
    const Completion<QVariant> done = pending_.takeLast();
    removeWidget(page);
    setCurrentIndex(count() - 1);
    if (auto* pg = qobject_cast<Page*>(page)) emit pg->closed(result);
    page->hide();
    page->deleteLater();
    done.resolve(result);
}

bool Navigator::pop(const QVariant& result) {
    if (count() <= 1) return false;
    removeTop(result);
    emit stackChanged();
    return true;
}

bool Navigator::popPage(QWidget* page, const QVariant& result) {
    const int at = indexOf(page);
    if (at <= 0) return false;
    while (count() - 1 > at) removeTop(QVariant());
    removeTop(result);
    emit stackChanged();
    return true;
}

void Navigator::popToFirst() {
    // The early return keeps stackChanged from firing when nothing was removed.
    if (count() <= 1) return;
    while (count() > 1) removeTop(QVariant());
    emit stackChanged();
}

bool Navigator::transfer(QWidget* page, Navigator* to, int at) {
    const int from = indexOf(page);
    if (from <= 0 || !to || to == this || to->count() == 0) return false;
    const Completion<QVariant> done = pending_.takeAt(from - 1);
    removeWidget(page);
    setCurrentIndex(count() - 1);
    // An index outside 1..count means the top; the target's root at index 0 is never displaced, so
    // the completion's index stays one less.
    const int place = at < 1 || at > to->count() ? to->count() : at;
    to->insertWidget(place, page);
    to->pending_.insert(place - 1, done);
    // The target shows its topmost page, which is the moved one only when it went on top.
    to->setCurrentIndex(to->count() - 1);
    emit stackChanged();
    emit to->stackChanged();
    return true;
}

void Navigator::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape || !canPop()) return QStackedWidget::keyPressEvent(e);
    // Through the page's own way back, so that whatever it asks before leaving is asked.
    auto* bar = top()->findChild<AppBar*>();
    // When there is no bar, or goBack() returns false, the page is popped directly.
    if (!bar || !bar->goBack()) pop();
    e->accept();
}

bool popFrom(const QWidget* w, const QVariant& result) {
    auto* n = Navigator::of(w);
    return n && n->pop(result);
}

}  // namespace kit
