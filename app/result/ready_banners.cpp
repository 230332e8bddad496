/*
 * Builds the banner cards under the result actions. They share an outlined card that reapplies its
 * tinted outline on each theme change. One banner reports a tap on the photos; the other offers a
 * folder with accept and decline paths. The banners only call the callbacks they were given, and
 * an empty callback makes a tap do nothing.
 */
#include "app/result/ready_banners.h"

#include "app/result/ready_style.h"
#include "app/ui/orvi_orb.h"
#include "kit/button.h"
#include "kit/icon.h"
#include "kit/text.h"

#include <QHBoxLayout>

namespace app {

using namespace ready_style;

namespace {
// The text takes what the icons and buttons leave and wraps there.
kit::TextLabel* bannerText(const QString& text, kit::TextStyle style) {
    // An Ignored horizontal policy lets the row give the label whatever width is left, instead of
    // its one-line width. Height-for-width then grows the banner to fit the wrapped lines.
    auto* label = new kit::TextLabel(text, std::move(style));
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}
}  // namespace

BannerCard::BannerCard(QWidget* parent) : kit::Card(parent, kit::Card::Kind::Outlined, kBannerRadius) {
    setContentsMargins(kBannerPadding);
    setOutline(kit::color(kit::Role::TintLine));
    // Subscribing with this as context ties the callback to the card's life. Each new style
    // revision recolours the outline.
    kit::styleRevision().subscribe(this, [this](int) { setOutline(kit::color(kit::Role::TintLine)); });
}

PhotosBanner::PhotosBanner(int count, std::function<void()> onTap, QWidget* parent)
    : BannerCard(parent), count_(count) {
    setObjectName(QStringLiteral("photosBanner"));
    setClickable(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kBannerGap);
    row->addWidget(new kit::Icon(QStringLiteral("photo_library"), kBannerIcon, kit::Role::Teal));
    label_ = bannerText(QStringLiteral("Добавить %1 фото доски в конспект").arg(count),
                        kit::text(kBannerTextPx, kPhotosTextWeight));
    row->addWidget(label_, 1);
    row->addWidget(new kit::Icon(QStringLiteral("chevron_right"), kBannerIcon, kit::Role::Muted));
    // The callback is moved into the slot, and an empty one is checked on each click.
    connect(this, &kit::Card::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

QString PhotosBanner::text() const { return label_->text(); }

SuggestBanner::SuggestBanner(const Folder& folder, std::function<void()> onAccept, std::function<void()> onDecline,
                             QWidget* parent)
    : BannerCard(parent), folder_(folder), onAccept_(std::move(onAccept)), onDecline_(std::move(onDecline)) {
    setObjectName(QStringLiteral("suggestBanner"));
    setClickable(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kBannerGap);
    row->addWidget(new OrviOrb(kSuggestOrb));
    label_ = bannerText(QStringLiteral("Похоже, это «") + folder.name + QStringLiteral("». Положить туда?"),
                        kit::text(kBannerTextPx));
    row->addWidget(label_, 1);
    auto* yes = new kit::Button(QStringLiteral("Да"), kit::Button::Kind::Text);
    yes->setInk(kit::Ink(kit::Role::AccentText));
    yes->setLabelFont(kBannerTextPx, kSuggestYesWeight);
    yes->setHeight(kSuggestCloseIcon);
    row->addWidget(yes);
    auto* no = new kit::IconButton(QStringLiteral("close"), QStringLiteral("Нет"));
    no->setDiameter(kSuggestCloseIcon);
    no->setInk(kit::Role::Muted);
    row->addWidget(no);
    // Tapping the card and pressing Да both accept; only the close button declines.
    connect(this, &kit::Card::clicked, this, [this] { accept(); });
    connect(yes, &QAbstractButton::clicked, this, [this] { accept(); });
    connect(no, &QAbstractButton::clicked, this, [this] { decline(); });
}

QString SuggestBanner::text() const { return label_->text(); }

// Both handlers check for an empty callback, so either may be left unset.
void SuggestBanner::accept() {
    if (onAccept_) onAccept_();
}

void SuggestBanner::decline() {
    if (onDecline_) onDecline_();
}

}  // namespace app
