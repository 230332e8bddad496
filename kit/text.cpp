#include "kit/text.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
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
    anchor_ = cursor_ = 0;
    setAccessibleName(text);
    relaid();
    updateGeometry();
    update();
}

void TextLabel::setTextStyle(TextStyle style) {
    style_ = std::move(style);
    relaid();
    updateGeometry();
    update();
}

void TextLabel::setMaxLines(int lines) {
    maxLines_ = lines;
    relaid();
    updateGeometry();
    update();
}

void TextLabel::setAlignment(Qt::Alignment a) {
    align_ = a;
    update();
}

void TextLabel::setStrikeOut(bool on) {
    style_.font.setStrikeOut(on);
    relaid();
    update();
}

void TextLabel::setSelectable(bool on) {
    selectable_ = on;
    setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
    if (on) setCursor(Qt::IBeamCursor);
    else unsetCursor();
    select(0, 0);
}

QString TextLabel::selectedText() const { return text_.mid(std::min(anchor_, cursor_), std::abs(cursor_ - anchor_)); }

void TextLabel::relaid() {
    linesWidth_ = -1;
    hintWidth_ = -1;
    heights_.fill({});
}

const QList<TextLabel::Line>& TextLabel::lines(int width, bool* cut) const {
    if (width != linesWidth_) {
        lines_ = layoutLines(width, &linesCut_);
        linesWidth_ = width;
    }
    *cut = linesCut_;
    return lines_;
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
    int paragraphStart = 0;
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
                          paragraphs[pi].mid(line.textStart()), paragraphStart + line.textStart()});
        }
        layout.endLayout();
        paragraphStart += int(paragraphs[pi].size()) + 1;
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
    for (const Height& h : heights_)
        if (h.width == inner) return h.height + m.top() + m.bottom();
    // The lines at this width stay for the paint when it is the width the label has.
    qsizetype count = 0;
    if (inner == linesWidth_ || inner == contentsRect().width()) count = lines(inner, &cut).size();
    else count = layoutLines(inner, &cut).size();
    const int height = qCeil(qMax<qsizetype>(1, count) * lineStep());
    heights_[nextHeight_] = {inner, height};
    nextHeight_ = (nextHeight_ + 1) % int(heights_.size());
    return height + m.top() + m.bottom();
}

QSize TextLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    if (hintWidth_ < 0) {
        const QFontMetricsF fm(style_.font);
        double widest = 0;
        for (const QString& p : text_.split(QLatin1Char('\n'))) widest = qMax(widest, fm.horizontalAdvance(p));
        hintWidth_ = qCeil(widest) + 1;
    }
    // Wide texts propose a moderate width and wrap under it; a layout may still give them more.
    const int w = std::min({hintWidth_ + m.left() + m.right(), 480, maximumWidth()});
    return {w, heightForWidth(w)};
}

QSize TextLabel::minimumSizeHint() const {
    const QFontMetricsF fm(style_.font);
    const QMargins m = contentsMargins();
    return {qMin(qCeil(fm.horizontalAdvance(QStringLiteral("…….."))) + m.left() + m.right(), sizeHint().width()),
            qCeil(lineStep()) + m.top() + m.bottom()};
}

double TextLabel::firstLineTop(const QRect& area, qsizetype count) const {
    const double total = count * lineStep();
    double y = area.top();
    if (align_ & Qt::AlignVCenter) y += (area.height() - total) / 2;
    else if (align_ & Qt::AlignBottom) y += area.height() - total;
    return y;
}

double TextLabel::lineLeft(const QRect& area, const Line& l) const {
    double x = area.left();
    if (align_ & Qt::AlignHCenter) x += (area.width() - l.width) / 2;
    else if (align_ & Qt::AlignRight) x += area.width() - l.width;
    return x;
}

namespace {

// One shown line laid out alone, to find where a position falls in it and where a position is drawn.
struct OneLine {
    OneLine(const QString& text, const QFont& font) : layout(text, font) {
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

}  // namespace

void TextLabel::paintEvent(QPaintEvent*) {
    bool cut = false;
    const QRect area = contentsRect();
    const auto& lines = this->lines(area.width(), &cut);
    elided_ = cut;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(style_.font);
    const QColor ink = style_.ink.resolve();
    p.setPen(ink);
    const QFontMetricsF fm(style_.font);
    const double step = lineStep();
    double y = firstLineTop(area, lines.size());
    // Centre the glyphs within each line box, as a line height does.
    const double baselineOffset = (step - fm.height()) / 2 + fm.ascent();
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    for (const Line& l : lines) {
        const double x = lineLeft(area, l);
        p.drawText(QPointF(x, y + baselineOffset), l.text);
        const int a = std::clamp(from - l.start, 0, int(l.text.size()));
        const int b = std::clamp(to - l.start, 0, int(l.text.size()));
        if (a < b) {
            // The selected part: on the accent, in the colour drawn over it, as the kit's fields select.
            const OneLine one(l.text, style_.font);
            const QRectF band(x + one.line.cursorToX(a), y, one.line.cursorToX(b) - one.line.cursorToX(a), step);
            p.save();
            p.fillRect(band, color(Role::Accent));
            p.setClipRect(band);
            p.setPen(color(Role::OnAccent));
            p.drawText(QPointF(x, y + baselineOffset), l.text);
            p.restore();
        }
        y += step;
    }
}

int TextLabel::offsetAt(const QPointF& pos) const {
    bool cut = false;
    const QRect area = contentsRect();
    const auto& lines = this->lines(area.width(), &cut);
    if (lines.isEmpty()) return 0;
    // Above the text is its start, below it its end.
    const double top = firstLineTop(area, lines.size());
    if (pos.y() < top) return 0;
    const auto i = qsizetype(std::floor((pos.y() - top) / lineStep()));
    if (i >= lines.size()) return int(text_.size());
    const Line& l = lines[i];
    const OneLine one(l.text, style_.font);
    const int at = one.line.xToCursor(pos.x() - lineLeft(area, l), QTextLine::CursorBetweenCharacters);
    // A wrapped line's last place is before the space that wrapped it, where the next line starts.
    const bool wrapped = i + 1 < lines.size() && lines[i + 1].start == l.start + l.text.size();
    return l.start + std::clamp(at, 0, int(l.text.size()) - (wrapped && at >= l.text.size() ? 1 : 0));
}

void TextLabel::select(int anchor, int cursor) {
    const int n = int(text_.size());
    anchor = std::clamp(anchor, 0, n);
    cursor = std::clamp(cursor, 0, n);
    if (anchor == anchor_ && cursor == cursor_) return;
    anchor_ = anchor;
    cursor_ = cursor;
    update();
}

void TextLabel::copy() const {
    const QString s = selectedText();
    if (!s.isEmpty()) QGuiApplication::clipboard()->setText(s);
}

void TextLabel::mousePressEvent(QMouseEvent* e) {
    if (!selectable_ || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const int at = offsetAt(e->position());
    if (e->modifiers() & Qt::ShiftModifier) select(anchor_, at);
    else select(at, at);
    dragging_ = true;
    e->accept();
}

void TextLabel::mouseMoveEvent(QMouseEvent* e) {
    if (!selectable_ || !dragging_) return QWidget::mouseMoveEvent(e);
    select(anchor_, offsetAt(e->position()));
    e->accept();
}

void TextLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (!selectable_ || !dragging_) return QWidget::mouseReleaseEvent(e);
    dragging_ = false;
    if (QClipboard* c = QGuiApplication::clipboard(); c->supportsSelection() && anchor_ != cursor_)
        c->setText(selectedText(), QClipboard::Selection);
    e->accept();
}

void TextLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!selectable_ || e->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(e);
    const int at = offsetAt(e->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text_);
    words.setPosition(at);
    const qsizetype start = words.isAtBoundary() ? at : words.toPreviousBoundary();
    words.setPosition(at);
    const qsizetype end = words.toNextBoundary();
    select(int(std::max<qsizetype>(0, start)), end < 0 ? int(text_.size()) : int(end));
    e->accept();
}

void TextLabel::keyPressEvent(QKeyEvent* e) {
    if (selectable_ && e->matches(QKeySequence::Copy)) {
        copy();
        return e->accept();
    }
    if (selectable_ && e->matches(QKeySequence::SelectAll)) {
        select(0, int(text_.size()));
        return e->accept();
    }
    QWidget::keyPressEvent(e);
}

void TextLabel::contextMenuEvent(QContextMenuEvent* e) {
    if (!selectable_) return QWidget::contextMenuEvent(e);
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Копировать"));
    copyAction->setEnabled(anchor_ != cursor_);
    QAction* all = menu.addAction(QStringLiteral("Выделить всё"));
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == copyAction) copy();
    else if (chosen == all) select(0, int(text_.size()));
}

}  // namespace kit
