/*
 * Builds the kit's placeholder page with the screen's object name and keeps the route's arguments.
 */
#include "app/ui/planned_page.h"

namespace app {

PlannedPage::PlannedPage(const QString& title, const QString& name, PlannedArgs args, QWidget* parent)
    : kit::PlaceholderPage(title, parent), args_(std::move(args)) {
    setObjectName(name);
}

}  // namespace app
