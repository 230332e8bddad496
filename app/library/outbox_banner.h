#pragma once
// The warning above the search field while finished recordings wait on this device to be sent: how many, a way to
// the last file, and a send that always ends its spinner.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QVBoxLayout;

namespace kit {
class Icon;
class Button;
class IconButton;
class ProgressRing;
class TextLabel;
}  // namespace kit

namespace app {

class OutboxBanner : public QWidget {
    Q_OBJECT
public:
    explicit OutboxBanner(QWidget* parent = nullptr);

    // The banner's line for n queued recordings.
    static QString text(int n);
    // The snack after a manual send of n rows (none sent: the hint about a VPN).
    static QString sentText(int n);

    void send();
    [[nodiscard]] bool sending() const { return sending_; }
    [[nodiscard]] kit::TextLabel* label() const { return label_; }
    [[nodiscard]] kit::Button* sendButton() const { return send_; }
    [[nodiscard]] kit::ProgressRing* spinner() const { return spinner_; }
    // Whether the buttons stand on the text's line (there is room for both) rather than under it.
    [[nodiscard]] bool actionsBesideText() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void placeActions();
    static QCoro::Task<> sendNow(QPointer<OutboxBanner> self);
    bool sending_ = false;
    kit::TextLabel* label_;
    kit::IconButton* reveal_;
    kit::Button* send_;
    kit::ProgressRing* spinner_;
    kit::Icon* icon_ = nullptr;
    QWidget* actions_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QHBoxLayout* top_ = nullptr;
};

}  // namespace app
