#include "app/library/shelf_drawer.h"

#include "app/data/repo/repo.h"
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
    box->setContentsMargins(kPadding / 2, kTop, kPadding / 2, kPadding);
    box->setSpacing(2);
    auto* heading = new kit::TextLabel(QStringLiteral("Полки"), kit::display(kHeadingPx));
    heading->setContentsMargins(kPadding / 2, 0, 0, kPadding / 2);
    box->addWidget(heading);
    rowsBox_->setContentsMargins(0, 0, 0, 0);
    rowsBox_->setSpacing(2);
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
    rebuild();
}

void ShelfDrawer::setCounts(ShelfCounts counts) {
    counts_ = std::move(counts);
    refreshMarks();
}

QList<kit::ListRow*> ShelfDrawer::rows() const {
    QList<kit::ListRow*> out;
    for (const auto& r : rows_)
        if (r) out.append(r);
    return out;
}

kit::ListRow* ShelfDrawer::row(const QString& id) const {
    for (const auto& r : rows_)
        if (r && r->property("shelfId").toString() == id) return r;
    return nullptr;
}

void ShelfDrawer::rebuild() {
    while (QLayoutItem* item = rowsBox_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_.clear();
    const QList<ShelfEntry> entries = shelfEntries();
    for (const ShelfEntry& e : entries) {
        if (e.isShelf && !rows_.isEmpty() && !rows_.last()->property("isShelf").toBool())
            rowsBox_->addWidget(new kit::Divider);
        auto* row = new kit::ListRow(e.title);
        row->setProperty("shelfId", e.id);
        row->setProperty("isShelf", e.isShelf);
        setShelfMark(row, e);
        const QString id = e.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (hooks_.onPick) hooks_.onPick(id);
        });
        if (e.isShelf) {
            const Folder folder = e.folder;
            connect(row, &kit::ListRow::contextRequested, this, [this, folder] {
                if (hooks_.onHold) hooks_.onHold(folder);
            });
        }
        rows_.append(row);
        rowsBox_->addWidget(row);
    }
    refreshMarks();
}

void ShelfDrawer::refreshMarks() {
    const QString selected = Desk::shelf().value();
    for (const auto& r : rows_) {
        if (!r) continue;
        const QString id = r->property("shelfId").toString();
        r->setSelected(id == selected);
        r->setCount(counts_.of(id));
    }
}

}  // namespace app
