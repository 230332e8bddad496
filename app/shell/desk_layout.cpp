/*
 * Sets the desktop panes side by side in relayout(): sidebar, a grip-wide splitter, the centre, a
 * second splitter and the assistant panel. Side and chat widths come from Desk, and the centre
 * takes the rest. relayout runs on construction, on resize, on a new sidebar and whenever Desk's
 * sideW or chatW change. DeskCentre centres a capped-width column holding the bar over the
 * navigator and fills behind it with the scaffold colour.
 */
#include "app/shell/desk_layout.h"

#include "app/shell/desk_rec_bar.h"
#include "app/shell/desk_sidebar.h"
#include "app/shell/desk_splitter.h"
#include "app/theme/theme.h"
#include "app/ui/desk.h"
#include "kit/kit.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace app {

DeskLayout::DeskLayout(DeskSidebar* sidebar, QWidget* centre, QWidget* panel, QWidget* parent)
    : QWidget(parent),
      sidebar_(sidebar),
      sideSplit_(new DeskSplitter(DeskSplitter::Pane::Sidebar, this)),
      centre_(centre),
      chatSplit_(new DeskSplitter(DeskSplitter::Pane::Chat, this)),
      panel_(panel) {
    setObjectName(QStringLiteral("deskLayout"));
    sidebar_->setParent(this);
    centre_->setParent(this);
    panel_->setParent(this);
    Desk::sideW().subscribe(this, [this](double) { relayout(); });
    Desk::chatW().subscribe(this, [this](double) { relayout(); });
    relayout();
}

void DeskLayout::setSidebar(DeskSidebar* sidebar) {
    // The old sidebar is deleted on a later event-loop pass, not at once.
    if (sidebar_) sidebar_->deleteLater();
    sidebar_ = sidebar;
    sidebar_->setParent(this);
    sidebar_->show();
    relayout();
}

void DeskLayout::resizeEvent(QResizeEvent*) { relayout(); }

void DeskLayout::relayout() {
    // Widths follow the larger of the window's width and this widget's.
    const double w = std::max(Desk::winWidth(this), width());
    const int side = int(std::lround(Desk::sideFor(w)));
    const int chat = int(std::lround(Desk::chatFor(w)));
    const int h = height();
    int x = 0;
    sidebar_->setGeometry(x, 0, side, h);
    x += side;
    sideSplit_->setGeometry(x, 0, Desk::kGrip, h);
    x += Desk::kGrip;
    // When the panes overflow, the centre gets zero and the panel extends past the right edge.
    const int centreW = std::max(0, width() - x - Desk::kGrip - chat);
    centre_->setGeometry(x, 0, centreW, h);
    x += centreW;
    chatSplit_->setGeometry(x, 0, Desk::kGrip, h);
    x += Desk::kGrip;
    panel_->setGeometry(x, 0, chat, h);
    // Raised so the grips stay above their neighbouring panes.
    sideSplit_->raise();
    chatSplit_->raise();
}

DeskCentre::DeskCentre(DeskRecBar* bar, kit::Navigator* nav, QWidget* parent)
    : QWidget(parent), column_(new QWidget(this)), bar_(bar), nav_(nav) {
    setObjectName(QStringLiteral("deskCentre"));
    auto* v = new QVBoxLayout(column_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar_);
    v->addWidget(nav_, 1);
    // Repaints on a style change so the scaffold fill follows the theme.
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

void DeskCentre::resizeEvent(QResizeEvent*) {
    const int w = std::min(width(), Desk::kCentreMax);
    // With a cap of 880, a width of 1000 puts the column at x = 60.
    column_->setGeometry((width() - w) / 2, 0, w, height());
}

void DeskCentre::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ThemeController::scaffoldColor());
}

}  // namespace app
