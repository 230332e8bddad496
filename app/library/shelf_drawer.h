#pragma once
// The phone layout's shelf list inside the recordings page's drawer: the three fixed rows and the loaded shelves
// with their counts (zero included), a new shelf, and the hint about holding a shelf.
#include "app/library/shelf_dialogs.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace kit {
class ListRow;
}

namespace app {

class ShelfDrawer : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString& id)> onPick;
        std::function<void(const Folder& folder)> onHold;
        std::function<void()> onNewShelf;
    };
    ShelfDrawer(ShelfCounts counts, Hooks hooks, QWidget* parent = nullptr);

    void setCounts(ShelfCounts counts);
    // The rows in order, by id (tests).
    [[nodiscard]] QList<kit::ListRow*> rows() const { return rows_.all(); }
    [[nodiscard]] kit::ListRow* row(const QString& id) const { return rows_.byId(id); }
    [[nodiscard]] QWidget* newShelfButton() const { return newShelf_; }

private:
    void rebuild();
    void refreshMarks();
    ShelfCounts counts_;
    Hooks hooks_;
    QVBoxLayout* rowsBox_;
    ShelfRows rows_;
    QWidget* newShelf_;
};

}  // namespace app
