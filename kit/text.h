#pragma once
#include "kit/style.h"

#include <QWidget>
#include <array>
#include <vector>

namespace kit {

// Plain text (never markup) in a kit text style: wraps, keeps the style's line height, and cuts after maxLines
// with an ellipsis. Follows the style when its ink is a role. Its contents margins stand around the text. A
// selectable label lets the mouse select (a double click takes a word) and copies with the keyboard or its menu;
// it takes no wheel, so an outer scroll area keeps scrolling over it.
class TextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TextLabel(const QString& text = {}, TextStyle style = kit::text(metrics::bodyPx), QWidget* parent = nullptr);
    void setText(const QString& text);
    void setTextStyle(TextStyle style);
    void setMaxLines(int lines);  // 0 = no limit
    void setAlignment(Qt::Alignment a);
    void setStrikeOut(bool on);
    void setSelectable(bool on);
    [[nodiscard]] bool selectable() const { return selectable_; }
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] const TextStyle& textStyle() const { return style_; }
    // Whether the last layout had to cut the text.
    [[nodiscard]] bool elided() const { return elided_; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // A line is a stretch of the text, never a copy of it, so a long paragraph costs a few bytes a line.
    struct Line {
        int start;   // where the line begins in the whole text
        int length;  // characters of the text on the line
        double width;
    };
    struct Lines {
        QList<Line> list;
        bool cut = false;
        QString cutText;  // what the last line shows instead of its stretch when the text is cut
    };
    // The lines for a width, kept until the width, the text or the style changes: layouts ask for a height many
    // times over, and every paint needs the lines again.
    // A long paragraph's words (pieces of at most a few dozen characters) with their widths, measured once for
    // the text and the style: wrapping them at another width needs no new shaping.
    struct Word {
        int start;
        float advance;       // the word's own width
        float spaceAdvance;  // the width of the spaces after it
        quint16 length;
        bool ends;  // a line may break after it (and its spaces); else the word goes on in the next piece
    };
    void measureWords() const;
    const Lines& lines(int width) const;
    Lines layoutLines(double width) const;
    [[nodiscard]] QString lineText(const Lines& lines, qsizetype i) const;
    void relaid();
    [[nodiscard]] double lineStep() const;
    [[nodiscard]] double firstLineTop(const QRect& area, qsizetype count) const;
    [[nodiscard]] double lineLeft(const QRect& area, const Line& l) const;
    [[nodiscard]] int offsetAt(const QPointF& pos) const;
    void select(int anchor, int cursor);
    void copy() const;

    QString text_;
    TextStyle style_;
    int maxLines_ = 0;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter;  // as QLabel: centred in a taller row
    mutable bool elided_ = false;
    mutable int linesWidth_ = -1;
    mutable Lines lines_;
    mutable bool wordsReady_ = false;
    mutable std::vector<Word> words_;
    mutable int hintWidth_ = -1;
    // Heights for the last few widths asked: a layout asks at the width of a size hint and at the one it gives.
    struct Height {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Height, 4> heights_{};
    mutable int nextHeight_ = 0;
    bool selectable_ = false;
    bool dragging_ = false;
    int anchor_ = 0;
    int cursor_ = 0;
};

}  // namespace kit
