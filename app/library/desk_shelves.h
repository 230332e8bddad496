#pragma once
// The desktop sidebar's shelf list under "Записи": the three fixed rows and the loaded shelves with their counts
// (shown only above zero), the selection while the recordings tab is shown, the space sheet on a shelf's right
// click or long press, and a new shelf.
#include "app/library/shelf_dialogs.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace kit {
class ListRow;
}

namespace app {

class LiveSubscription;

class DeskShelves : public QWidget {
    Q_OBJECT
public:
    explicit DeskShelves(std::function<void(const QString& id)> onShelf, QWidget* parent = nullptr);

    // Whether the recordings tab is selected: only then is the selected shelf's row marked.
    void setActive(bool active);
    [[nodiscard]] bool active() const { return active_; }

    [[nodiscard]] QList<kit::ListRow*> rows() const { return rows_.all(); }
    [[nodiscard]] kit::ListRow* row(const QString& id) const { return rows_.byId(id); }
    [[nodiscard]] QWidget* newShelfButton() const { return newShelf_; }

private:
    void rebuild();
    void refreshMarks();
    std::function<void(const QString&)> onShelf_;
    bool active_ = false;
    ShelfCounts counts_;
    QVBoxLayout* rowsBox_;
    ShelfRows rows_;
    QWidget* newShelf_;
};

}  // namespace app
