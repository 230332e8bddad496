#pragma once
// The rows of the Today page's nearest section: the card of a dated event and the row of an open task, each
// handing its actions back to the page.
#include "app/data/records/summary.h"
#include "app/data/records/task_item.h"
#include "kit/card.h"

#include <QAbstractButton>
#include <QString>
#include <functional>

namespace kit {
class Button;
class IconButton;
class SwipeRow;
}  // namespace kit

namespace app {

// The label of an event's kind on its card ("Событие" for a kind this program does not know).
QString eventKindLabel(const QString& kind);

// One button of the quick row. Four of them share a phone's width, so they keep a narrow padding that the kit's
// buttons do not have; otherwise they look like its filled and outlined buttons.
class QuickModeButton : public QAbstractButton {
    Q_OBJECT
public:
    // The row's first button is filled, the others outlined.
    enum class Look { Filled, Outlined };
    QuickModeButton(QString modeId, const QString& label, Look look, QWidget* parent = nullptr);
    [[nodiscard]] const QString& modeId() const { return modeId_; }
    [[nodiscard]] bool filled() const { return filled_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString modeId_;
    bool filled_;
    bool hover_ = false;
};

// A dated event from a summary: its kind and day, its title, and what can be done with it.
class HeroEvent : public kit::Card {
    Q_OBJECT
public:
    explicit HeroEvent(EventItem event, QWidget* parent = nullptr);

    [[nodiscard]] const EventItem& event() const { return event_; }
    // Opens the event's recording.
    std::function<void()> onOpen;
    // Takes the event out of its summary.
    std::function<void()> onRemove;
    // Opens the preparation for the event's recording (tests and revision events only).
    std::function<void()> onPrepare;

    // Tests.
    [[nodiscard]] kit::Button* prepareButton() const { return prepare_; }
    [[nodiscard]] kit::Button* calendarButton() const { return calendar_; }
    [[nodiscard]] kit::Button* openButton() const { return open_; }
    [[nodiscard]] kit::IconButton* removeButton() const { return remove_; }

private:
    EventItem event_;
    kit::Button* prepare_ = nullptr;
    kit::Button* calendar_;
    kit::Button* open_;
    kit::IconButton* remove_;
};

// An open task: its text, whose it is and when it is due; a tap opens its recording when it has one.
class TaskRow : public kit::Card {
    Q_OBJECT
public:
    explicit TaskRow(TaskItem task, QWidget* parent = nullptr);

    [[nodiscard]] const TaskItem& task() const { return task_; }
    // Called with the task's recording id.
    std::function<void(const QString&)> onOpen;

    // The line under the text ("Вам", the assignee, the due text); empty when there is nothing to say.
    static QString metaText(const TaskItem& task);

    // Tests.
    [[nodiscard]] kit::IconButton* doneButton() const { return done_; }
    [[nodiscard]] bool hasChevron() const { return chevron_ != nullptr; }

private:
    TaskItem task_;
    kit::IconButton* done_;
    QWidget* chevron_ = nullptr;
};

}  // namespace app
