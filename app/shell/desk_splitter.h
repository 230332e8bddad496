#pragma once
// The draggable dividers between the desktop panes.
#include "app/shell/desk_style.h"
#include "app/ui/desk.h"

#include <QWidget>

class QVariantAnimation;

namespace app {

// A 7-pixel grip between two panes: a line that widens on hover and while dragged; a drag changes the wanted
// width, its end and a double click store the widths.
class DeskSplitter : public QWidget {
    Q_OBJECT
public:
    // The pane whose width the grip changes: the sidebar on its left, or the chat panel on its right.
    enum class Pane { Sidebar, Chat };
    explicit DeskSplitter(Pane pane, QWidget* parent = nullptr);
    [[nodiscard]] bool side() const { return side_; }
    [[nodiscard]] bool hovered() const { return hovered_; }
    [[nodiscard]] bool dragging() const { return dragging_; }
    [[nodiscard]] QSize sizeHint() const override { return {Desk::kGrip, desk_style::kSplitHeightHint}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void dragBy(double dx);
    void animate();
    bool side_;
    bool hovered_ = false;
    bool dragging_ = false;
    double pressX_ = 0;
    double emphasis_ = 0;
    QVariantAnimation* anim_;
};

}  // namespace app
