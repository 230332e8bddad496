#pragma once
// The keyboard's walk through a screen: the controls Tab reaches, and whether each shows that it has the
// keyboard, read from the window's pixels before and after it takes the focus.
#include "support/pixels.h"

#include <QApplication>
#include <QList>
#include <QScrollArea>
#include <QWidget>
#include <QtTest>

namespace testing {

// The controls inside root that Tab stops at, in the window's Tab order.
inline QList<QWidget*> tabStops(QWidget* root) {
    QList<QWidget*> out;
    QWidget* start = root->window();
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!root->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || w->focusProxy()) continue;
        if (w->focusPolicy() & Qt::TabFocus) out.append(w);
    }
    return out;
}

// The pixels of w's place in its window that change clearly when w takes the keyboard by Tab. A mark one can see
// is at least a ring of more than one pixel around the control: the count passes 1.2 × the control's perimeter.
inline int focusMarkPixels(QWidget* w) {
    QWidget* win = w->window();
    // Tab brings a control into view inside the scroll areas around it.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
    const QRect place(w->mapTo(win, QPoint(0, 0)), w->size());
    if (QWidget* had = QApplication::focusWidget(); had == w || (had && w->isAncestorOf(had))) win->setFocus();
    QCoreApplication::processEvents();
    const QImage before = win->grab(place).toImage();
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage after = win->grab(place).toImage();
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (!near(before.pixelColor(x, y), after.pixelColor(x, y), 40)) ++changed;
    return changed;
}

inline bool showsFocusMark(QWidget* w) { return focusMarkPixels(w) > 1.2 * 2 * (w->width() + w->height()); }

inline QString describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\" %3×%4")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(w->width())
        .arg(w->height());
}

}  // namespace testing
