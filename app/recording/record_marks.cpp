/*
 * Builds and counts the marks placed during a recording and draws the buttons that place them. A
 * mark is a JSON object holding its type, its second and an optional path. markCount counts marks
 * by type and markNotice gives the notice text for a type. MarkButton paints an icon and a label,
 * plus the count in its ink once that count is above zero.
 */
#include "app/recording/record_marks.h"

#include "app/recording/record_style.h"
#include "app/theme/theme.h"
#include "kit/icon.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace app {

using namespace record_style;

QJsonObject markAt(const QString& type, qint64 seconds, const std::optional<QString>& path) {
    QJsonObject m{{QStringLiteral("type"), type}, {QStringLiteral("t"), seconds}};
    if (path) m.insert(QStringLiteral("path"), *path);
    return m;
}

int markCount(const QJsonArray& marks, const QString& type) {
    // Entries that are not objects have no type, so they match only an empty type string.
    return int(std::count_if(marks.begin(), marks.end(), [&](const QJsonValue& m) {
        return m.toObject().value(QStringLiteral("type")).toString() == type;
    }));
}

QString markNotice(const QString& type) {
    if (type == mark_type::kImportant) return QStringLiteral("Отметила как важное");
    if (type == mark_type::kUnclear) return QStringLiteral("Объясню этот момент после записи");
    // Any type other than the two checked gets the photo notice.
    return QStringLiteral("Фото добавлено");
}

MarkButton::MarkButton(const QString& icon, const QString& label, kit::Ink ink, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), ink_(std::move(ink)) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kMarkHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MarkButton::setCount(int n) {
    // An unchanged count skips both the accessible description and the repaint.
    if (n == count_) return;
    count_ = n;
    setAccessibleDescription(n > 0 ? QString::number(n) : QString());
    update();
}

QSize MarkButton::sizeHint() const { return {kMarkHeight, kMarkHeight}; }
// The minimum keeps room for the icon with kMarkSpacing on each side; the label is elided to fit.
QSize MarkButton::minimumSizeHint() const { return {kMarkIcon + 2 * kMarkSpacing, kMarkHeight}; }

void MarkButton::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : kMarkDisabledOpacity);
    // The half-pixel inset puts the one-pixel border on pixel centres, so it is drawn sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kMarkRadius, kMarkRadius);
    p.fillPath(shape, k.card);
    // While the button is pressed, its ink at kMarkPressedAlpha is laid over the card colour.
    if (isDown()) {
        QColor press = ink_.resolve();
        press.setAlphaF(kMarkPressedAlpha);
        p.fillPath(shape, press);
    }
    p.setPen(QPen(k.line, 1));
    p.drawPath(shape);

    const QFont label = kit::baseFont(kMarkLabelPx, kMarkLabelWeight);
    const QFont countFont = kit::baseFont(kMarkCountPx, kMarkCountWeight);
    const QFontMetricsF lm(label), cm(countFont);
    // The count's line is part of the block only when it is shown, so the icon and label re-centre
    // when the count first appears.
    const double contentHeight = kMarkIcon + kMarkInnerGap + lm.height() + (count_ > 0 ? cm.height() : 0.0);
    double y = (height() - contentHeight) / 2.0;
    kit::paintIcon(p, QRectF((width() - kMarkIcon) / 2.0, y, kMarkIcon, kMarkIcon), icon_, ink_.resolve());
    y += kMarkIcon + kMarkInnerGap;
    p.setFont(label);
    p.setPen(k.text);
    // The label row is inset by kMarkInnerGap on each side and is cut with an ellipsis when the
    // text is wider.
    const QRectF labelRow(kMarkInnerGap, y, width() - 2 * kMarkInnerGap, lm.height());
    p.drawText(labelRow, Qt::AlignCenter, lm.elidedText(text(), Qt::ElideRight, labelRow.width()));
    if (count_ > 0) {
        p.setFont(countFont);
        p.setPen(ink_.resolve());
        p.drawText(QRectF(0, y + lm.height(), width(), cm.height()), Qt::AlignCenter, QString::number(count_));
    }
}

}  // namespace app
