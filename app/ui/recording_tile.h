#pragma once
// The card that stands for one recording in the lists: mode, title, shelf, date and where the recording stands on
// its way through upload and processing, with a retry for a failed upload. What a tap or a long press does is
// the list's business.
#include "app/data/delivery/uploader.h"
#include "app/data/records/recording.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;

namespace kit {
class Card;
class Icon;
class IconButton;
class ProgressRing;
class TextLabel;
}  // namespace kit

namespace app {

// An upload's progress (0..1) in whole per cent, halves away from zero (0.426 → 43).
int uploadPercent(double progress);
// The uploader's entry for the recording, if it has one.
std::optional<UploadState> uploadStateOf(const QString& recordingId);

class RecordingTile : public QWidget {
    Q_OBJECT
public:
    // Called with the recording the tile shows at that moment.
    using Callback = std::function<void(const Recording&)>;
    // Both lists leave this much below each tile.
    static constexpr QMargins kListMargin{0, 0, 0, 10};

    explicit RecordingTile(Recording recording, Callback onTap = {}, Callback onLongPress = {},
                           QMargins margin = kListMargin, QWidget* parent = nullptr);
    ~RecordingTile() override;

    [[nodiscard]] const Recording& recording() const { return recording_; }
    // The row changed: shown in place (the list keeps one tile per recording id).
    void setRecording(const Recording& recording);

    // The status text: the upload text while uploading, the stage while processing, the length when ready.
    static QString statusText(const Recording& r, const std::optional<UploadState>& upload);
    // The status text while the recording is being uploaded.
    static QString uploadText(const std::optional<UploadState>& upload);
    // A row still waiting for its audio that nothing here can send any more: its file is gone from this device,
    // no upload of it runs and none has finished. It reads as failed and offers its deletion, never a spinner.
    static bool stranded(const Recording& r);

    // What the tile shows (tests).
    enum class Trailing { None, UploadRing, Retry, Delete, Spinner, Heart };
    // The status element a recording shows on the right.
    static Trailing trailingFor(const Recording& r, const std::optional<UploadState>& upload);
    // Whether the recording shows any element on the right. Every uploading row shows one (ring, retry or
    // deletion), so this needs neither the uploader nor the file system: heights are measured from it.
    static bool hasTrailing(const Recording& r);
    [[nodiscard]] Trailing trailing() const { return trailing_; }
    [[nodiscard]] kit::TextLabel* titleLabel() const { return title_; }
    // The meta line as composed; the label may shorten the shelf's name to fit.
    [[nodiscard]] QString metaText() const;
    [[nodiscard]] kit::TextLabel* metaLabel() const;
    [[nodiscard]] kit::ProgressRing* uploadRing() const { return uploadRing_; }
    [[nodiscard]] kit::IconButton* retryButton() const { return retry_; }
    [[nodiscard]] kit::IconButton* deleteButton() const { return delete_; }
    // Whether the tile follows the uploader's state now.
    [[nodiscard]] bool watchingUploads() const { return bool(uploadWatch_); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // Follows the uploader only while uploading.
    void syncWatch();
    void refresh();
    void refreshMeta();
    static QString statusFor(const Recording& r, const std::optional<UploadState>& upload, bool stranded);
    static Trailing trailingOf(const Recording& r, const std::optional<UploadState>& upload, bool stranded);
    void showTrailing(Trailing t);
    void longPress();

    Recording recording_;
    Callback onTap_;
    Callback onLongPress_;
    std::optional<UploadState> upload_;
    bool stranded_ = false;  // looked up once a binding: it asks the file system
    Trailing trailing_ = Trailing::None;
    QMetaObject::Connection uploadWatch_;
    bool longFired_ = false;

    kit::Card* card_;
    class ModeBadge* mode_;  // the tinted box with the mode's icon
    kit::TextLabel* title_;
    class MetaLine* meta_;
    QWidget* trailingSlot_ = nullptr;
    kit::ProgressRing* uploadRing_;
    kit::IconButton* retry_;
    kit::IconButton* delete_;
    kit::ProgressRing* spinner_;
    kit::Icon* heart_;
    QTimer* hold_;
};

// The heights tiles take at a width, without a tile for each recording: a long list needs every row's height to
// know its own length but makes tiles only for the rows in view. A tile's height depends only on whether its title
// takes one line or two and whether it shows an element on the right; hidden tiles measure those once a width.
class TileHeights {
public:
    explicit TileHeights(QMargins margin = RecordingTile::kListMargin);

    [[nodiscard]] int height(const Recording& r, int width);
    // Measures again at the next height (the style changed).
    void reset() { width_ = -1; }

private:
    void measure(int width);
    struct Kind {
        int one = 0;
        int two = 0;
        double titleWidth = 0;
    };
    QMargins margin_;
    std::optional<QFontMetricsF> metrics_;  // of the title's font
    QHash<char16_t, double> advances_;
    int width_ = -1;
    Kind kinds_[2];  // without, with an element on the right
};

}  // namespace app
