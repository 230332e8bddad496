/*
 * Shared shelf helpers for the library: naming and filtering by a shelf filter value (inbox,
 * favourites, a folder id, anything else meaning all), per-shelf counts, the list of entries
 * (three fixed ones, then the folders) and the rows built from it, and coroutine dialogs to create
 * and delete shelves. Repo failures in those dialogs are logged only, and the lists simply stay as
 * they were.
 */
#include "app/library/shelf_dialogs.h"

#include "app/data/repo/repo.h"
#include "app/library/space.h"
#include "app/theme/theme.h"
#include "app/ui/desk.h"
#include "app/ui/folder_sheet.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/card.h"
#include "kit/list_row.h"
#include "kit/overlay.h"
#include "kit/layouts.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

namespace app {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcShelfDialogs, "kelvora.shelves.dialogs", QtCriticalMsg)

}  // namespace

// Any value that is neither inbox, favourites nor a known folder id, including the all filter or
// the id of a deleted folder, gets the all-recordings name.
QString shelfFilterName(const QString& filter) {
    if (filter == QLatin1String(kShelfInbox)) return QStringLiteral("Входящие");
    if (filter == QLatin1String(kShelfFav)) return QStringLiteral("Избранное");
    if (const auto f = folderById(filter)) return f->name;
    return QStringLiteral("Все записи");
}

QList<Recording> filterRecordings(const QList<Recording>& list, const QString& filter) {
    const bool inbox = filter == QLatin1String(kShelfInbox);
    const bool fav = filter == QLatin1String(kShelfFav);
    // A filter naming no known folder returns the list unchanged, so a deleted folder's id shows
    // everything.
    if (!inbox && !fav && !folderById(filter)) return list;
    QList<Recording> out;
    for (const Recording& r : list) {
        // Inbox keeps recordings without a folder, favourites goes by the flag, and a folder keeps
        // exact folderId matches.
        const bool keep = inbox ? !r.folderId.has_value() : fav ? r.favorite : r.folderId == filter;
        if (keep) out.append(r);
    }
    return out;
}

// An unknown id gives 0, the default of QHash::value.
int ShelfCounts::of(const QString& id) const {
    if (id == QLatin1String(kShelfAll)) return all;
    if (id == QLatin1String(kShelfInbox)) return inbox;
    if (id == QLatin1String(kShelfFav)) return fav;
    return byShelf.value(id);
}

// A favourite also counts in its folder or in inbox. Example: one inbox favourite and two
// recordings in folder A give all 3, inbox 1, fav 1, A 2; inbox plus all folder counts always
// equals all.
ShelfCounts countShelves(const QList<Recording>& list) {
    ShelfCounts c;
    c.all = int(list.size());
    for (const Recording& r : list) {
        if (r.favorite) ++c.fav;
        if (r.folderId)
            ++c.byShelf[*r.folderId];
        else
            ++c.inbox;
    }
    return c;
}

QList<ShelfEntry> shelfEntries() {
    QList<ShelfEntry> out{{QString::fromLatin1(kShelfAll), QStringLiteral("Все записи"), false, {}},
                          {QString::fromLatin1(kShelfInbox), QStringLiteral("Входящие"), false, {}},
                          {QString::fromLatin1(kShelfFav), QStringLiteral("Избранное"), false, {}}};
    for (const Folder& f : Repo::folders().value()) out.append({f.id, f.name, true, f});
    return out;
}

void setShelfMark(kit::ListRow* row, const ShelfEntry& entry) {
    if (!entry.isShelf) {
        if (entry.id == QLatin1String(kShelfAll)) row->setLeadingIcon(QStringLiteral("all_inbox_rounded"), kit::Role::Muted);
        if (entry.id == QLatin1String(kShelfInbox)) row->setLeadingIcon(QStringLiteral("inbox_rounded"), kit::Role::Muted);
        if (entry.id == QLatin1String(kShelfFav)) row->setLeadingIcon(QStringLiteral("favorite_rounded"), kit::Role::Danger);
        return;
    }
    const QColor colour = shelfColor(entry.folder.color);
    if (entry.folder.space)
        row->setLeadingIcon(spaceIcon(entry.folder), colour);
    else
        // The record glyph is a dot in the icon's box, so plain shelves' names line up with the others'.
        row->setLeadingIcon(QStringLiteral("fiber_manual_record_rounded"), colour);
}

// The divider goes in once, before the first folder row, and only when asked. Only folder rows get
// the hold callback. Connections use context, so they end when context is destroyed.
void ShelfRows::rebuild(QVBoxLayout* box, QObject* context, const std::function<void(const QString&)>& onTap,
                        const std::function<void(const Folder&)>& onHold, bool dividerBeforeShelves) {
    kit::clearLayout(box);
    rows_.clear();
    bool shelves = false;
    for (const ShelfEntry& e : shelfEntries()) {
        if (e.isShelf && !shelves && dividerBeforeShelves) box->addWidget(new kit::Divider);
        shelves = shelves || e.isShelf;
        auto* row = new kit::ListRow(e.title);
        row->setProperty("shelfId", e.id);
        setShelfMark(row, e);
        QObject::connect(row, &QAbstractButton::clicked, context, [onTap, id = e.id] {
            if (onTap) onTap(id);
        });
        if (e.isShelf)
            QObject::connect(row, &kit::ListRow::contextRequested, context, [onHold, folder = e.folder] {
                if (onHold) onHold(folder);
            });
        rows_.append(row);
        box->addWidget(row);
    }
}

// Rows are skipped when their pointer is null, so rows already deleted do not appear.
QList<kit::ListRow*> ShelfRows::all() const {
    QList<kit::ListRow*> out;
    for (const auto& r : rows_)
        if (r) out.append(r);
    return out;
}

kit::ListRow* ShelfRows::byId(const QString& id) const {
    for (const auto& r : rows_)
        if (r && r->property("shelfId").toString() == id) return r;
    return nullptr;
}

void ShelfRows::each(const std::function<void(kit::ListRow*, const QString&)>& fn) const {
    for (const auto& r : rows_)
        if (r) fn(r, r->property("shelfId").toString());
}

// A cancelled name prompt makes nothing. The palette colour is chosen from the folder count before
// the add.
QCoro::Task<> createShelf(QWidget* context) {
    const std::optional<QString> name = co_await askFolderName(context);
    if (!name) co_return;
    const auto existing = int(Repo::folders().value().size());
    try {
        co_await Repo::addFolder(*name, shelfPaletteColor(existing));
    } catch (const std::exception&) {
        // Not shown: the shelf simply does not appear.
        qCWarning(lcShelfDialogs) << "the new shelf was not made:" << core::errorText(std::current_exception());
    }
}

QCoro::Task<> deleteFolderDialog(QWidget* context, Folder folder) {
    kit::ConfirmArgs a;
    a.title = QStringLiteral("Удалить полку «") + folder.name + QStringLiteral("»?");
    a.text = QStringLiteral("Записи с этой полки не удалятся — они переедут во «Входящие».");
    a.confirmText = QStringLiteral("Удалить");
    a.cancelText = QStringLiteral("Отмена");
    a.danger = true;
    if (!co_await kit::confirm(context, std::move(a))) co_return;
    try {
        co_await Repo::deleteFolder(folder.id);
    } catch (const std::exception&) {
        // Not shown: the shelf stays in the lists.
        qCWarning(lcShelfDialogs) << "the shelf was not deleted:" << core::errorText(std::current_exception());
        co_return;
    }
    // The selection falls back to all recordings only after a successful delete, and only if the
    // deleted shelf was the one selected.
    if (Desk::shelf().value() == folder.id) Desk::shelf().set(QString::fromLatin1(kShelfAll));
}

void openFolderMenu(QWidget* context, const Folder& folder) {
    QPointer<QWidget> ctx(context);
    // The delete callback checks the guarded context, since the sheet may outlive the widget that
    // opened it.
    core::launch(showSpaceSheet(context, folder, [ctx, folder] {
        if (ctx) core::launch(deleteFolderDialog(ctx, folder));
    }));
}

}  // namespace app
