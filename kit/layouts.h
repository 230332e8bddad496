#pragma once
// Emptying a layout that a view fills afresh on each change.
#include <QLayout>
#include <QWidget>

namespace kit {

enum class Deletion {
    Now,
    // Hidden at once, deleted once control is back in the event loop: for when one of the widgets may be the
    // sender of the signal that led here (a card whose tap, or a row whose settled swipe, rebuilds the list).
    Later,
};

// Takes every item out of the layout and deletes it with its widget; an inner layout is emptied the same way.
inline void clearLayout(QLayout* layout, Deletion when = Deletion::Now) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            if (when == Deletion::Later) {
                w->hide();
                w->deleteLater();
            } else {
                delete w;
            }
        }
        if (QLayout* inner = item->layout()) clearLayout(inner, when);
        delete item;
    }
}

}  // namespace kit
