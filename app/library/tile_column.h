#pragma once
// The recordings page's column of tiles. Every row has its place and its height, but tiles exist only for the rows
// in view and a screen either side; scrolling hands the tiles that leave to the rows that come. So the page's memory
// and the cost of a scroll frame stay the same however long the list is, and however far it was scrolled.
#include "app/data/records/recording.h"
#include "app/ui/recording_tile.h"

#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QScrollArea;

namespace app {

class TileColumn : public QWidget {
    Q_OBJECT
public:
    // Makes a tile (its taps and presses are the page's).
    using Make = std::function<RecordingTile*(const Recording&)>;
    // Set as the widget of scroll, which it follows; bottom is the room left below the last tile.
    TileColumn(QScrollArea* scroll, Make make, int bottom);
    ~TileColumn() override;

    // The rows shown, in order; a tile in view whose row is unchanged is kept as it is.
    void setRows(QList<Recording> rows);
    [[nodiscard]] const QList<Recording>& rows() const { return rows_; }
    // The tiles that exist, in the order of their rows.
    [[nodiscard]] QList<RecordingTile*> tiles() const;
    // Where the row's tile stands in the column (tests).
    [[nodiscard]] int rowTop(int row) const { return tops_.at(std::size_t(row)); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Every row's place at the width, from the heights remembered for rows unchanged since.
    void measure(int width) const;
    // The column takes its length now, and the scroll bar its range with it.
    void settleLength();
    // Tiles for the rows in view and (now, or after this frame) a screen either side; the others give theirs back.
    enum class Around { Later, Now };
    void place(Around around = Around::Later);

    QScrollArea* scroll_;
    Make make_;
    int bottom_;
    QList<Recording> rows_;
    mutable int width_ = -1;
    mutable std::vector<int> tops_{0};  // one more than the rows: the last is the end of the last tile
    struct Known {
        QString title;
        bool trailing = false;
        int height = 0;
    };
    // The heights at one width, by recording id.
    struct Sized {
        int width = -1;
        TileHeights heights;
        QHash<QString, Known> known;
    };
    // The scroll area asks at two widths, with its bar and without, each time it lays out: both are kept, the one
    // in use first, so that neither undoes the other.
    mutable Sized sized_[2];
    QHash<QString, RecordingTile*> tiles_;  // by recording id, for the rows placed
    QList<RecordingTile*> spare_;
    QTimer fill_;
    int first_ = 0;  // the rows placed
    int last_ = 0;
};

}  // namespace app
