/*
 * Takes the tab stack and the bottom bar as children; on each resize the stack fills the whole
 * widget and the bar spans its width at the bottom.
 */
#include "app/shell/phone_shell.h"

#include "app/ui/glass_nav.h"

#include <QStackedWidget>

namespace app {

PhoneShell::PhoneShell(QStackedWidget* tabs, GlassNav* nav, QWidget* parent) : QWidget(parent), tabs_(tabs), nav_(nav) {
    setObjectName(QStringLiteral("phoneShell"));
    tabs_->setParent(this);
    nav_->setParent(this);
    nav_->raise();
}

void PhoneShell::resizeEvent(QResizeEvent*) {
    tabs_->setGeometry(rect());
    const int h = nav_->totalHeight();
    nav_->setGeometry(0, height() - h, width(), h);
    // Raised again after every resize so the bar stays above the stack in stacking order.
    nav_->raise();
}

}  // namespace app
