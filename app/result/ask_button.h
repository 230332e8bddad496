#pragma once
// The floating button that opens the chat with the assistant about the recording: the orb as its icon and a label
// on the accent colour.
#include <QAbstractButton>

namespace app {

class OrviOrb;

class AskButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AskButton(const QString& label, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    OrviOrb* orb_;
};

}  // namespace app
