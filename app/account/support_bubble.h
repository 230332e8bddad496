#pragma once
// One message of the support conversation as a row of the list: the user's on the right in the accent fill, the
// staff's on the left on the card colour with a thin border and headed by the team's name. The text is plain and
// can be selected; the time stands under it at the bubble's right edge.
#include "app/data/records/support_message.h"

#include <QWidget>

namespace kit {
class TextLabel;
}

namespace app {

class SupportBubble : public QWidget {
    Q_OBJECT
public:
    explicit SupportBubble(SupportMsg message, QWidget* parent = nullptr);

    [[nodiscard]] const SupportMsg& message() const { return msg_; }
    [[nodiscard]] bool mine() const { return msg_.mine; }
    [[nodiscard]] QString timeText() const { return time_; }
    [[nodiscard]] kit::TextLabel* label() const { return label_; }
    // The bubble's widest extent (a share of the screen's width); its text wraps under it.
    void setMaxBubbleWidth(int px);
    // Where the bubble stands in the row.
    [[nodiscard]] QRect bubbleRect() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    [[nodiscard]] int bubbleWidth(int rowWidth) const;
    [[nodiscard]] int headerHeight() const;
    [[nodiscard]] int timeHeight() const;

    SupportMsg msg_;
    QString time_;
    kit::TextLabel* label_;
    int maxWidth_ = 0;
    int natural_ = 0;
};

}  // namespace app
