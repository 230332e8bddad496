#pragma once
// The title bar of a conversation with Орви or with people: an optional back button, the orb without glow, a name
// in the display face over a muted line, actions at the end, and a hairline under it so that the conversation
// scrolling beneath does not run into it.
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace kit {
class IconButton;
class TextLabel;
}  // namespace kit

namespace app {

class OrbTitleBar : public QWidget {
    Q_OBJECT
public:
    OrbTitleBar(const QString& name, int namePx, const QString& subtitle = {}, QWidget* parent = nullptr);
    // Pops the navigator the bar stands on; hidden until told.
    [[nodiscard]] kit::IconButton* backButton() const { return back_; }
    [[nodiscard]] kit::TextLabel* subtitleLabel() const { return subtitle_; }
    void setBackButton(bool on);
    void addAction(QWidget* w);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    kit::IconButton* back_;
    kit::TextLabel* subtitle_;
    QHBoxLayout* row_;
};

}  // namespace app
