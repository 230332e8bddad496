/*
 * Builds a page's top bar as one row: a back slot, a stretching column with a one-line title and a
 * subtitle shown only when non-empty, then caller-added actions. Whether the back button shows
 * comes from the Back mode. Always and Never fix it at construction, and Auto recomputes it from
 * the enclosing Navigator on each show. setLeading swaps a caller's widget into the back slot and
 * pins the mode to Never.
 */
#include "kit/app_bar.h"

#include "kit/button.h"
#include "kit/navigator.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kit {

AppBar::AppBar(const QString& title, Back back, QWidget* parent)
    : QWidget(parent),
      mode_(back),
      back_(new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Назад"))),
      title_(new TextLabel(title, kit::text(metrics::appBarTitlePx, 700))),
      subtitle_(new TextLabel({}, kit::text(metrics::captionPx, 500, Role::Muted))),
      row_(new QHBoxLayout(this)),
      actions_(new QHBoxLayout) {
    setFixedHeight(metrics::appBarHeight);
    row_->setContentsMargins(metrics::spacing / 2, 0, metrics::spacing, 0);
    row_->setSpacing(metrics::spacing / 2);
    row_->addWidget(back_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch();
    title_->setMaxLines(1);
    subtitle_->setMaxLines(1);
    subtitle_->hide();
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    titles->addStretch();
    row_->addLayout(titles, 1);
    actions_->setSpacing(0);
    row_->addLayout(actions_);
    // Listeners get backRequested before the navigator found from this bar is popped.
    connect(back_, &QAbstractButton::clicked, this, [this] {
        emit backRequested();
        popFrom(this);
    });
    back_->setVisible(back == Back::Always);
    // Without a back button the title starts at page padding instead of half spacing.
    if (back == Back::Never) row_->setContentsMargins(metrics::pagePadding, 0, metrics::spacing, 0);
}

void AppBar::showEvent(QShowEvent*) {
    if (mode_ != Back::Auto) return;
    const auto* nav = Navigator::of(this);
    // Back shows only when the navigator can pop and its current page is not the first: at index 0
    // it stays hidden.
    back_->setVisible(nav && nav->canPop() && nav->indexOf(nav->currentWidget()) > 0);
    row_->setContentsMargins(back_->isVisible() ? metrics::spacing / 2 : metrics::pagePadding, 0, metrics::spacing, 0);
}

void AppBar::setTitle(const QString& t) { title_->setText(t); }
void AppBar::setTitleStyle(TextStyle s) { title_->setTextStyle(std::move(s)); }

void AppBar::setSubtitle(const QString& t) {
    subtitle_->setText(t);
    subtitle_->setVisible(!t.isEmpty());
}

void AppBar::addAction(QWidget* w) { actions_->addWidget(w); }

bool AppBar::goBack() {
    // The leading widget is tried before the back button. A leading widget that is not a button is
    // skipped.
    for (QWidget* w : {leading_, static_cast<QWidget*>(back_)}) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (b && b->isVisibleTo(this) && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

void AppBar::setLeading(QWidget* w) {
    leading_ = w;
    // The back button leaves the layout but stays a child of the bar, so goBack can still find it,
    // though hidden.
    row_->replaceWidget(back_, w);
    back_->hide();
    mode_ = Back::Never;
}

void AppBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(Role::Bg));
}

}  // namespace kit
