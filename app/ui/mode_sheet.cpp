/*
 * Shows a bottom sheet that lists every mode from recModes() as a ModeChip in a wrapping flow
 * under a heading. When a current mode is given, a muted subtitle appears and that mode's chip is
 * marked. Tapping a chip closes the sheet first and then calls the caller's function with the
 * chip's mode id. Each ModeChip looks its mode up by id to get its title, icon and colour. The
 * current chip shows a check mark and paints a thicker outline in the mode's colour over the kit
 * chip's own painting.
 */
#include "app/ui/mode_sheet.h"

#include "app/data/modes/modes.h"
#include "core/error.h"
#include "kit/overlay.h"
#include "kit/text.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace app {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcModeSheet, "kelvora.modesheet", QtCriticalMsg)

constexpr QMargins kContentMargins{20, 0, 20, 4};
constexpr int kTitlePx = 20;
constexpr int kSubtitleGap = 6;
constexpr int kChipsGap = 16;
constexpr int kChipSpacing = 8;
constexpr int kModeIcon = 18;
// The pen width of the current chip's outline, shared with the kit's selected-chip width.
constexpr double kCurrentOutline = kit::metrics::chipOutlineSelected;

}  // namespace

ModeChip::ModeChip(const QString& modeId, bool current, QWidget* parent)
    : kit::Chip(modeById(modeId).title, kit::Chip::Kind::Action, parent), modeId_(modeId), current_(current) {
    const RecMode& m = modeById(modeId);
    // Only the icon changes for the current mode; the colour stays the mode's own, so the check
    // and the outline match it.
    icon_ = current ? QStringLiteral("check") : m.icon;
    colour_ = m.color;
    // The object name "mode:<id>" lets a chip be found by its mode id.
    setObjectName(QStringLiteral("mode:") + modeId);
    setIconName(icon_);
    setIconLook(kModeIcon, colour_);
}

void ModeChip::paintEvent(QPaintEvent* e) {
    kit::Chip::paintEvent(e);
    // Chips that are not current keep the kit chip's painting unchanged.
    if (!current_) return;
    // Drawn over the chip's own thin line, which it covers.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The path is inset by half the pen so the stroke stays inside the widget: with a 2 px pen,
    // the path runs 1 px in and the stroke covers 0 to 2 px from each edge.
    const double half = kCurrentOutline / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kit::metrics::chipRadius,
                        kit::metrics::chipRadius);
    p.strokePath(path, QPen(colour_, kCurrentOutline));
}

void showModeSheet(QWidget* context, std::function<void(const QString&)> onPick, std::optional<QString> current,
                   QString title) {
    // Without a context no sheet is built, and onPick is never called.
    if (!context) return;
    auto* sheet = new kit::BottomSheet(context);
    sheet->setObjectName(QStringLiteral("modeSheet"));

    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(kContentMargins);
    box->setSpacing(0);

    auto* heading = new kit::TextLabel(title, kit::display(kTitlePx));
    heading->setObjectName(QStringLiteral("title"));
    box->addWidget(heading);
    // The subtitle appears only when a current mode is passed, even if that id matches none of the
    // chips.
    if (current) {
        box->addSpacing(kSubtitleGap);
        auto* subtitle = new kit::TextLabel(QStringLiteral("Орви перепишет итог под выбранный тип"),
                                            kit::text(kit::metrics::bodyPx, 400, kit::Role::Muted));
        subtitle->setObjectName(QStringLiteral("subtitle"));
        box->addWidget(subtitle);
    }
    box->addSpacing(kChipsGap);

    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("modes"));
    auto* flow = new kit::FlowLayout(chips, kChipSpacing, kChipSpacing);
    // The caller's function is shared by the chips and outlives none of them: it goes with the sheet.
    auto pick = std::make_shared<std::function<void(const QString&)>>(std::move(onPick));
    for (const RecMode& m : recModes()) {
        auto* chip = new ModeChip(m.id, current && *current == m.id);
        const QString id = m.id;
        // With the sheet as context, the connection ends when the sheet is destroyed.
        QObject::connect(chip, &QAbstractButton::clicked, sheet, [sheet, pick, id] {
            // Once the sheet is closing, further taps on any chip do nothing.
            if (sheet->isClosing()) return;
            // The sheet is closed before onPick runs, so the callback already sees it closing.
            sheet->close(id);
            // An empty function still closes the sheet.
            if (!*pick) return;
            try {
                (*pick)(id);
            } catch (...) {
                // An exception from the caller's function is logged under lcModeSheet and goes no
                // further into Qt's signal delivery.
                qCWarning(lcModeSheet) << "the mode pick failed:" << core::errorText(std::current_exception());
            }
        });
        flow->addWidget(chip);
    }
    box->addWidget(chips);

    sheet->setContent(content);
    sheet->open();
}

}  // namespace app
