/*
 * Builds a vertically centred empty state and a placeholder page that uses it. The stretches
 * placed first and last in the box keep the content in the middle, and addButton inserts before
 * the last stretch. PlaceholderPage stacks an app bar over an EmptyState with a construction icon
 * and a fixed notice.
 */
#include "kit/empty_state.h"

#include "kit/app_bar.h"
#include "kit/icon.h"
#include "kit/text.h"

#include <QVBoxLayout>

namespace kit {
namespace {
constexpr int kTextMaxWidth = 320;
constexpr int kPlaceholderIcon = 48;
}  // namespace

EmptyState::EmptyState(QWidget* leading, const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent), box_(new QVBoxLayout(this)) {
    box_->setContentsMargins(metrics::pagePadding, metrics::pagePadding, metrics::pagePadding, metrics::pagePadding);
    box_->setSpacing(metrics::spacing + 2);
    // This stretch and the one at the end share the spare height, which centres the content
    // vertically.
    box_->addStretch();
    if (leading) {
        box_->addWidget(leading, 0, Qt::AlignHCenter);
        box_->addSpacing(metrics::spacing);
    }
    title_ = new TextLabel(title, kit::display(19));
    title_->setAlignment(Qt::AlignHCenter);
    box_->addWidget(title_);
    text_ = new TextLabel(text, kit::text(metrics::bodyPx - 1, 500, Role::Muted, 1.4));
    text_->setAlignment(Qt::AlignHCenter);
    text_->setMaximumWidth(kTextMaxWidth);
    // An empty text is hidden, so it leaves no blank line or gap under the title.
    text_->setVisible(!text.isEmpty());
    box_->addWidget(text_, 0, Qt::AlignHCenter);
    box_->addStretch();
}

void EmptyState::addButton(QWidget* button) {
    // The last item is the trailing stretch, so buttons land after the text and after earlier
    // buttons, in call order.
    box_->insertWidget(box_->count() - 1, button, 0, Qt::AlignHCenter);
}

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : Page(title, parent) {
    setObjectName(QStringLiteral("kitPlaceholderPage"));
    setProperty("placeholder", true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(new AppBar(title, AppBar::Back::Auto));
    // Stretch factor 1 gives the empty state all the height under the app bar.
    box->addWidget(new EmptyState(new Icon(QStringLiteral("construction"), kPlaceholderIcon, Role::Muted),
                                  QStringLiteral("Экран в разработке"),
                                  QStringLiteral("Этот экран появится в одной из следующих версий.")),
                   1);
}

}  // namespace kit
