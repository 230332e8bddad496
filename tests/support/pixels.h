#pragma once
// What a widget painted, read back from its pixels: where a colour lies, so look tests check sizes and colours
// as drawn rather than the numbers the code was given.
#include "kit/icon.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>
#include <cstdlib>

namespace testing {

// The widget drawn alone into an image of its own size at scale 1 (its children included).
inline QImage paintOf(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Whether two colours are the same within tol on every channel (alpha ignored).
inline bool near(const QColor& a, const QColor& b, int tol) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// The bounding box of the pixels within tol of a colour, inside an optional area (the whole image when empty).
inline QRect boxOf(const QImage& img, const QColor& c, int tol = 24, QRect area = {}) {
    if (area.isEmpty()) area = img.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.alpha() > 200 && near(p, c, tol)) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The bounding box of the pixels that differ from a background colour by more than tol.
inline QRect boxNotOf(const QImage& img, const QColor& background, int tol = 24, QRect area = {}) {
    if (area.isEmpty()) area = img.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!near(img.pixelColor(x, y), background, tol)) box |= QRect(x, y, 1, 1);
    return box;
}

// The bounding box of the pixels where two pictures of one size differ by more than tol.
inline QRect boxOfChange(const QImage& a, const QImage& b, int tol = 24) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!near(a.pixelColor(x, y), b.pixelColor(x, y), tol)) box |= QRect(x, y, 1, 1);
    return box;
}

// Where an icon's ink lies when it is drawn alone into a square of px: what a correctly sized icon covers.
inline QRect glyphBox(const QString& name, int px) {
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    kit::paintIcon(p, QRectF(0, 0, px, px), name, Qt::red);
    p.end();
    return boxOf(img, Qt::red, 60);
}

}  // namespace testing
