#pragma once
// The one scroll of a page: no frame, no sideways scrolling, the page's background showing through.
#include <QScrollArea>

namespace app {

// Gives a scroll area of any kind (a refresh area, say) the page's look. A page that builds its content again on
// each change passes none here and sets each one itself.
template <class Area>
Area* pageScroll(Area* scroll, const QString& name, QWidget* content = nullptr) {
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    if (content) {
        content->setAutoFillBackground(false);
        scroll->setWidget(content);
    }
    return scroll;
}

inline QScrollArea* pageScroll(const QString& name, QWidget* content) {
    return pageScroll(new QScrollArea, name, content);
}

}  // namespace app
