/*
 * Builds the storage sheet and its clean-up. showStorageSheet measures used and free bytes, then
 * opens a BottomSheet holding a StorageSheetView. The view's chips store the retention through
 * DeviceStorage::setKeepDays and take their checked state from the published keepDays value. The
 * clean-up button runs cleanUp, which waits for the first recordings list through a FirstList,
 * hands it to DeviceStorage::cleanup, then closes the sheet and shows the freed amount on the
 * anchor widget. The cleaning_ flag is set and cleared only by cleanUp; clean reads it so that a
 * second tap does not start another run.
 */
#include "app/account/storage_sheet.h"

#include "app/account/settings_parts.h"
#include "app/account/settings_style.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/device_storage.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/completion.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcStorageSheet, "kelvora.storage.sheet", QtCriticalMsg)

using namespace settings_style;

// The first list of the user's recordings, or none once the sheet that waits for it has gone: the live stream
// may never deliver (no connection), and nothing should wait for it after the sheet has closed.
class FirstList : public QObject {
public:
    // The callback is tied to this object as its context and resolves a copy of done taken by the
    // init-capture.
    explicit FirstList(QObject* parent) : QObject(parent) {
        Repo::recordings(this, [done = done](const QList<Recording>& list) { done.resolve(list); });
    }
    // Resolving with nullopt here ends cleanUp's wait when the object is deleted, either by
    // cleanUp itself or along with its parent view.
    ~FirstList() override { done.resolve(std::nullopt); }
    kit::Completion<std::optional<QList<Recording>>> done;
};

}  // namespace

const QList<KeepChoice>& keepChoices() {
    // syncChips pairs chips_[i] with keepChoices()[i], so the chips must be created in this order
    // and this list must not change length.
    static const QList<KeepChoice> list{{7, QStringLiteral("7 дней")},
                                        {30, QStringLiteral("30 дней")},
                                        {90, QStringLiteral("3 месяца")},
                                        {-1, QStringLiteral("Всегда")}};
    return list;
}

StorageSheetView::StorageSheetView(kit::BottomSheet* sheet, QWidget* from, qint64 used, std::optional<qint64> free,
                                   QWidget* parent)
    : QWidget(parent), sheet_(sheet), from_(from) {
    setObjectName(QStringLiteral("storageSheet"));
    auto* box = new QVBoxLayout(this);
    const int pad = kit::metrics::sheetPadding;
    box->setContentsMargins(pad, 0, pad, 0);
    box->setSpacing(0);

    box->addWidget(new kit::TextLabel(QStringLiteral("Память телефона"), kit::display(kSheetTitlePx)));
    box->addSpacing(kSectionGap);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(kStatsGap);
    stats->addWidget(settings::stat(QStringLiteral("Записи Келвора"), DeviceStorage::fmt(used), QStringLiteral("statUsed")), 1);
    stats->addWidget(settings::stat(QStringLiteral("Свободно"), settings::freeText(free), QStringLiteral("statFree")), 1);
    box->addLayout(stats);
    box->addSpacing(kSectionGap);

    auto* note = new kit::TextLabel(
        QStringLiteral("Час записи занимает около 15 МБ. Итоги, расшифровки и фото доски хранятся в облаке — с телефона "
                       "удаляется только аудио, а плеер у старых записей пропадает."),
        kit::text(kNotePx, 400, kit::Role::Muted, kNoteLineHeight));
    box->addWidget(note);
    box->addSpacing(kBlockGap);

    box->addWidget(new kit::TextLabel(QStringLiteral("Хранить аудио на телефоне"), kit::text(kit::metrics::bodyPx, 700)));
    box->addSpacing(kChipsAbove);
    auto* chipBox = new QWidget;
    auto* flow = new kit::FlowLayout(chipBox);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const KeepChoice& c : keepChoices()) {
        auto* chip = new kit::Chip(c.label);
        // The days go into the object name, e.g. "keep:30" or "keep:-1".
        chip->setObjectName(QStringLiteral("keep:%1").arg(c.days));
        const int days = c.days;
        connect(chip, &QAbstractButton::clicked, this, [this, days] {
            // Stores and publishes; the chips (and the settings row) follow the published value, so a tap on the
            // chosen chip keeps it chosen.
            core::launch(this, DeviceStorage::setKeepDays(days),
                         [](const QString& e) { qCWarning(lcStorageSheet) << "retention not stored:" << e; });
            // Reapplies the checked states from the current keepDays value at once, without
            // waiting for the store to publish.
            syncChips();
        });
        flow->addWidget(chip);
        chips_ << chip;
    }
    box->addWidget(chipBox);
    box->addSpacing(kBlockGap);

    clean_ = new kit::Button(QStringLiteral("Удалить аудио обработанных записей"), kit::Button::Kind::Outlined);
    clean_->setObjectName(QStringLiteral("cleanAudio"));
    clean_->setIconName(QStringLiteral("cleaning_services_rounded"));
    clean_->setLabelFont(kCleanLabelPx, kit::metrics::buttonLabelWeight);
    connect(clean_, &QAbstractButton::clicked, this, [this] { clean(); });
    box->addWidget(clean_);

    // The subscription follows changes made anywhere; the direct call sets the state the sheet
    // opens with.
    DeviceStorage::keepDays().subscribe(this, [this](int) { syncChips(); });
    syncChips();
}

void StorageSheetView::syncChips() {
    const int days = DeviceStorage::keepDays().value();
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(keepChoices()[i].days == days);
}

void StorageSheetView::clean() {
    // Taps while a run is in progress are ignored.
    if (cleaning_) return;
    core::launch(this, cleanUp(this), {});
}

// self is a QPointer because the view can be deleted at any await; each use after an await checks
// it first.
QCoro::Task<> StorageSheetView::cleanUp(QPointer<StorageSheetView> self) {
    self->cleaning_ = true;
    // Parented to the view, so deleting the view also deletes first and so resolves the wait.
    QPointer<FirstList> first(new FirstList(self));
    // Closing the sheet resolves the wait with nullopt right away, without waiting for the list.
    if (self->sheet_)
        connect(self->sheet_, &kit::Overlay::finished, first.data(), [first] {
            if (first) first->done.resolve(std::nullopt);
        });
    // The wait runs on a local copy, so it does not depend on first, which may be deleted
    // meanwhile.
    const kit::Completion<std::optional<QList<Recording>>> done = first->done;
    const std::optional<QList<Recording>> list = co_await done;
    // Deleting first drops the recordings subscription tied to it once the list (or nullopt) has
    // arrived.
    if (first) delete first.data();
    // No list means the sheet closed or the view went, so only the flag is reset.
    if (!list) {
        if (self) self->cleaning_ = false;
        co_return;
    }
    std::optional<qint64> freed;
    try {
        freed = co_await DeviceStorage::cleanup(*list, 0);
    } catch (...) {
        // The sheet stays open; the user may try again.
        qCDebug(lcStorageSheet) << "clean-up failed:" << core::errorText(std::current_exception());
    }
    if (!self) co_return;
    self->cleaning_ = false;
    // freed stays empty when the clean-up threw; with the sheet gone or already closing there is
    // nothing left to close or report.
    if (!freed || !self->sheet_ || self->sheet_->isClosing()) co_return;
    // from_ is copied out before close, so the snack does not need the view after the sheet
    // closes.
    QPointer<QWidget> from = self->from_;
    self->sheet_->close();
    if (from) kit::showSnack(from, QStringLiteral("Освобождено ") + DeviceStorage::fmt(*freed));
}

QCoro::Task<> showStorageSheet(QWidget* from) {
    QPointer<QWidget> anchor(from);
    const qint64 used = co_await DeviceStorage::usedBytes();
    const std::optional<qint64> free = co_await DeviceStorage::freeBytes();
    // The anchor may have been deleted during either measurement, in which case no sheet opens.
    if (!anchor) co_return;
    auto* sheet = new kit::BottomSheet(anchor);
    sheet->setObjectName(QStringLiteral("storageBottomSheet"));
    sheet->setContent(new StorageSheetView(sheet, anchor, used, free));
    sheet->open();
    co_await sheet->result();
}

}  // namespace app
