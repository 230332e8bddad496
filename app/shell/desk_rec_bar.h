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
}  // namespace kit

namespace app {

// A small rounded level meter (track in the line colour, fill in the recording red).
class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);
    void setValue(double v);
    [[nodiscard]] double value() const { return value_; }
    [[nodiscard]] QSize sizeHint() const override { return {70, 6}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double value_ = 0;
};

// The recording bar over the centre pane, driven by the recording session; takes no space while idle.
class DeskRecBar : public QWidget {
    Q_OBJECT
public:
    explicit DeskRecBar(std::function<void(QString)> onSaved, QWidget* parent = nullptr);
    // MM:SS below an hour, else H:MM:SS.
    static QString _fmt(qint64 seconds);

    // Test API.
    [[nodiscard]] QString stateText() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] double levelValue() const;
    [[nodiscard]] QList<QAbstractButton*> buttons() const;

    void _stop();
    void _discard();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void fitMarks();
    std::function<void(QString)> onSaved_;
    QWidget* stateIcon_;
    kit::TextLabel* state_;
    kit::TextLabel* time_;
    LevelMeter* meter_;
    QAbstractButton* important_;
    QAbstractButton* unclear_;
    kit::IconButton* pause_;
    kit::IconButton* bin_;
    QAbstractButton* stop_;
};

}  // namespace app
