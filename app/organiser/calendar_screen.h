#pragma once
// The calendar: a month or a week, both from Monday, with the dated events of the user's recordings, the tasks
// that have a due date and the English lessons of the practice weekdays; under the month the selected day's
// entries, in the week view all seven days. Entries open their recording or the English practice, or tick a task
// off; "Подписка" hands out the personal feed address for an outside calendar.
#include "app/data/records/english_profile.h"
#include "app/data/records/summary.h"
#include "app/data/records/task_item.h"
#include "kit/navigator.h"

#include <QDate>
#include <QPointer>
#include <optional>

class QVBoxLayout;

namespace kit {
class AppBar;
class Button;
class IconButton;
class RefreshArea;
class SegmentedControl;
class TextLabel;
}  // namespace kit

namespace app {

class DayCard;
class DayCell;
class DayWatch;
class LiveSubscription;

class CalendarScreen : public kit::Page {
    Q_OBJECT
public:
    explicit CalendarScreen(QWidget* parent = nullptr);

    [[nodiscard]] QDate month() const { return month_; }
    [[nodiscard]] QDate selected() const { return selected_; }
    [[nodiscard]] bool weekMode() const { return weekMode_; }

    // What the header and the grid do.
    // By a week in the week view (the month follows the selected day), else by a month (the selection stays).
    void shift(int direction);
    void showToday();
    void setWeekMode(bool week);
    void select(const QDate& day);
    // Reads the events again; finishes when the read has, whatever its outcome.
    QCoro::Task<> refresh();
    // Asks for the feed address and opens the subscription dialog; a failure is told in a snack bar.
    void subscribe();
    // Opens a recording; once its page has closed, the events are read again.
    void openRecording(const QString& recordingId);

    // What is shown (tests, screenshots).
    [[nodiscard]] bool pushed() const;
    [[nodiscard]] kit::AppBar* appBar() const { return bar_; }
    [[nodiscard]] QString periodTitle() const;
    [[nodiscard]] kit::SegmentedControl* modeBar() const { return modeBar_; }
    [[nodiscard]] kit::Button* subscribeButton() const { return subscribe_; }
    [[nodiscard]] kit::RefreshArea* scroll() const { return scroll_; }
    [[nodiscard]] QList<DayCell*> cells() const;
    [[nodiscard]] DayCell* cell(const QDate& day) const;
    // The places of the month grid, filled or empty.
    [[nodiscard]] int gridRows() const;
    // The legend's labels, in order.
    [[nodiscard]] QStringList legend() const;
    // The day titles shown: the selected day's under the month, the seven days' in the week view.
    [[nodiscard]] QStringList dayTitles() const;
    // The cards of a shown day, in order, and its text when it has none ("На этот день ничего нет" or "—").
    [[nodiscard]] QList<DayCard*> cards(const QDate& day) const;
    [[nodiscard]] std::optional<QString> emptyText(const QDate& day) const;
    [[nodiscard]] bool eventsLoaded() const { return events_.has_value(); }
    [[nodiscard]] bool tasksLoaded() const { return tasks_.has_value(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // A day's entries in full (under the month) or compact (a day of the week view: "—" when it has none).
    enum class DayList { Full, Compact };

    static QCoro::Task<> readEvents(QPointer<CalendarScreen> self);
    static QCoro::Task<> fetchLink(QPointer<CalendarScreen> self);
    void setEnglish(const std::optional<EnglishProfile>& english);
    void rebuild();
    QWidget* monthGrid(const QDate& today);
    QWidget* legendRow();
    QWidget* weekView(const QDate& today);
    QWidget* dayItems(const QDate& day, const QDate& today, DayList shown);
    [[nodiscard]] QDate today() const;

    QDate month_;
    QDate selected_;
    bool weekMode_ = false;
    std::optional<QList<EventItem>> events_;
    std::optional<QList<TaskItem>> tasks_;
    std::optional<EnglishProfile> english_;
    int eventsSeq_ = 0;
    bool started_ = false;
    bool subscribing_ = false;

    kit::AppBar* bar_;
    kit::RefreshArea* scroll_;
    kit::TextLabel* title_;
    kit::SegmentedControl* modeBar_;
    kit::Button* subscribe_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    LiveSubscription* stream_ = nullptr;
    // A day that turns while the calendar stays open moves the today mark and ends that day's lesson.
    DayWatch* dayWatch_;
};

}  // namespace app
