#pragma once
#include <QImage>
#include <QPointF>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QPainter;
class QPaintEvent;
class QPixmap;
class QWidget;

namespace kit {

// Draws a picture at a point a few rows at a time. Qt's raster engine hands a fill of more than about a hundred
// spans to its thread pool, and a picture drawn under a clip that is not one rectangle is filled span by span, a
// span or more a row: waking those threads costs more than the picture. In bands of few rows it stays on this
// thread; the picture is the same.
void drawInBands(QPainter& p, QPointF at, const QImage& picture);
void drawInBands(QPainter& p, QPointF at, const QPixmap& picture);

// For a small widget that repaints often over a page that stays still (a breathing orb, a spinner): its first full
// paint over what lies beneath keeps a copy of it, and its own repaints after that draw over the copy as an opaque
// widget, so Qt paints nothing beneath them. Any other paint (something beneath changed, the widget moved) draws
// once more over what lies beneath and takes a new copy.
class OverCopy : public QObject {
public:
    explicit OverCopy(QWidget* widget);

    // Repaints for a change of the widget's own picture only: all of it, or the part of it in rect.
    void updateOwn(const QRect& rect = {});
    // Called first in the widget's paint event with its painter: lays down the copy, or takes one.
    void begin(QPainter& p, const QPaintEvent* e);
    // Whether the widget's own repaints draw over a copy of what lies beneath.
    [[nodiscard]] bool active() const { return !beneath_.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Takes a copy of what the painter's window holds beneath the widget, when it paints on the window's own
    // picture; whether it did.
    bool take(QPainter& p);
    // Forgets the copy: the next paint draws over what lies beneath again.
    void drop();
    // Watches the widgets beneath for paints next to the widget.
    void watchAncestors();

    QWidget* widget_;
    QImage beneath_;
    QList<QPointer<QWidget>> watched_;
    bool ownPaint_ = false;
    int ownPaints_ = 0;
};

}  // namespace kit
