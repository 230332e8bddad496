#pragma once
#include "kit/style.h"

#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace kit {

// Wraps a row so that dragging it sideways past a threshold dismisses it: the row slides out over a coloured
// background with an icon for that direction, then dismissed(direction) is emitted. restore() brings it back
// (when the action behind the swipe fails or is refused).
class SwipeRow : public QWidget {
    Q_OBJECT
public:
    enum class Direction { StartToEnd, EndToStart };
    struct Side {
        Role fill = Role::Danger;
        QString iconName = QStringLiteral("delete_outline");
    };
    explicit SwipeRow(QWidget* content, QWidget* parent = nullptr);
    // A direction without a side cannot be swiped.
    void setSide(Direction d, std::optional<Side> side);
    void restore();
    [[nodiscard]] QWidget* content() const { return content_; }
    // Test API: a completed swipe in that direction.
    void swipe(Direction d);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int w) const override;

signals:
    void dismissed(kit::SwipeRow::Direction d);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // What a settled row does next: stays where it came to rest, or tells that it was dismissed.
    enum class Then { Stay, Dismiss };
    void setOffset(int x);
    void settle(int target, Then then);
    void watch(QWidget* w);

    QWidget* content_;
    std::optional<Side> start_, end_;
    int offset_ = 0;
    std::optional<QPoint> pressAt_;
    bool dragging_ = false;
    QVariantAnimation* anim_;
};

}  // namespace kit
