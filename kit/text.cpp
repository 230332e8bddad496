#include "kit/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kit {

TextLabel::TextLabel(const QString& text, TextStyle style, QWidget* parent)
    : QWidget(parent), text_(text), style_(std::move(style)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(text);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void TextLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TextLabel::setTextStyle(TextStyle style) {
    style_ = std::move(style);
    updateGeometry();
    update();
}

void TextLabel::setMaxLines(int lines) {
    maxLines_ = lines;
    updateGeometry();
    update();
}

void TextLabel::setAlignment(Qt::Alignment a) {
    align_ = a;
    update();
}

void TextLabel::setStrikeOut(bool on) {
    style_.font.setStrikeOut(on);
    update();
}

double TextLabel::lineStep() const {
    const QFontMetricsF fm(style_.font);
    if (style_.lineHeight <= 0) return fm.lineSpacing();
    return style_.lineHeight * style_.font.pixelSize();
}

QList<TextLabel::Line> TextLabel::layoutLines(double width, bool* cut) const {
    QList<Line> lines;
    *cut = false;
    const QFontMetricsF fm(style_.font);
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (int pi = 0; pi < paragraphs.size(); ++pi) {
        QTextLayout layout(paragraphs[pi], style_.font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            if (maxLines_ > 0 && lines.size() == maxLines_) {
                *cut = true;
                break;
            }
            lines.append({paragraphs[pi].mid(line.textStart(), line.textLength()), line.naturalTextWidth(),
                          paragraphs[pi].mid(line.textStart())});
        }
        layout.endLayout();
        if (*cut) break;
        if (maxLines_ > 0 && lines.size() == maxLines_ && pi + 1 < paragraphs.size()) {
            *cut = true;
            break;
        }
    }
    if (*cut && !lines.isEmpty()) {
        // The last shown line carries the rest, cut with an ellipsis.
        Line& last = lines.last();
        QString shown = fm.elidedText(last.rest, Qt::ElideRight, width);
        // A paragraph that fits but is followed by cut ones still ends with the ellipsis.
        if (!shown.endsWith(QChar(0x2026))) shown = fm.elidedText(shown.trimmed() + QChar(0x2026), Qt::ElideRight, width);
        last.text = shown;
        last.width = fm.horizontalAdvance(last.text);
    }
    return lines;
}

int TextLabel::heightForWidth(int w) const {
    bool cut = false;
    const QMargins m = contentsMargins();
    // Layouts ask with their own width, which may exceed the widest this label is allowed to be.
    const int inner = qMax(1, qBound(1, w, maximumWidth()) - m.left() - m.right());
    const auto lines = layoutLines(inner, &cut);
    return qCeil(qMax<qsizetype>(1, lines.size()) * lineStep()) + m.top() + m.bottom();
}

QSize TextLabel::sizeHint() const {
    const QFontMetricsF fm(style_.font);
    const QMargins m = contentsMargins();
    double widest = 0;
    for (const QString& p : text_.split(QLatin1Char('\n'))) widest = qMax(widest, fm.horizontalAdvance(p));
    // Wide texts propose a moderate width and wrap under it; a layout may still give them more.
    const int w = std::min({qCeil(widest) + 1 + m.left() + m.right(), 480, maximumWidth()});
    return {w, heightForWidth(w)};
}

QSize TextLabel::minimumSizeHint() const {
    const QFontMetricsF fm(style_.font);
    const QMargins m = contentsMargins();
    return {qMin(qCeil(fm.horizontalAdvance(QStringLiteral("…….."))) + m.left() + m.right(), sizeHint().width()),
            qCeil(lineStep()) + m.top() + m.bottom()};
}

void TextLabel::paintEvent(QPaintEvent*) {
    bool cut = false;
    const QRect area = contentsRect();
    const auto lines = layoutLines(area.width(), &cut);
    elided_ = cut;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(style_.font);
    p.setPen(style_.ink.resolve());
    const QFontMetricsF fm(style_.font);
    const double step = lineStep();
    const double total = lines.size() * step;
    double y = area.top();
    if (align_ & Qt::AlignVCenter) y += (area.height() - total) / 2;
    else if (align_ & Qt::AlignBottom) y += area.height() - total;
    // Centre the glyphs within each line box, as a line height does.
    const double baselineOffset = (step - fm.height()) / 2 + fm.ascent();
    for (const Line& l : lines) {
        double x = area.left();
        if (align_ & Qt::AlignHCenter) x += (area.width() - l.width) / 2;
        else if (align_ & Qt::AlignRight) x += area.width() - l.width;
        p.drawText(QPointF(x, y + baselineOffset), l.text);
        y += step;
    }
}

}  // namespace kit
