#pragma once
// What the recordings page, its drawer and the desktop shelf list share: the selector's titles and rules, the
// counts per shelf, a shelf row's leading mark, and the creation and deletion of shelves.
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <QString>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
class QWidget;

namespace kit {
class ListRow;
}

namespace app {

// The selector's values beside shelf ids.
inline constexpr const char* kShelfAll = "all";
inline constexpr const char* kShelfInbox = "inbox";
inline constexpr const char* kShelfFav = "fav";

// The title of a selector value: a shelf id that names no loaded shelf reads as "Все записи".
QString shelfFilterName(const QString& filter);
// The recordings a selector value lets through. A shelf id that names no loaded shelf lets everything through,
// matching its title.
QList<Recording> filterRecordings(const QList<Recording>& list, const QString& filter);

struct ShelfCounts {
    int all = 0;
    int inbox = 0;
    int fav = 0;
    QHash<QString, int> byShelf;
    [[nodiscard]] int of(const QString& id) const;
};
ShelfCounts countShelves(const QList<Recording>& list);

// The rows both lists open with: the three selector values with their icons; then the loaded shelves.
struct ShelfEntry {
    QString id;
    QString title;
    bool isShelf = false;
    Folder folder;  // only for shelves
};
QList<ShelfEntry> shelfEntries();
// A row's leading mark: the fixed rows' icons (muted; the favourites' heart red), a dot in the shelf's colour for
// a plain shelf, else its space kind's icon in that colour.
void setShelfMark(kit::ListRow* row, const ShelfEntry& entry);

// The rows of a shelf list by id: made from the entries, looked up, and replaced when the shelves change.
class ShelfRows {
public:
    // Empties box and fills it with a row per entry; onTap with the id, onHold only for shelves.
    void rebuild(QVBoxLayout* box, QObject* context, const std::function<void(const QString&)>& onTap,
                 const std::function<void(const Folder&)>& onHold, bool dividerBeforeShelves);
    [[nodiscard]] QList<kit::ListRow*> all() const;
    [[nodiscard]] kit::ListRow* byId(const QString& id) const;
    // Calls fn for each row with its id.
    void each(const std::function<void(kit::ListRow*, const QString&)>& fn) const;

private:
    QList<QPointer<kit::ListRow>> rows_;
};

// Asks for a name and adds the shelf with the next colour of the palette (by the number of shelves loaded when
// the name is given). A failure is not shown: the lists stay as they were.
QCoro::Task<> createShelf(QWidget* context);

// Asks whether to delete the shelf; on yes deletes it and, when the selection still holds it, selects "all".
// Recordings on it are left to the backend, which moves them to the inbox. A failure is not shown.
QCoro::Task<> deleteFolderDialog(QWidget* context, Folder folder);

// The space sheet of a shelf with the deletion above as its delete action.
void openFolderMenu(QWidget* context, const Folder& folder);

}  // namespace app
