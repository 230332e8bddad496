/*
 * Builds the top of the result screen: a wrapping row with the mode pill, shelf chip and date,
 * then the title, a sideways-scrolling row of four action buttons, and a box of banners. Every tap
 * is forwarded to a hook in Hooks, and an empty hook makes the tap do nothing. setRecording sets
 * the fixed texts and calls refresh, which also runs whenever the folder list changes. refresh
 * updates the shelf chip and rebuilds the photos and suggestion banners from the current row.
 */
#include "app/result/ready_header.h"

#include "app/data/modes/modes.h"
#include "app/data/records/durations.h"
#include "app/data/repo/repo.h"
#include "app/result/ready_banners.h"
#include "app/result/ready_rules.h"
#include "app/result/ready_style.h"
#include "app/theme/theme.h"
#include "app/ui/folder_sheet.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/text.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

using namespace ready_style;

// The recording's mode: a pill in the mode's own colour with its title in dark text, the same in both themes.
class ModePill : public QWidget {
public:
    // Fixed to the shelf chip's height, so the pill lines up with the chip in the flow row.
    explicit ModePill(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(kShelfChipHeight); }
    // updateGeometry is needed because the width hint depends on the title; update repaints the
    // new colour.
    void setMode(const RecMode& mode) {
        title_ = mode.title;
        color_ = mode.color;
        updateGeometry();
        update();
    }
    [[nodiscard]] QString title() const { return title_; }
    [[nodiscard]] QSize sizeHint() const override {
        // The width is the title's advance plus padding on both sides and one extra pixel; the
        // height matches the chip.
        return {QFontMetrics(font()).horizontalAdvance(title_) + 2 * kModePadH + 1, kShelfChipHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pill is kModeHeight tall and centred vertically in the widget. Its corner radius is
        // half its height, which gives it round ends.
        const QRectF pill(0, (height() - kModeHeight) / 2.0, width(), kModeHeight);
        QPainterPath path;
        path.addRoundedRect(pill, kModeHeight / 2.0, kModeHeight / 2.0);
        p.fillPath(path, color_);
        // A fixed ink rather than a theme role, so the text colour is the same in light and dark
        // themes.
        p.setPen(QColor::fromRgba(kModeInk));
        p.setFont(font());
        p.drawText(pill, Qt::AlignCenter, title_);
    }

private:
    [[nodiscard]] static QFont font() { return kit::baseFont(kModePx, QFont::Bold); }
    QString title_;
    QColor color_;
};

namespace {

// The Russian locale gives Russian month abbreviations. The result reads as day, short month and
// time, then a dot and the formatted length.
QString whenText(const Recording& r) {
    return QLocale(QLocale::Russian).toString(r.recordedAt, QStringLiteral("d MMM, HH:mm")) + QStringLiteral(" · ") +
           fmtDuration(r.durationSec);
}

kit::Button* actionButton(const QString& label, const QString& icon, bool primary, std::function<void()> onTap,
                          QWidget* context) {
    auto* b = new kit::Button(label, primary ? kit::Button::Kind::Filled : kit::Button::Kind::Outlined);
    b->setIconName(icon);
    b->setIconPx(kActionIcon);
    b->setHeight(kActionHeight);
    b->setLabelFont(kActionLabelPx, kit::metrics::buttonLabelWeight);
    // Whole labels: the row scrolls sideways where the buttons do not fit.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The header is the connection's context, so the connection ends when the header is destroyed;
    // an empty hook is skipped.
    QObject::connect(b, &QAbstractButton::clicked, context, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return b;
}

}  // namespace

ReadyHeader::ReadyHeader(const Recording& recording, Hooks hooks, QWidget* parent)
    : QWidget(parent), recording_(recording), hooks_(std::move(hooks)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget;
    auto* topBox = new QVBoxLayout(top);
    topBox->setContentsMargins(kHeaderMargins);
    topBox->setSpacing(kHeaderRowGap);
    auto* chips = new QWidget;
    auto* flow = new kit::FlowLayout(chips, kChipGap, kChipGap);
    flow->setContentsMargins(0, 0, 0, 0);
    mode_ = new ModePill;
    mode_->setObjectName(QStringLiteral("modePill"));
    flow->addWidget(mode_);
    shelf_ = new kit::Chip(QString(), kit::Chip::Kind::Action);
    shelf_->setObjectName(QStringLiteral("shelfChip"));
    shelf_->setFixedHeight(kShelfChipHeight);
    shelf_->setCursor(Qt::PointingHandCursor);
    connect(shelf_, &QAbstractButton::clicked, this, [this] {
        if (hooks_.moveToShelf) hooks_.moveToShelf();
    });
    flow->addWidget(shelf_);
    when_ = new kit::TextLabel({}, kit::text(kDatePx, QFont::Normal, kit::Role::Muted));
    when_->setFixedHeight(kShelfChipHeight);
    flow->addWidget(when_);
    topBox->addWidget(chips);
    title_ = new kit::TextLabel({}, kit::display(kTitlePx));
    title_->setObjectName(QStringLiteral("title"));
    topBox->addWidget(title_);
    column->addWidget(top);

    auto* actions = new kit::ChipRow;
    actions->setObjectName(QStringLiteral("actions"));
    actions->setFixedHeight(kActionRowHeight);
    // Equal top and bottom margins, each half of the row's spare height, centre the buttons
    // vertically in the fixed-height row.
    actions->widget()->layout()->setContentsMargins(kHeaderMargins.left(), (kActionRowHeight - kActionHeight) / 2,
                                                    kHeaderMargins.right(), (kActionRowHeight - kActionHeight) / 2);
    static_cast<QBoxLayout*>(actions->widget()->layout())->setSpacing(kActionGap);
    // Only Подготовка is filled; the other three buttons are outlined.
    actions->addChip(actionButton(QStringLiteral("Подготовка"), QStringLiteral("school"), true, hooks_.prepare, this));
    actions->addChip(actionButton(QStringLiteral("PDF-конспект"), QStringLiteral("picture_as_pdf"), false, hooks_.pdf, this));
    actions->addChip(actionButton(QStringLiteral("Спикеры"), QStringLiteral("people"), false, hooks_.speakers, this));
    actions->addChip(actionButton(QStringLiteral("Поделиться"), QStringLiteral("share"), false, hooks_.share, this));
    column->addWidget(actions);

    auto* bannerBox = new QWidget;
    banners_ = new QVBoxLayout(bannerBox);
    // The bottom margin starts at zero; refresh sets it only when a banner is present.
    banners_->setContentsMargins(kBannerMargins.left(), 0, kBannerMargins.right(), 0);
    banners_->setSpacing(kBannerMargins.bottom());
    column->addWidget(bannerBox);

    // The shelf chip and the suggestion name loaded shelves: they follow the list.
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { refresh(); });
    setRecording(recording);
}

void ReadyHeader::setRecording(const Recording& recording) {
    recording_ = recording;
    mode_->setMode(modeById(recording.mode));
    when_->setText(whenText(recording));
    title_->setText(recording.title);
    refresh();
}

void ReadyHeader::refresh() {
    const std::optional<Folder> shelf = folderById(recording_.folderId);
    // The chip hides when the row's folder id does not resolve to a loaded shelf.
    shelf_->setVisible(shelf.has_value());
    if (shelf) {
        shelf_->setText(shelf->name);
        shelf_->setDotColor(shelfColor(shelf->color));
    }

    // The banners are rebuilt: each is a few widgets, and a changed row may change either. A banner may be the
    // one whose tap led here, so it goes once its handler has returned.
    for (QWidget* old : {static_cast<QWidget*>(photos_), static_cast<QWidget*>(suggest_)}) {
        if (!old) continue;
        // hide takes the banner off screen at once; the deletion itself waits for the event loop.
        old->hide();
        old->deleteLater();
    }
    photos_ = nullptr;
    suggest_ = nullptr;
    // Shown only for a positive count from photosToAdd.
    if (const int photos = photosToAdd(recording_); photos > 0) {
        photos_ = new PhotosBanner(photos, hooks_.addPhotos);
        banners_->addWidget(photos_);
    }
    // The suggestion applies only to a row on no shelf, and only if the suggested id names a
    // loaded shelf.
    if (!recording_.folderId) {
        if (const std::optional<Folder> suggested = folderById(recording_.suggestedFolderId)) {
            // The folder is copied into the accept lambda, so the hook gets the same shelf even
            // after the list changes.
            const Folder f = *suggested;
            suggest_ = new SuggestBanner(
                f,
                [this, f] {
                    if (hooks_.acceptSuggestion) hooks_.acceptSuggestion(f);
                },
                [this] {
                    if (hooks_.declineSuggestion) hooks_.declineSuggestion();
                });
            banners_->addWidget(suggest_);
        }
    }
    // With no banner the bottom margin drops to zero, so an empty box leaves no gap under the
    // actions.
    banners_->setContentsMargins(kBannerMargins.left(), 0, kBannerMargins.right(),
                                 photos_ || suggest_ ? kBannerMargins.bottom() : 0);
    // Adding or removing banners changes the header's height, so the parent layout is told to
    // recompute.
    updateGeometry();
}

}  // namespace app
