#pragma once
#include "kit/card.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;

namespace kit {
class Button;
class Icon;
class TextField;
}  // namespace kit

namespace app {

struct Role;
class OnboardingRoleBlock;

// The questionnaire's state. The maps fill lazily and are never cleared while the screen lives, so choices made
// for a role survive going back, deselecting it and selecting it again.
struct OnboardingScreenState {
    int step = 0;          // 0 = name and roles, 1 = shelves
    QStringList picked;    // role ids in pick order
    int grade = 9;
    QHash<QString, QSet<QString>> picks;  // role id -> options switched on
    QHash<QString, QStringList> own;      // role id -> own shelf names, in the order added
    QHash<QString, QPointer<kit::TextField>> addFields;
    bool busy = false;
    QPointer<kit::TextField> name;
    QPointer<kit::TextField> aliases;
    // What the user has changed by hand; the profile read at opening fills only what is still untouched.
    bool nameTouched = false;
    bool aliasesTouched = false;
    bool pickedTouched = false;
    bool gradeTouched = false;
};

// A role card of the first step: icon, title and subtitle; picked cards fill with the accent.
class OnboardingRoleCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnboardingRoleCard(const Role& role, QWidget* parent = nullptr);
    [[nodiscard]] QString roleId() const { return id_; }
    // Shows the picked look (animated) without emitting anything.
    void setPicked(bool on);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

private:
    QString id_;
    kit::Icon* icon_;
    double fill_ = 0;  // 0 = unpicked look, 1 = picked
    QVariantAnimation* anim_;
};

// The questionnaire after the first sign-in, and from the settings (editing: with an app bar, roles prefilled):
// name and aliases, roles, then per role the shelves to create. On "Готово" it creates the missing shelves, stores
// the profile as onboarded and calls onDone once.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    // After the first sign-in, or from the settings to edit the saved answers.
    enum class Use { AfterSignIn, Editing };
    explicit OnboardingScreen(std::function<void()> onDone, Use use = Use::AfterSignIn, QWidget* parent = nullptr);

    [[nodiscard]] const OnboardingScreenState& state() const { return s_; }
    [[nodiscard]] bool editing() const { return editing_; }

    // Taps on a role card: removes the role when picked, else appends it.
    void toggleRole(const QString& id);
    // "Дальше": fills what is missing for the picked roles and shows the shelves.
    void next();
    // The back button of the second step; every choice stays.
    void back();
    // A grade chip: the grade, and all its subjects switched on for school.
    void setGrade(int grade);
    // A filter chip of a role's option.
    void setOption(const QString& role, const QString& option, bool on);
    // The add field's action: appends its trimmed text to the role's own shelves (blank does nothing).
    void addOwn(const QString& role);
    // The delete mark of an own chip: removes the first equal entry.
    void removeOwn(const QString& role, const QString& name);
    // "Готово".
    void finish();

    [[nodiscard]] kit::Button* nextButton() const { return next_; }
    [[nodiscard]] kit::Button* doneButton() const { return done_; }
    [[nodiscard]] OnboardingRoleCard* roleCard(const QString& id) const;
    [[nodiscard]] OnboardingRoleBlock* roleBlock(const QString& id) const { return blocks_.value(id); }
    [[nodiscard]] int roleColumns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    static QCoro::Task<> prefillTask(QPointer<OnboardingScreen> self);
    static QCoro::Task<> finishTask(QPointer<OnboardingScreen> self);
    void buildRolesStep(QWidget* page);
    void buildFoldersStep(QWidget* page);
    void layoutCards();
    void showStep(int step);
    void refreshRoles();
    void refreshBlocks();
    void refreshDone();

    OnboardingScreenState s_;
    std::function<void()> onDone_;
    bool editing_;
    QStackedWidget* steps_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QList<OnboardingRoleCard*> cards_;
    int columns_ = 0;
    kit::Button* next_ = nullptr;
    kit::Button* done_ = nullptr;
    QVBoxLayout* blocksColumn_ = nullptr;
    QHash<QString, OnboardingRoleBlock*> blocks_;
    QScrollArea* foldersScroll_ = nullptr;
};

// One role's block of the second step: grade chips for school, the option and own chips, and the add field.
class OnboardingRoleBlock : public kit::Card {
    Q_OBJECT
public:
    OnboardingRoleBlock(OnboardingScreen* screen, const QString& roleId, kit::TextField* addField);
    // Rebuilds the chips from the screen's state.
    void refresh();
    // Shows an option's chip as switched on or off, without a signal.
    void showOption(const QString& option, bool on);
    [[nodiscard]] QList<QAbstractButton*> gradeChips() const { return gradeChips_; }
    [[nodiscard]] QList<QAbstractButton*> optionChips() const { return optionChips_; }
    [[nodiscard]] QList<QAbstractButton*> ownChips() const { return ownChips_; }
    [[nodiscard]] QAbstractButton* addButton() const { return add_; }

private:
    OnboardingScreen* screen_;
    QString id_;
    QWidget* chipsBox_ = nullptr;
    QList<QAbstractButton*> gradeChips_;
    QList<QAbstractButton*> optionChips_;
    QList<QAbstractButton*> ownChips_;
    QAbstractButton* add_ = nullptr;
};

}  // namespace app
