/*
 * Lays out one horizontal row: a back button, hidden at first, then the orb, then a column in
 * which stretches above and below centre the name over a single-line subtitle, and after it any
 * added actions. Showing the back button also swaps the row's margins. The paint draws only a
 * one-pixel line along the bottom edge.
 */
#include "app/ui/orb_title_bar.h"

#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/ui_style.h"
#include "kit/button.h"
#include "kit/navigator.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

using namespace title_bar_style;

OrbTitleBar::OrbTitleBar(const QString& name, int namePx, const QString& subtitle, QWidget* parent)
    : QWidget(parent),
      back_(new kit::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Назад"))),
      subtitle_(new kit::TextLabel(subtitle, kit::text(kSubtitlePx, kSubtitleWeight, kit::Role::Muted))),
      row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(kMargins);
    row_->setSpacing(kSpacing);
    // The back button stays hidden until setBackButton(true).
    back_->hide();
    row_->addWidget(back_);
    row_->addWidget(new OrviOrb(kOrb));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch(1);
    titles->addWidget(new kit::TextLabel(name, kit::display(namePx)));
    subtitle_->setMaxLines(1);
    titles->addWidget(subtitle_);
    titles->addStretch(1);
    row_->addLayout(titles, 1);
    // A click pops whichever navigator holds this bar.
    connect(back_, &QAbstractButton::clicked, this, [this] { kit::popFrom(this); });
}

void OrbTitleBar::setBackButton(bool on) {
    back_->setVisible(on);
    // Each state of the back button has its own set of row margins.
    row_->setContentsMargins(on ? kMarginsWithBack : kMargins);
}

// Actions go after the titles column, whose stretch of 1 keeps them at the row's end.
void OrbTitleBar::addAction(QWidget* w) { row_->addWidget(w); }

void OrbTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), kv(this).line);
}

}  // namespace app
