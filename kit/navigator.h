#pragma once
#include "kit/completion.h"
#include "kit/style.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace kit {

class TextLabel;

// A page of a navigator. It learns that it was left through closed(result), emitted before it is deleted.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(const QString& title = {}, QWidget* parent = nullptr);
    [[nodiscard]] QString title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }

signals:
    void closed(const QVariant& result);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
};

// A stack of pages, one per pane (the whole window, or the desktop centre pane). push() hands back the result
// the page is popped with; a page removed without one (replaced, or its navigator gone) yields an invalid
// QVariant. Awaiting code must check that its own widgets still exist when it resumes.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* root = nullptr, QWidget* parent = nullptr);
    ~Navigator() override;

    // The nearest navigator above w (w itself included), or nullptr.
    static Navigator* of(const QWidget* w);

    void setRoot(QWidget* root);
    QCoro::Task<QVariant> push(QWidget* page);
    // Pushes without waiting for the result.
    void open(QWidget* page);
    // Replaces the top page (the old one is closed without a result); the result is the new page's.
    QCoro::Task<QVariant> replace(QWidget* page);
    // Pops the top page (never the root) with a result; false when only the root is left.
    bool pop(const QVariant& result = {});
    // Pops the given page and every page above it; false when it is not on this stack (or is the root).
    bool popPage(QWidget* page, const QVariant& result = {});
    void popToFirst();
    // Moves a pushed page, with whoever awaits its result, onto another navigator at a stack index (above the
    // root; -1 for the top). False when the page is not pushed here.
    bool transfer(QWidget* page, Navigator* to, int at = -1);

    [[nodiscard]] int depth() const { return count(); }
    [[nodiscard]] QWidget* top() const { return currentWidget(); }
    [[nodiscard]] bool canPop() const { return count() > 1; }

signals:
    void stackChanged();

protected:
    // Esc goes back from a pushed page the way its bar's back button does.
    void keyPressEvent(QKeyEvent* e) override;

private:
    Completion<QVariant> attach(QWidget* page);
    void removeTop(const QVariant& result);
    QList<Completion<QVariant>> pending_;  // one per pushed page, index = stack index - 1
};

// Finds the navigator above w and pops with the result (what a page's back button does).
bool popFrom(const QWidget* w, const QVariant& result = {});

}  // namespace kit
