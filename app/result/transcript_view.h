#pragma once
// The transcript as one painted column of turns: a speaker line (coloured dot, name, start time) over the turn's
// text. It sits in the result view's outer scroll area, so it never scrolls itself: it answers its height for a
// width and paints only the turns that a paint event exposes.
//
// A three-hour recording has thousands of turns, and shaping all of their text before the first frame would
// hold the opening. So, per width, the turns from the top down to a frontier are laid out exactly and the rest
// carry an estimate from their length. The frontier moves down as far as a paint needs and, after the first
// frame, in short idle steps until it reaches the end. Turns above the frontier never change height again, so
// nothing on screen moves when a later turn is measured; only the column's total height (the scroll range)
// settles as the estimates are replaced.
#include "app/data/records/recording.h"
#include "app/data/records/transcript.h"
#include "app/result/result_tabs.h"

#include <QHash>
#include <QTimer>
#include <QWidget>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace app {

// A speaker's colour: the table taken at (speaker − 1) modulo 8, never negative, so speaker 0 takes the last.
QRgb speakerColor(int speaker);

class TranscriptView : public QWidget {
    Q_OBJECT
public:
    TranscriptView(const Recording& recording, const QList<Turn>& turns, SeekFn onSeek, QWidget* parent = nullptr);
    ~TranscriptView() override;
    // New speaker names; the turns and their heights stay, so the scroll position does too.
    void setRecording(const Recording& recording);
    // Later turns of a transcript that arrives in pages; with continuesLast the first of them goes on with the
    // last turn shown (one speaker across the end of a page). Only that turn is measured again: everything above
    // it keeps its place, and the new turns are estimated and measured like the rest.
    void append(const QList<Turn>& turns, bool continuesLast);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Test API.
    [[nodiscard]] int turnCount() const { return int(turns_.size()); }
    [[nodiscard]] QString nameOf(int turn) const;
    [[nodiscard]] QString textOf(int turn) const { return turns_[turn].text; }
    // Where a turn is drawn at the current width (it is measured first when it is not yet).
    [[nodiscard]] QRect turnRect(int turn);
    // Exact text layouts made to paint (the idle steps excluded), and the turns the last paint drew.
    [[nodiscard]] int paintLayouts() const { return paintLayouts_; }
    [[nodiscard]] std::pair<int, int> lastPainted() const { return lastPainted_; }
    // How many turns are measured exactly at the current width.
    [[nodiscard]] int measured() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Item {
        int speaker = 0;
        qint64 startMs = 0;
        QString text;
        QString time;
    };
    // The turns' heights at one width: exact down to the frontier, estimated below it.
    struct Column {
        int width = 0;
        std::vector<int> top;  // top of each measured turn, and of the frontier: size frontier + 1
        std::vector<int> estimate;
        qint64 estimatedRest = 0;  // the estimates of the turns from the frontier on
        [[nodiscard]] int frontier() const { return int(top.size()) - 1; }
    };

    Column& column(int width) const;
    [[nodiscard]] int totalHeight(const Column& c) const;
    [[nodiscard]] int textWidth(int width) const;
    [[nodiscard]] int estimateHeight(const Item& item, int width) const;
    [[nodiscard]] int heightOfLines(int lines) const;
    std::unique_ptr<QTextLayout> layoutText(const Item& item, int width) const;
    // Measures turns until the frontier passes y (or the end), keeping the layouts of turns that reach below
    // keepFrom; whether the total height changed.
    bool measureTo(Column& c, int y, int keepFrom = std::numeric_limits<int>::max());
    void measureStep();
    [[nodiscard]] int turnAt(const Column& c, int y) const;
    void keepLayout(int turn, int width, std::unique_ptr<QTextLayout> layout);
    QTextLayout* shownLayout(int turn, int width);
    void trimLayouts(int first, int last);

    void addNames(std::size_t from);

    std::vector<Item> turns_;
    Recording recording_;
    QHash<int, QString> names_;
    SeekFn onSeek_;
    mutable std::vector<std::unique_ptr<Column>> columns_;  // most recently used last
    std::unordered_map<int, std::unique_ptr<QTextLayout>> layouts_;  // exact layouts of shown turns at layoutWidth_
    int layoutWidth_ = -1;
    QTimer idle_;
    bool painted_ = false;
    int pressed_ = -1;
    int paintLayouts_ = 0;
    std::pair<int, int> lastPainted_{-1, -1};
    double charAdvance_ = 8;
};

}  // namespace app
