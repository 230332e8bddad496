#pragma once
// The three-pane desktop layout of the signed-in application: sidebar, the centre pane with its own page
// navigator under the recording bar, and the assistant panel, separated by two draggable splitters.
#include <QWidget>

namespace kit {
class Navigator;
}  // namespace kit

namespace app {

class DeskRecBar;
class DeskSidebar;
class DeskSplitter;

// The row of the five panes; widths follow Desk and the window.
class DeskLayout : public QWidget {
    Q_OBJECT
public:
    DeskLayout(DeskSidebar* sidebar, QWidget* centre, QWidget* panel, QWidget* parent = nullptr);
    [[nodiscard]] DeskSidebar* sidebar() const { return sidebar_; }
    // Replaces the sidebar (the old one is deleted).
    void setSidebar(DeskSidebar* sidebar);
    [[nodiscard]] QWidget* centre() const { return centre_; }
    [[nodiscard]] QWidget* panel() const { return panel_; }
    [[nodiscard]] DeskSplitter* sideSplitter() const { return sideSplit_; }
    [[nodiscard]] DeskSplitter* chatSplitter() const { return chatSplit_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void relayout();
    DeskSidebar* sidebar_;
    DeskSplitter* sideSplit_;
    QWidget* centre_;
    DeskSplitter* chatSplit_;
    QWidget* panel_;
};

// The centre pane: a column at most 880 wide with the recording bar over the given navigator.
class DeskCentre : public QWidget {
    Q_OBJECT
public:
    DeskCentre(DeskRecBar* bar, kit::Navigator* nav, QWidget* parent = nullptr);
    [[nodiscard]] DeskRecBar* bar() const { return bar_; }
    [[nodiscard]] kit::Navigator* navigator() const { return nav_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* column_;
    DeskRecBar* bar_;
    kit::Navigator* nav_;
};

}  // namespace app
