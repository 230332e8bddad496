#pragma once
// The five-step wizard that creates the English-practice settings on the first visit and edits them later.
#include "app/data/records/english_profile.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace kit {
class Button;
class ProgressBar;
}  // namespace kit

namespace app {

class EnglishSetup : public QWidget {
    Q_OBJECT
public:
    // onCancel empty: a first setup, with no way to cancel.
    EnglishSetup(std::optional<EnglishProfile> profile, std::function<void(const EnglishProfile&)> onDone,
                 std::function<void()> onCancel, QWidget* parent = nullptr);

    static constexpr int kSteps = 5;

    // Test API.
    [[nodiscard]] int step() const { return step_; }
    [[nodiscard]] const EnglishProfile& working() const { return p_; }
    [[nodiscard]] bool saving() const { return saving_; }
    // The time picker's starting point for the working copy.
    [[nodiscard]] QString pickerStart() const { return p_.time.value_or(QStringLiteral("19:00")); }
    // Stores a picked time as the picker would.
    void setPickedTime(int hour, int minute);

private:
    static QCoro::Task<> save(QPointer<EnglishSetup> self, EnglishProfile p);
    void go(int step);
    void rebuild();
    void buildLevel(QVBoxLayout* box);
    void buildGoal(QVBoxLayout* box);
    void buildInterests(QVBoxLayout* box);
    void buildSchedule(QVBoxLayout* box);
    void buildStyle(QVBoxLayout* box);
    void finish();
    void pickTime();

    std::function<void(const EnglishProfile&)> onDone_;
    std::function<void()> onCancel_;
    EnglishProfile p_;
    int step_ = 0;
    bool saving_ = false;
    kit::ProgressBar* progress_;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentBox_;
    kit::Button* left_;
    kit::Button* right_;
};

}  // namespace app
