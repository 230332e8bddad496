#pragma once
// Brings a conversation's scroll area to its end after the next frame: animated over 250 ms with an ease-out
// curve, at once when motion is off or the area is not shown. Wrapped rows settle their height over a few layout
// passes, so the end goes on being followed until the user scrolls the area.
#include <QObject>

class QPropertyAnimation;
class QScrollArea;

namespace app {

class EndScroller : public QObject {
    Q_OBJECT
public:
    // Owned by the area.
    explicit EndScroller(QScrollArea* area);
    void toEnd();
    // Whether the end is still followed (the user has not scrolled since the last toEnd).
    [[nodiscard]] bool following() const { return follow_; }

private:
    QScrollArea* area_;
    QPropertyAnimation* anim_;
    bool follow_ = false;
};

}  // namespace app
