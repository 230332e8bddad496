#pragma once
// The three tabs of a recording's result: what was decided and said in short, the transcript by speaker, and the
// tasks of this recording. Each tab is a plain column that the result view places inside its one outer scroll
// (the tab bar stays pinned above it), so a tab never scrolls itself: it reports its height for a width
// (hasHeightForWidth/heightForWidth) and calls updateGeometry() whenever that height changes. A tab that paints
// a long text paints only what its paint event exposes.
#include "app/data/records/recording.h"
#include "app/data/records/summary.h"
#include "app/data/records/task_item.h"
#include "app/data/records/transcript.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace app {

// Jumps the recording's player to the millisecond and plays; empty when the audio is not on this device, and then
// the time marks are shown but do nothing.
using SeekFn = std::function<void(qint64 ms)>;

class SummaryTab : public QWidget {
    Q_OBJECT
public:
    // Whether the tab is built whole at once, or staged: its first screenful at once and the pieces below it in the
    // following turns of the event loop, so a long summary costs the first frame only what that frame shows.
    enum class Build { Whole, Staged };
    // summary: none when the recording has no summary row (the tab shows its empty text).
    SummaryTab(std::optional<Summary> summary, QString title, SeekFn onSeek, QWidget* parent = nullptr,
               Build build = Build::Whole);
    ~SummaryTab() override;
    // Every piece is built.
    [[nodiscard]] bool complete() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct Impl;
    Impl* d;
};

class TranscriptTab : public QWidget {
    Q_OBJECT
public:
    // Whether segments is the whole transcript; with more to come, the later pages come through append() and the
    // end through finish(), and until its first turn the tab shows that it is waiting (not "no speech").
    enum class Pages { All, MoreToCome };
    TranscriptTab(Recording recording, QList<Segment> segments, SeekFn onSeek, QWidget* parent = nullptr,
                  Pages pages = Pages::All);
    ~TranscriptTab() override;
    // The row changed with the same processing time (speaker names, title): shown in place, scroll kept.
    void setRecording(const Recording& recording);
    // The next page of the transcript, in order: what is shown stays where it is and the new turns go below.
    void append(const QList<Segment>& page);
    // No page follows.
    void finish();
    [[nodiscard]] bool complete() const;

private:
    struct Impl;
    Impl* d;
};

class TasksTab : public QWidget {
    Q_OBJECT
public:
    explicit TasksTab(QString recordingId, QWidget* parent = nullptr);
    ~TasksTab() override;
    // Shows this recording's tasks out of the user's whole list, as each list of the live stream arrives; the
    // screenshot tool calls it with fixture tasks.
    void showTasks(const QList<TaskItem>& all);

private:
    struct Impl;
    Impl* d;
};

}  // namespace app
