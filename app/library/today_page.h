#pragma once
// The Today tab: a greeting by the time of day and by name, the name card while the profile has no name, the ask
// box, one button per quick mode, the nearest events and most pressing open tasks, and the newest recordings. It
// starts nothing by itself: recording, asking and the call import go back to the home screen through its hooks.
#include "app/data/records/recording.h"
#include "app/data/records/summary.h"
#include "app/data/records/task_item.h"
#include "app/routes/routes.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kit {
class Button;
class Card;
class IconButton;
class RefreshArea;
class SwipeRow;
class TextField;
class TextLabel;
}  // namespace kit

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QTimer;
class QVariantAnimation;

namespace app {

class LiveSubscription;
class OrviOrb;
class RecordingTile;
class QuickModeButton;
class HeroEvent;
class TaskRow;

// The greeting for a local hour: night until 5, morning until 12, day until 18, then evening.
QString greetingForHour(int hour);

// The open tasks in the order the page offers them: the user's own first, then by due date, a task without one
// counting as due on 1 January 2100.
QList<TaskItem> pressingTasks(const QList<TaskItem>& all);

// What the page keeps: the live lists it follows and the last events it loaded.
struct TodayPageState {
    LiveSubscription* recsFeed = nullptr;
    LiveSubscription* tasksFeed = nullptr;
    // None before the first list.
    std::optional<QList<Recording>> recs;
    QList<TaskItem> tasks;
    // The loaded events; empty before the first load and after a failed one.
    QList<EventItem> events;
    // Which load of the events may still land: an older one that finishes late is dropped.
    quint64 eventsSeq = 0;
    std::optional<QString> name;
    bool askName = false;
    QStringList quick;
    // Tasks swiped away (or ticked off) whose write has not been seen in the live list yet.
    QSet<QString> leaving;
};

class TodayPage : public QWidget {
    Q_OBJECT
public:
    explicit TodayPage(routes::TodayHooks hooks, QWidget* parent = nullptr);
    ~TodayPage() override;

    std::function<void(const QString& mode)> onRecord;
    std::function<void()> onAsk;
    std::function<void()> onImportCall;

    // Reloads the events and waits for them; a failed load shows none.
    static QCoro::Task<> refresh(QPointer<TodayPage> self);
    [[nodiscard]] QString greeting() const;

    // Tests.
    [[nodiscard]] const TodayPageState& state() const { return st_; }
    [[nodiscard]] QString greetingText() const;
    [[nodiscard]] QString dateText() const;
    [[nodiscard]] bool nameCardShown() const;
    [[nodiscard]] kit::TextField* nameField() const { return nameField_; }
    [[nodiscard]] kit::Button* nameButton() const { return nameButton_; }
    [[nodiscard]] kit::Card* askBox() const { return ask_; }
    [[nodiscard]] QList<QuickModeButton*> quickButtons() const;
    [[nodiscard]] kit::IconButton* englishButton() const { return english_; }
    [[nodiscard]] kit::IconButton* calendarButton() const { return calendar_; }
    // The heading of the nearest section, or null while it shows nothing.
    [[nodiscard]] kit::TextLabel* soonHeading() const;
    [[nodiscard]] QList<HeroEvent*> eventCards() const;
    [[nodiscard]] QList<TaskRow*> taskRows() const;
    [[nodiscard]] kit::SwipeRow* swipeRow(const QString& taskId) const;
    [[nodiscard]] QList<RecordingTile*> recentTiles() const;
    [[nodiscard]] std::optional<QString> recentEmptyText() const;
    [[nodiscard]] bool recentLoading() const;
    [[nodiscard]] kit::RefreshArea* scroll() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The page's sections, top to bottom, each built once.
    QBoxLayout* makeHeader(QWidget* surface);
    QWidget* makeNameCard();
    QWidget* makeAskBox();
    void addLists(QVBoxLayout* column);
    // The clock, the live lists and the profile the page follows, and the first loads.
    void startFollowing();
    void onMe();
    // Brings the date, the greeting and the events up to the clock's day and hour; arms the next look.
    void followClock();
    void open(const QString& recordingId);
    void saveName();
    void setTaskDone(const QString& id);
    void deleteTask(const QString& id);
    void leave(const QString& id, QCoro::Task<> write);
    void showNameCard(bool on);
    void syncHeaderButtons();
    void buildQuick();
    void buildSoon();
    void buildRecent();
    QWidget* taskRow(const TaskItem& task);

    TodayPageState st_;
    kit::RefreshArea* scroll_;
    OrviOrb* orb_;
    kit::TextLabel* date_;
    kit::TextLabel* greeting_;
    kit::IconButton* english_;
    kit::IconButton* calendar_;
    kit::Card* nameCard_;
    kit::TextField* nameField_;
    kit::Button* nameButton_;
    QVariantAnimation* nameAnim_;
    kit::Card* ask_;
    QHBoxLayout* quick_;
    QVBoxLayout* soon_;
    QVBoxLayout* recent_;
    QTimer* clockTimer_;
    QDate shownDay_;
    int shownHour_ = -1;
    // A recording was opened from here: the events are read again once the page is seen again.
    bool refreshOnReturn_ = false;
};

}  // namespace app
