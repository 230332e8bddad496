#pragma once
#include "app/theme/desktop_frame_style.h"
#include "core/observable.h"

#include <QPointer>
#include <QWidget>

namespace app {

// Shows the application as a phone-sized column in a wide window, unless the home screen runs the three-pane
// desktop layout. Sheets, dialogs and snack bars live inside the child, so the column clips them too.
class DesktopFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = frame_style::kColumnWidth;
    static constexpr int kFrameFrom = frame_style::kFrameFrom;

    explicit DesktopFrame(QWidget* child, QWidget* parent = nullptr);
    // Process-wide: whether the home screen uses the three-pane desktop layout. Written only by the home screen.
    static core::Observable<bool>& wide();

    [[nodiscard]] QWidget* child() const { return child_; }
    // Whether the child is shown as the centred column (rather than filling the window).
    [[nodiscard]] bool framed() const;
    // The child's geometry for the current size and flag.
    [[nodiscard]] QRect childRect() const;
    // How often the backdrop (glows, shadow, edges) has been drawn; tests see that repaints inside the column
    // leave it alone.
    [[nodiscard]] int backdropDraws() const { return backdropDraws_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void relayout();
    void paintBackdrop(QPainter& p, bool dark);
    QPointer<QWidget> child_;
    int backdropDraws_ = 0;
};

}  // namespace app
