// Where pages stand: the home screen that holds the widget a page is opened from decides.
#include "app/routes/routes.h"

#include "app/shell/home_screen.h"
#include "kit/navigator.h"

#include <QLoggingCategory>

namespace app::routes {
namespace {

Q_LOGGING_CATEGORY(lcRoutes, "kelvora.routes", QtCriticalMsg)

HomeScreen* homeOf(QWidget* from) {
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* home = qobject_cast<HomeScreen*>(w)) return home;
    return nullptr;
}

kit::Navigator* outermostNavigator(QWidget* from) {
    kit::Navigator* found = nullptr;
    for (kit::Navigator* n = kit::Navigator::of(from); n; n = kit::Navigator::of(n->parentWidget())) found = n;
    return found;
}

void openOn(kit::Navigator* nav, QWidget* page) {
    if (nav) {
        nav->open(page);
        return;
    }
    // Nowhere to stand: a widget left without a parent would become a window of its own.
    qCWarning(lcRoutes) << "no navigator for" << page->objectName();
    delete page;
}

}  // namespace

void show(QWidget* from, QWidget* page) {
    if (HomeScreen* home = homeOf(from))
        home->push(page);
    else
        openOn(kit::Navigator::of(from), page);
}

QWidget* shownPage(QWidget* from) {
    if (HomeScreen* home = homeOf(from)) return home->topPage();
    const kit::Navigator* nav = kit::Navigator::of(from);
    return nav ? nav->top() : nullptr;
}

void showOverWindow(QWidget* from, QWidget* page) {
    if (HomeScreen* home = homeOf(from))
        openOn(home->rootNavigator(), page);
    else
        openOn(outermostNavigator(from), page);
}

}  // namespace app::routes
