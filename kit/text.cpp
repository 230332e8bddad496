#include "kit/text.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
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
    wordsReady_ = false;
    words_.clear();
    words_.shrink_to_fit();
    hintWidth_ = -1;
    heights_.fill({});
}

const TextLabel::Lines& TextLabel::lines(int width) const {
    if (width != linesWidth_) {
        lines_ = layoutLines(width);
        linesWidth_ = width;
    }
    return lines_;
}

double TextLabel::lineStep() const {
    const QFontMetricsF fm(style_.font);
    if (style_.lineHeight <= 0) return fm.lineSpacing();
    return style_.lineHeight * style_.font.pixelSize();
}

namespace {

// A long paragraph is laid out a stretch at a time: the text engine's own data for a stretch is many times its
// length, and it goes before the next stretch is laid out.
constexpr qsizetype kStretch = 8192;
// Paragraphs longer than this are wrapped from the measured widths of their words: shaping the whole paragraph
// for every width asked costs more than a frame, while a long text repeats its words many times over.
constexpr qsizetype kLongParagraph = 4096;
// A word without spaces is measured in pieces of at most this many characters.
constexpr qsizetype kPiece = 64;

// Whether a paragraph is wrapped from its words' widths: a long one, without tabs (whose width depends on where
// they fall).
bool byWords(QStringView paragraph) {
    return paragraph.size() > kLongParagraph && !paragraph.contains(QLatin1Char('\t'));
}

}  // namespace

void TextLabel::measureWords() const {
    if (wordsReady_) return;
    wordsReady_ = true;
    words_.clear();
    const QFontMetricsF fm(style_.font);
    QHash<QStringView, float> widths;
    const auto advance = [&](const QChar* from, qsizetype length) {
        if (length <= 0) return 0.f;
        const QStringView piece(from, length);
        auto it = widths.constFind(piece);
        if (it == widths.cend()) it = widths.insert(piece, float(fm.horizontalAdvance(piece.toString())));
        return *it;
    };
    const qsizetype n = text_.size();
    const QChar* at = text_.constData();
    for (qsizetype paragraph = 0; paragraph <= n;) {
        qsizetype end = text_.indexOf(QLatin1Char('\n'), paragraph);
        if (end < 0) end = n;
        if (byWords(QStringView(at + paragraph, end - paragraph))) {
            // The places a line may break, as the text engine finds them; between two of them lies a word with
            // the spaces after it, measured in pieces.
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, at + paragraph, end - paragraph);
            for (qsizetype from = 0; from < end - paragraph;) {
                qsizetype to = breaks.toNextBoundary();
                if (to <= from) to = end - paragraph;
                qsizetype body = to;
                while (body > from && at[paragraph + body - 1].isSpace()) --body;
                for (qsizetype i = from; i < body || i == from;) {
                    qsizetype j = std::min(body, i + kPiece);
                    if (j < body && at[paragraph + j - 1].isHighSurrogate()) --j;
                    const bool last = j >= body;
                    words_.push_back({int(paragraph + i), advance(at + paragraph + i, j - i),
                                      last ? advance(at + paragraph + body, to - body) : 0.f, quint16(j - i), last});
                    i = j;
                    if (last) break;
                }
                from = to;
            }
        }
        paragraph = end + 1;
    }
    words_.shrink_to_fit();
}

TextLabel::Lines TextLabel::layoutLines(double width) const {
    Lines out;
    QList<Line>& lines = out.list;
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const auto full = [&] { return maxLines_ > 0 && lines.size() == maxLines_; };
    // Adds a line unless the label is full; false once it is.
    const auto add = [&](qsizetype start, qsizetype length, double w) {
        if (full()) {
            out.cut = true;
            return false;
        }
        lines.append({int(start), int(length), w});
        return true;
    };
    // Lays out [from, end) with the text engine, a stretch at a time. Each stretch starts where a line starts;
    // its last line may have been cut by the stretch's end rather than by the width, so it is laid out again at
    // the head of the next stretch.
    const auto shape = [&](qsizetype from, qsizetype end) {
        do {
            qsizetype to = std::min(end, from + kStretch);
            if (to < end && text_.at(to - 1).isHighSurrogate()) --to;
            const bool last = to == end;
            QTextLayout layout(text_.mid(from, to - from), style_.font);
            layout.setTextOption(opt);
            layout.beginLayout();
            qsizetype next = to;
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(width);
                if (!last && line.textStart() > 0 && line.textStart() + line.textLength() >= to - from) {
                    next = from + line.textStart();
                    break;
                }
                if (!add(from + line.textStart(), line.textLength(), line.naturalTextWidth())) break;
            }
            layout.endLayout();
            from = next;
        } while (from < end && !out.cut);
    };
    const qsizetype n = text_.size();
    std::size_t word = 0;
    for (qsizetype paragraph = 0; paragraph <= n && !out.cut;) {
        qsizetype end = text_.indexOf(QLatin1Char('\n'), paragraph);
        if (end < 0) end = n;
        if (!byWords(QStringView(text_).mid(paragraph, end - paragraph))) {
            shape(paragraph, end);
        } else {
            measureWords();
            while (word < words_.size() && words_[word].start < paragraph) ++word;
            // Greedy, as the text engine wraps: a word goes on the line when it fits after the line's spaces; a
            // word wider than a whole line is broken anywhere by the engine, and its last line stays open.
            qsizetype pos = paragraph;
            double lineWidth = 0, spaces = 0;
            bool open = false;
            const auto inParagraph = [&](std::size_t i) { return i < words_.size() && words_[i].start < end; };
            while (inParagraph(word) && !out.cut) {
                std::size_t last = word;
                double advance = words_[word].advance;
                while (!words_[last].ends && inParagraph(last + 1)) advance += words_[++last].advance;
                const Word& tail = words_[last];
                const qsizetype wordStart = words_[word].start;
                word = last + 1;
                const qsizetype wordEnd = inParagraph(word) ? words_[word].start : end;
                if (open && lineWidth + spaces + advance > width) {
                    if (!add(pos, wordStart - pos, lineWidth)) break;
                    pos = wordStart;
                    lineWidth = spaces = 0;
                    open = false;
                }
                if (!open && advance > width) {
                    const qsizetype before = lines.size();
                    shape(wordStart, wordEnd);
                    if (out.cut || lines.size() == before) break;
                    const Line rest = lines.takeLast();
                    pos = rest.start;
                    lineWidth = rest.width;
                    spaces = tail.spaceAdvance;
                    open = true;
                    continue;
                }
                lineWidth = open ? lineWidth + spaces + advance : advance;
                spaces = tail.spaceAdvance;
                open = true;
            }
            if (!out.cut) add(pos, end - pos, lineWidth);
        }
        if (!out.cut && end < n && full()) out.cut = true;
        paragraph = end + 1;
    }
    if (out.cut && !lines.isEmpty()) {
        // The last shown line carries the rest of its paragraph, cut with an ellipsis; a little more than the
        // line is enough for the cut.
        const QFontMetricsF fm(style_.font);
        Line& last = lines.last();
        qsizetype paragraphEnd = text_.indexOf(QLatin1Char('\n'), last.start);
        if (paragraphEnd < 0) paragraphEnd = n;
        const QString rest = text_.mid(last.start, std::min<qsizetype>(paragraphEnd - last.start, last.length + 64));
        QString shown = fm.elidedText(rest, Qt::ElideRight, width);
        // A paragraph that fits but is followed by cut ones still ends with the ellipsis.
        if (!shown.endsWith(QChar(0x2026))) shown = fm.elidedText(shown.trimmed() + QChar(0x2026), Qt::ElideRight, width);
        out.cutText = shown;
        last.width = fm.horizontalAdvance(shown);
    }
    return out;
}

QString TextLabel::lineText(const Lines& lines, qsizetype i) const {
    if (lines.cut && i == lines.list.size() - 1) return lines.cutText;
    const Line& l = lines.list.at(i);
    return text_.mid(l.start, l.length);
}

int TextLabel::heightForWidth(int w) const {
    const QMargins m = contentsMargins();
    // Layouts ask with their own width, which may exceed the widest this label is allowed to be.
    const int inner = qMax(1, qBound(1, w, maximumWidth()) - m.left() - m.right());
    for (const Height& h : heights_)
        if (h.width == inner) return h.height + m.top() + m.bottom();
    // The lines at this width stay for the paint when it is the width the label has.
    qsizetype count = 0;
    if (inner == linesWidth_ || inner == contentsRect().width()) count = lines(inner).list.size();
    else count = layoutLines(inner).list.size();
    const int height = qCeil(qMax<qsizetype>(1, count) * lineStep());
    heights_[nextHeight_] = {inner, height};
    nextHeight_ = (nextHeight_ + 1) % int(heights_.size());
    return height + m.top() + m.bottom();
}

QSize TextLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    if (hintWidth_ < 0) {
        const QFontMetricsF fm(style_.font);
        // The hint is never wider than a few hundred pixels: a long paragraph is measured by its head.
        constexpr qsizetype kHead = 512;
        double widest = 0;
        for (const QStringView p : QStringView(text_).tokenize(QLatin1Char('\n')))
            widest = qMax(widest, fm.horizontalAdvance(p.left(kHead).toString()));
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

void TextLabel::paintEvent(QPaintEvent* e) {
    const QRect area = contentsRect();
    const Lines& lines = this->lines(area.width());
    elided_ = lines.cut;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(style_.font);
    const QColor ink = style_.ink.resolve();
    p.setPen(ink);
    const QFontMetricsF fm(style_.font);
    const double step = lineStep();
    const qsizetype count = lines.list.size();
    const double top = firstLineTop(area, count);
    // Only the lines in the part to paint: a long text in a scroll area shows a few of its thousands.
    const qsizetype first = std::clamp<qsizetype>(qsizetype(std::floor((e->rect().top() - top) / step)), 0, count);
    const qsizetype after = std::clamp<qsizetype>(qsizetype(std::ceil((e->rect().bottom() + 1 - top) / step)), first, count);
    // Centre the glyphs within each line box, as a line height does.
    const double baselineOffset = (step - fm.height()) / 2 + fm.ascent();
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    double y = top + double(first) * step;
    for (qsizetype i = first; i < after; ++i) {
        const Line& l = lines.list.at(i);
        const QString text = lineText(lines, i);
        const double x = lineLeft(area, l);
        p.drawText(QPointF(x, y + baselineOffset), text);
        const int a = std::clamp(from - l.start, 0, int(text.size()));
        const int b = std::clamp(to - l.start, 0, int(text.size()));
        if (a < b) {
            // The selected part: on the accent, in the colour drawn over it, as the kit's fields select.
            const OneLine one(text, style_.font);
            const QRectF band(x + one.line.cursorToX(a), y, one.line.cursorToX(b) - one.line.cursorToX(a), step);
            p.save();
            p.fillRect(band, color(Role::Accent));
            p.setClipRect(band);
            p.setPen(color(Role::OnAccent));
            p.drawText(QPointF(x, y + baselineOffset), text);
            p.restore();
        }
        y += step;
    }
}

int TextLabel::offsetAt(const QPointF& pos) const {
    const QRect area = contentsRect();
    const Lines& lines = this->lines(area.width());
    const QList<Line>& list = lines.list;
    if (list.isEmpty()) return 0;
    // Above the text is its start, below it its end.
    const double top = firstLineTop(area, list.size());
    if (pos.y() < top) return 0;
    const auto i = qsizetype(std::floor((pos.y() - top) / lineStep()));
    if (i >= list.size()) return int(text_.size());
    const Line& l = list[i];
    const QString text = lineText(lines, i);
    const int size = int(text.size());
    const OneLine one(text, style_.font);
    const int at = one.line.xToCursor(pos.x() - lineLeft(area, l), QTextLine::CursorBetweenCharacters);
    // A wrapped line's last place is before the space that wrapped it, where the next line starts.
    const bool wrapped = i + 1 < list.size() && list[i + 1].start == l.start + size;
    return l.start + std::clamp(at, 0, size - (wrapped && at >= size ? 1 : 0));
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
    // Words are looked for around the click, not through the whole of a long text.
    constexpr int kAround = 256;
    const int from = std::max(0, at - kAround);
    const int to = std::min(int(text_.size()), at + kAround);
    const QString near = text_.mid(from, to - from);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, near);
    words.setPosition(at - from);
    const qsizetype start = words.isAtBoundary() ? at - from : words.toPreviousBoundary();
    words.setPosition(at - from);
    const qsizetype end = words.toNextBoundary();
    select(from + int(std::max<qsizetype>(0, start)), end < 0 ? to : from + int(end));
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
