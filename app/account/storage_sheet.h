#pragma once
// The storage sheet: how much the recordings take and how much is free, how long audio stays on the device, and
// the clean-up of processed recordings' audio.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kit {
class BottomSheet;
class Button;
class Chip;
}  // namespace kit

namespace app {

// Measures the recordings folder and the free space, then opens the sheet over from's root view (nothing opens
// when from has gone meanwhile); completes when the sheet has closed.
QCoro::Task<> showStorageSheet(QWidget* from);

// The retention choices in the order shown: days (negative: for ever) and label.
struct KeepChoice {
    int days;
    QString label;
};
const QList<KeepChoice>& keepChoices();

// The sheet's content. The figures are the ones measured before it opened; the chips follow
// DeviceStorage::keepDays.
class StorageSheetView : public QWidget {
    Q_OBJECT
public:
    StorageSheetView(kit::BottomSheet* sheet, QWidget* from, qint64 used, std::optional<qint64> free,
                     QWidget* parent = nullptr);

    [[nodiscard]] kit::Button* cleanButton() const { return clean_; }
    [[nodiscard]] QList<kit::Chip*> chips() const { return chips_; }
    // Whether a clean-up is running (taps meanwhile are ignored).
    [[nodiscard]] bool cleaning() const { return cleaning_; }

    // Deletes the local audio (and uploaded photos) of every processed recording made up to now, over the first
    // recordings list; closes the sheet and reports the freed space to from.
    void clean();

private:
    void syncChips();
    static QCoro::Task<> cleanUp(QPointer<StorageSheetView> self);

    QPointer<kit::BottomSheet> sheet_;
    QPointer<QWidget> from_;
    QList<kit::Chip*> chips_;
    kit::Button* clean_;
    bool cleaning_ = false;
};

}  // namespace app
