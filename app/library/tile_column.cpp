#include "app/library/tile_column.h"

#include "kit/style.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace app {
namespace {

// Tiles kept aside for rows to come, beyond those in use: a screen's worth made ahead, and those a scroll of a
// screen gives back before it takes them.
constexpr int kSpare = 24;
// Heights remembered for rows not in the list.
constexpr qsizetype kKeptHeights = 20000;

// Whether the tile's row changed: a tile is touched only then.
bool sameRow(const Recording& a, const Recording& b) {
    return a.id == b.id && a.title == b.title && a.mode == b.mode && a.status == b.status && a.stage == b.stage &&
           a.error == b.error && a.localAudio == b.localAudio && a.durationSec == b.durationSec &&
           a.speakerNames == b.speakerNames && a.folderId == b.folderId &&
           a.suggestedFolderId == b.suggestedFolderId && a.favorite == b.favorite && a.recordedAt == b.recordedAt &&
           a.processedAt == b.processedAt && a.marks == b.marks;
}

}  // namespace

TileColumn::TileColumn(QScrollArea* scroll, Make make, int bottom)
    : scroll_(scroll), make_(std::move(make)), bottom_(bottom) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAutoFillBackground(false);
    scroll_->setWidget(this);
    fill_.setSingleShot(true);
    fill_.setInterval(0);
    connect(&fill_, &QTimer::timeout, this, [this] { place(Around::Now); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    // A new style may change the fonts, and with them the heights.
    kit::styleRevision().subscribe(this, [this](int) {
        for (Sized& s : sized_) {
            s.heights.reset();
            s.known.clear();
            s.width = -1;
        }
        width_ = -1;
        updateGeometry();
        settleLength();
        place();
    });
}

TileColumn::~TileColumn() = default;

void TileColumn::setRows(QList<Recording> rows) {
    // One place per id, even if a list repeats a row; a list without repeats stays shared with its sender.
    QSet<QString> seen;
    seen.reserve(rows.size());
    bool repeats = false;
    for (const Recording& r : std::as_const(rows)) {
        if (seen.contains(r.id)) {
            repeats = true;
            break;
        }
        seen.insert(r.id);
    }
    if (repeats) {
        seen.clear();
        rows.removeIf([&seen](const Recording& r) {
            if (seen.contains(r.id)) return true;
            seen.insert(r.id);
            return false;
        });
    }
    rows_ = std::move(rows);
    width_ = -1;  // the rows changed: their places are found again, from the heights known
    // Heights of rows out of the list stay a while (a search shows a few rows, then the whole list again).
    for (Sized& s : sized_)
        if (s.known.size() > rows_.size() + kKeptHeights) s.known.clear();
    updateGeometry();
    settleLength();
    place();
}

void TileColumn::settleLength() {
    // The scroll area would learn the new length at its next layout pass, after the frame that follows this
    // change: a scroll to the end in between would stop short of the last row, and the end would move a frame
    // later. Resized now, the scroll bar takes its new range at once.
    if (!isVisible() || !scroll_->widgetResizable()) return;
    // As the scroll area sizes it: never shorter than its view.
    const int h = std::max(heightForWidth(width()), scroll_->viewport()->height());
    if (h != height()) resize(width(), h);
}

void TileColumn::measure(int width) const {
    if (width == width_) return;
    if (sized_[0].width != width) {
        std::swap(sized_[0], sized_[1]);
        if (sized_[0].width != width) {
            sized_[0].known.clear();  // heights of another width
            sized_[0].width = width;
        }
    }
    TileHeights& heights = sized_[0].heights;
    QHash<QString, Known>& known = sized_[0].known;
    width_ = width;
    tops_.assign(std::size_t(rows_.size()) + 1, 0);
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const Recording& r = rows_.at(i);
        const bool trailing = RecordingTile::hasTrailing(r);
        auto it = known.find(r.id);
        if (it == known.end() || it->title != r.title || it->trailing != trailing)
            it = known.insert(r.id, {r.title, trailing, heights.height(r, width)});
        tops_[std::size_t(i) + 1] = tops_[std::size_t(i)] + it->height;
    }
}

int TileColumn::heightForWidth(int w) const {
    measure(w);
    return tops_.back() + bottom_;
}

QSize TileColumn::sizeHint() const {
    const int w = width() > 0 ? width() : scroll_->viewport()->width();
    return {w, heightForWidth(w)};
}

void TileColumn::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place();
}

void TileColumn::place(Around around) {
    const int w = width();
    measure(w);
    const int view = scroll_->viewport()->height();
    const int y = scroll_->verticalScrollBar()->value();
    const auto rowAt = [this](int at) {
        return std::clamp(int(std::upper_bound(tops_.begin(), tops_.end() - 1, at) - tops_.begin()) - 1, 0,
                          int(rows_.size()));
    };
    // Tiles a screen above and below the view are kept; those missing there are made once this frame is out,
    // so that the frame itself makes only the tiles it shows.
    const int first = rows_.isEmpty() ? 0 : rowAt(y - view);
    const int last = rows_.isEmpty() ? 0 : std::min(int(rows_.size()), rowAt(y + 2 * view) + 1);
    const int shownFirst = rows_.isEmpty() ? 0 : rowAt(y);
    const int shownLast = rows_.isEmpty() ? 0 : std::min(int(rows_.size()), rowAt(y + view) + 1);

    QHash<QString, RecordingTile*> placed;
    placed.reserve(last - first);
    QList<int> missing;
    bool later = false;
    for (int i = first; i < last; ++i) {
        const Recording& r = rows_.at(i);
        if (RecordingTile* tile = tiles_.take(r.id)) {
            if (!sameRow(tile->recording(), r)) tile->setRecording(r);
            placed.insert(r.id, tile);
        } else if (around == Around::Now || (i >= shownFirst && i < shownLast)) {
            missing << i;
        } else {
            later = true;
        }
    }
    if (later) fill_.start();
    // A tile set aside stays shown, moved out beside the column where nothing paints it: hiding it and showing it
    // again for its next row would show and polish each of its parts anew, which costs a scroll frame more than
    // the rest of its binding.
    // One with a button of its own is hidden after all, so that no focus can go to it out of sight.
    for (RecordingTile* gone : std::as_const(tiles_)) {
        const RecordingTile::Trailing t = gone->trailing();
        if (t == RecordingTile::Trailing::Retry || t == RecordingTile::Trailing::Delete) gone->hide();
        else if (gone->x() >= 0) gone->move(-gone->width() - 1, gone->y());
        spare_ << gone;
    }
    for (const int i : std::as_const(missing)) {
        const Recording& r = rows_.at(i);
        RecordingTile* tile = nullptr;
        if (!spare_.isEmpty()) {
            tile = spare_.takeLast();
            tile->setRecording(r);
        } else {
            tile = make_(r);
            tile->setParent(this);
        }
        placed.insert(r.id, tile);
    }
    while (spare_.size() > kSpare) delete spare_.takeLast();
    tiles_ = std::move(placed);
    if (around == Around::Now && !rows_.isEmpty()) {
        // Tiles for a screen beyond those about the view are made ahead, once the frame is out, and shown where
        // nothing paints them: a scroll binds them to its rows instead of making and showing tiles in its frame.
        // Four screens in all: the three about the view and the one a scroll takes before it gives one back.
        const qsizetype screen = shownLast - shownFirst + 1;
        while (tiles_.size() + spare_.size() < 4 * screen && spare_.size() < kSpare) {
            RecordingTile* tile = make_(Recording{});
            tile->setParent(this);
            tile->setGeometry(-w - 1, 0, w, tops_[std::size_t(first) + 1] - tops_[std::size_t(first)]);
            tile->show();
            spare_ << tile;
        }
    }

    for (int i = first; i < last; ++i) {
        RecordingTile* tile = tiles_.value(rows_.at(i).id);
        if (!tile) continue;
        const QRect at(0, tops_[std::size_t(i)], w, tops_[std::size_t(i) + 1] - tops_[std::size_t(i)]);
        if (tile->geometry() != at) tile->setGeometry(at);
        if (tile->isHidden()) tile->show();
    }
    first_ = first;
    last_ = last;
}

QList<RecordingTile*> TileColumn::tiles() const {
    QList<RecordingTile*> out;
    for (int i = first_; i < last_ && i < rows_.size(); ++i)
        if (RecordingTile* t = tiles_.value(rows_.at(i).id)) out << t;
    return out;
}

}  // namespace app
