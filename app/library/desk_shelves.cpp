/*
 * Builds the desktop sidebar's shelf section: a heading, the shelf rows that ShelfRows builds into
 * rowsBox_, and a button that creates a new shelf. Three subscriptions keep it current. A new
 * recordings list recomputes the per-shelf counts, a new folder list rebuilds the rows, and a
 * change of the desk's selected shelf updates the marks. refreshMarks() runs after each of these
 * because only it sets the selection highlight and the count badges on the rows.
 */
#include "app/library/desk_shelves.h"

#include "app/data/repo/repo.h"
#include "app/library/library_style.h"
#include "app/ui/desk.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/list_row.h"
#include "kit/text.h"

#include <QVBoxLayout>

namespace app {
namespace {

constexpr double kHeadingSpacing = 1.2;
constexpr int kHeadingIndent = 12;

}  // namespace

DeskShelves::DeskShelves(std::function<void(const QString&)> onShelf, QWidget* parent)
    : QWidget(parent), onShelf_(std::move(onShelf)), rowsBox_(new QVBoxLayout) {
    setObjectName(QStringLiteral("deskShelves"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, kit::metrics::spacing, 0, kit::metrics::spacing);
    box->setSpacing(library_style::kShelfRowGap);
    kit::TextStyle headingStyle = kit::text(kit::metrics::captionPx, 800, kit::Role::Muted);
    headingStyle.font.setLetterSpacing(QFont::AbsoluteSpacing, kHeadingSpacing);
    auto* heading = new kit::TextLabel(QStringLiteral("ПОЛКИ"), headingStyle);
    heading->setContentsMargins(kHeadingIndent, 0, 0, kit::metrics::spacing / 2);
    box->addWidget(heading);
    rowsBox_->setContentsMargins(0, 0, 0, 0);
    rowsBox_->setSpacing(library_style::kShelfRowGap);
    box->addLayout(rowsBox_);
    auto* add = new kit::Button(QStringLiteral("Новая полка"), kit::Button::Kind::Text);
    add->setObjectName(QStringLiteral("deskNewShelf"));
    add->setIconName(QStringLiteral("add_rounded"));
    add->setLeftAligned(true);
    // Creating a shelf runs as a coroutine with this widget as its context.
    connect(add, &QAbstractButton::clicked, this, [this] { core::launch(this, createShelf(this), {}); });
    newShelf_ = add;
    box->addWidget(add);

    Repo::recordings(this, [this](const QList<Recording>& list) {
        // Counts are recomputed from the whole list on every change.
        counts_ = countShelves(list);
        refreshMarks();
    });
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { rebuild(); });
    Desk::shelf().subscribe(this, [this](const QString&) { refreshMarks(); });
    rebuild();
}

void DeskShelves::setActive(bool active) {
    // Skips repainting the marks when the state does not change.
    if (active_ == active) return;
    active_ = active;
    refreshMarks();
}

void DeskShelves::rebuild() {
    rows_.rebuild(rowsBox_, this, [this](const QString& id) {
        // An empty onShelf_ makes clicks on a row do nothing.
        if (onShelf_) onShelf_(id);
    }, [this](const Folder& f) { openFolderMenu(this, f); }, false);
    // Newly built rows carry no marks until this call.
    refreshMarks();
}

void DeskShelves::refreshMarks() {
    const QString selected = Desk::shelf().value();
    rows_.each([&](kit::ListRow* r, const QString& id) {
        r->setIdleInk(kit::Role::Muted);
        // A shelf is highlighted only while the recordings tab is active, even when it is the
        // desk's selected shelf.
        r->setSelected(active_ && id == selected);
        const int n = counts_.of(id);
        // A count of zero passes nullopt, so the row shows no badge.
        r->setCount(n > 0 ? std::optional<int>(n) : std::nullopt);
    });
}

}  // namespace app
