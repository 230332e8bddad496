/*
 * Builds the drawer's shelf list as one column: a heading, the rows box that ShelfRows fills, a
 * text button for a new shelf, the hint and a closing stretch. Two subscriptions keep it current.
 * A change in the loaded folders rebuilds the rows from scratch, while a change of the selected
 * shelf only re-marks them. Both paths end in refreshMarks, which sets each row's selection from
 * Desk::shelf() and its count from the counts last given. setCounts swaps those counts and
 * re-marks without rebuilding, and taps, holds and the new-shelf click go out through the hooks,
 * each only when set.
 */
#include "app/library/shelf_drawer.h"

#include "app/data/repo/repo.h"
#include "app/library/library_style.h"
#include "app/theme/theme.h"
#include "app/ui/desk.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/list_row.h"
#include "kit/text.h"

#include <QVBoxLayout>

namespace app {
namespace {

constexpr int kHeadingPx = 22;
constexpr int kPadding = 16;
constexpr int kTop = 24;

}  // namespace

ShelfDrawer::ShelfDrawer(ShelfCounts counts, Hooks hooks, QWidget* parent)
    : QWidget(parent), counts_(std::move(counts)), hooks_(std::move(hooks)), rowsBox_(new QVBoxLayout) {
    setObjectName(QStringLiteral("shelfDrawer"));
    auto* box = new QVBoxLayout(this);
    // The column is inset by half the padding at the sides; the heading and hint add the other
    // half on their left, so their text starts 8 + 8 = 16 px in while the rows reach 8 px nearer
    // the edge.
    box->setContentsMargins(kPadding / 2, kTop, kPadding / 2, kPadding);
    box->setSpacing(library_style::kShelfRowGap);
    auto* heading = new kit::TextLabel(QStringLiteral("Полки"), kit::display(kHeadingPx));
    heading->setContentsMargins(kPadding / 2, 0, 0, kPadding / 2);
    box->addWidget(heading);
    rowsBox_->setContentsMargins(0, 0, 0, 0);
    rowsBox_->setSpacing(library_style::kShelfRowGap);
    box->addLayout(rowsBox_);

    auto* add = new kit::Button(QStringLiteral("Новая полка"), kit::Button::Kind::Text);
    add->setObjectName(QStringLiteral("drawerNewShelf"));
    add->setIconName(QStringLiteral("add_rounded"));
    add->setLeftAligned(true);
    add->setInk(kit::Role::AccentText);
    add->setLabelFont(kit::metrics::bodyPx, 700);
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (hooks_.onNewShelf) hooks_.onNewShelf();
    });
    newShelf_ = add;
    box->addWidget(add);
    auto* hint = new kit::TextLabel(QStringLiteral("Удержите полку, чтобы настроить её"),
                                    kit::text(kit::metrics::smallPx, 500, kit::Role::Muted));
    hint->setContentsMargins(kPadding / 2, kPadding / 2, 0, 0);
    box->addWidget(hint);
    box->addStretch();

    Repo::folders().subscribe(this, [this](const QList<Folder>&) { rebuild(); });
    Desk::shelf().subscribe(this, [this](const QString&) { refreshMarks(); });
    // The first rebuild fills the rows and marks them with the counts given to the constructor.
    rebuild();
}

void ShelfDrawer::setCounts(ShelfCounts counts) {
    counts_ = std::move(counts);
    refreshMarks();
}

void ShelfDrawer::rebuild() {
    rows_.rebuild(rowsBox_, this, [this](const QString& id) {
        if (hooks_.onPick) hooks_.onPick(id);
    }, [this](const Folder& f) {
        if (hooks_.onHold) hooks_.onHold(f);
    }, true);
    refreshMarks();
}

void ShelfDrawer::refreshMarks() {
    const QString selected = Desk::shelf().value();
    rows_.each([&](kit::ListRow* r, const QString& id) {
        r->setSelected(id == selected);
        r->setCount(counts_.of(id));
    });
}

}  // namespace app
