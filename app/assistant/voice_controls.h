#pragma once
// The row of switches above the orb: English practice (in a tutor shelf), the language of the talk (while
// practice is off) and hands-free. Centred, wrapping to a second row on a narrow page.
#include <QLayout>
#include <QWidget>

namespace kit {
class Chip;
class SegmentedControl;
}  // namespace kit

namespace app {

// A flow layout whose rows are centred, each item centred in its row's height.
class CentredFlowLayout : public QLayout {
public:
    explicit CentredFlowLayout(QWidget* parent, int gap);
    ~CentredFlowLayout() override;
    void addItem(QLayoutItem* item) override { items_.append(item); }
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), Pass::Measure); }
    void setGeometry(const QRect& r) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;

private:
    // Measuring only gives the height; placing also moves the items.
    enum class Pass { Measure, Place };
    int arrange(const QRect& r, Pass pass) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

class VoiceControls : public QWidget {
    Q_OBJECT
public:
    // tutorShelf: whether the practice chip is offered at all; english: the English form, which has neither the
    // practice chip nor the language switch.
    VoiceControls(bool tutorShelf, bool english, QWidget* parent = nullptr);

    // Shows the state without emitting anything.
    void set(bool practice, const QString& lang, bool handsFree);

    [[nodiscard]] kit::Chip* practiceChip() const { return practice_; }
    [[nodiscard]] kit::SegmentedControl* langSwitch() const { return lang_; }
    [[nodiscard]] kit::Chip* handsFreeChip() const { return handsFree_; }

signals:
    void practiceToggled(bool on);
    void langChosen(const QString& lang);
    void handsFreeToggled(bool on);

private:
    bool english_;
    kit::Chip* practice_ = nullptr;
    kit::SegmentedControl* lang_ = nullptr;
    kit::Chip* handsFree_;
};

}  // namespace app
