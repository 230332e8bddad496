#pragma once
// The recording bar over the desktop centre pane.
#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace kit {
class TextLabel;
class IconButton;
class ProgressBar;
}  // namespace kit

namespace app {

// The recording bar over the centre pane, driven by the recording session; takes no space while idle.
class DeskRecBar : public QWidget {
    Q_OBJECT
public:
    explicit DeskRecBar(std::function<void(QString)> onSaved, QWidget* parent = nullptr);
    // Test API.
    [[nodiscard]] QString stateText() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] double levelValue() const;
    [[nodiscard]] QList<QAbstractButton*> buttons() const;

    void stop();
    void discard();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void fitMarks();
    std::function<void(QString)> onSaved_;
    QWidget* stateIcon_;
    kit::TextLabel* state_;
    QWidget* time_;  // the elapsed time, drawn with tabular figures
    kit::ProgressBar* meter_;
    QAbstractButton* important_;
    QAbstractButton* unclear_;
    kit::IconButton* pause_;
    kit::IconButton* bin_;
    QAbstractButton* stop_;
};

}  // namespace app
