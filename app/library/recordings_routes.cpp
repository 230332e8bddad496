// The routes to the recordings tab and to the desktop sidebar's shelf list.
#include "app/library/desk_shelves.h"
#include "app/library/recordings_page.h"
#include "app/routes/routes.h"

namespace app::routes {

QWidget* recordingsPage() { return new RecordingsPage; }

QWidget* deskShelves(std::function<void(const QString& id)> onShelf) { return new DeskShelves(std::move(onShelf)); }

void setDeskShelvesActive(QWidget* shelves, bool active) {
    if (auto* s = qobject_cast<DeskShelves*>(shelves)) s->setActive(active);
}

}  // namespace app::routes
