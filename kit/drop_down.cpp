/*
 * A combo box that paints its closed face itself and styles its list to match. The list's style
 * sheet is built from the role colours at construction and again on each style revision. showPopup
 * lets the base class open the list, then removes the frame from its window and fills that window
 * with the card colour. paintEvent draws the outline, the current text and an open mark by hand.
 */
#include "kit/drop_down.h"

#include "kit/icon.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QLayout>
#include <QPainter>

namespace kit {

DropDown::DropDown(QWidget* parent) : QComboBox(parent), font_(baseFont(metrics::bodyPx, 500)) {
    setCursor(Qt::PointingHandCursor);
    restyle();
    styleRevision().subscribe(this, [this](int) { restyle(); });
}

void DropDown::setLabelFont(double px, int weight) {
    font_ = baseFont(px, weight);
    update();
}

void DropDown::setRadius(int radius) {
    radius_ = radius;
    update();
}

void DropDown::restyle() {
    // Arguments fill placeholders by number, not by position in the text, so %4 gets the line
    // colour even though it is written before %3.
    view()->setStyleSheet(QStringLiteral("QAbstractItemView { background: %1; color: %2; border: 1px solid %4; padding: 6px; "
                                         "outline: 0; }"
                                         "QAbstractItemView::item { padding: 8px 10px; border-radius: 10px; }"
                                         "QAbstractItemView::item:selected { background: %3; color: %2; }")
                              .arg(color(Role::Card).name(), color(Role::Text).name(), color(Role::Tint).name(), color(Role::Line).name()));
    update();
}

void DropDown::showPopup() {
    QComboBox::showPopup();
    // The list's window is the toolkit's framed container: one solid panel of the card colour in its place, with
    // nothing of another colour (a frame, a see-through margin) along its edges.
    QWidget* popup = view()->window();
    // When the list's window is the combo's own window, the popup is not a separate window, and
    // restyling it would restyle the whole page.
    if (popup == window()) return;
    if (auto* frame = qobject_cast<QFrame*>(popup)) frame->setFrameShape(QFrame::NoFrame);
    QPalette pal = popup->palette();
    pal.setColor(QPalette::Window, color(Role::Card));
    pal.setColor(QPalette::Base, color(Role::Card));
    popup->setPalette(pal);
    // Without auto-fill the palette's Window colour would not be painted behind the list.
    popup->setAutoFillBackground(true);
}

void DropDown::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline stays in the accent colour while the list is open, even without focus.
    const bool focus = hasFocus() || view()->isVisible();
    const double pen = focus ? metrics::inputFocusWidth : 1.0;
    // The rect is inset by half the pen so the whole stroke stays inside the widget at either
    // width.
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(color(focus ? Role::Accent : Role::Line), pen));
    p.setBrush(color(Role::Card));
    p.drawRoundedRect(r, radius_, radius_);
    p.setFont(font_);
    p.setPen(color(isEnabled() ? Role::Text : Role::Muted));
    const int arrow = metrics::iconSize - 4;
    // The text rect stops short of the arrow and its spacing, so a long entry never runs under the
    // mark.
    p.drawText(rect().adjusted(metrics::inputPaddingH - 2, 0, -arrow - metrics::spacing, 0), Qt::AlignVCenter | Qt::AlignLeft,
               currentText());
    paintIcon(p, QRectF(width() - arrow - metrics::spacing, (height() - arrow) / 2.0, arrow, arrow),
              QStringLiteral("expand_more"), color(Role::Muted));
}

}  // namespace kit
