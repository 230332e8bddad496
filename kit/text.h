#pragma once
#include "kit/style.h"

#include <QWidget>

namespace kit {

// Plain text (never markup) in a kit text style: wraps, keeps the style's line height, and cuts after maxLines
// with an ellipsis. Follows the style when its ink is a role. Its contents margins stand around the text.
class TextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TextLabel(const QString& text = {}, TextStyle style = kit::text(metrics::bodyPx), QWidget* parent = nullptr);
    void setText(const QString& text);
    void setTextStyle(TextStyle style);
    void setMaxLines(int lines);  // 0 = no limit
    void setAlignment(Qt::Alignment a);
    void setStrikeOut(bool on);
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

private:
    struct Line {
        QString text;
        double width;
        QString rest;  // the line's text up to the end of its paragraph
    };
    QList<Line> layoutLines(double width, bool* cut) const;
    [[nodiscard]] double lineStep() const;

    QString text_;
    TextStyle style_;
    int maxLines_ = 0;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter;  // as QLabel: centred in a taller row
    mutable bool elided_ = false;
};

}  // namespace kit
