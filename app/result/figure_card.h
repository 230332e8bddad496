#pragma once
// A board photo placed in a summary, the signed addresses its pictures are fetched from, and the time mark that
// the summary's rows and the photo cards share.
#include "app/data/records/durations.h"
#include "app/data/records/summary.h"
#include "app/result/image_loader.h"
#include "app/result/result_tabs.h"
#include "kit/card.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kit {
class ProgressRing;
class TextLabel;
}  // namespace kit

namespace app {

// The signed download addresses of stored photos, one request per storage key shared by every card that shows
// it. Each entry keeps the time it was asked for: an address is handed out again only while it is well inside
// its hour of validity, and a request that gave no address is forgotten after a short while, so a later card asks
// again. Cleared when the user signs out.
class PhotoAddresses {
public:
    PhotoAddresses() = delete;
    using Done = std::function<void(const std::optional<QString>& url)>;

    // Signed addresses live 60 minutes; one older than this is asked for again.
    static constexpr std::chrono::minutes kFreshFor{55};
    // A request that gave no address is kept this long, then a new card asks again.
    static constexpr std::chrono::seconds kFailureKept{30};

    // Calls done with the address of key (or none): at once when a usable answer is known, else when the request
    // (the pending one, or a new one) answers, and only while context lives.
    static void request(const QString& key, QObject* context, Done done);
    // Whether a request for the key is on its way.
    [[nodiscard]] static bool pending(const QString& key);
    static void clear();
};

// A moment of the recording as a compact tap area: fmtDuration of the seconds; a tap seeks to it when there is a
// seek callback and does nothing otherwise.
class TimeMark : public QAbstractButton {
    Q_OBJECT
public:
    TimeMark(qint64 seconds, SeekFn onSeek, QWidget* parent = nullptr);
    // The mark of a number of seconds, or nullptr without one.
    static TimeMark* make(std::optional<qint64> seconds, const SeekFn& onSeek, QWidget* parent = nullptr);
    [[nodiscard]] qint64 seconds() const { return seconds_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    qint64 seconds_;
    SeekFn onSeek_;
    bool hover_ = false;
};

// The picture of a board photo: a progress ring or an icon in a 4:3 area while there is no picture, the picture
// cover-cropped at a fixed height once loaded, a broken-picture icon at a lower height when it did not load.
class FigureImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Asking, Unavailable, Loading, Shown, Broken };
    explicit FigureImage(QWidget* parent = nullptr);
    void setState(State s);
    void setImage(const QImage& img);
    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override;
    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int kShownHeight = 220;
    static constexpr int kBrokenHeight = 120;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    State state_ = State::Asking;
    QImage image_;
    kit::ProgressRing* ring_;
};

// A board photo of a summary: its picture, its caption ("Фото доски" when it has none) and its time mark. A tap
// on a picture whose address is known opens the photo viewer over the window.
class FigureCard : public kit::Card {
    Q_OBJECT
public:
    // figure: with a storage key (the summary drops the others).
    FigureCard(Figure figure, SeekFn onSeek, QWidget* parent = nullptr);
    [[nodiscard]] const Figure& figure() const { return figure_; }
    [[nodiscard]] FigureImage::State imageState() const { return image_->state(); }
    // Opens the viewer, as a tap on the picture does; false while no address is known.
    bool openViewer();

private:
    void onAddress(const std::optional<QString>& url);
    // The size the card's picture is decoded to.
    [[nodiscard]] ImageLoader::Fit cardFit() const;
    static QCoro::Task<> loadImage(QPointer<FigureCard> self, QString url);

    Figure figure_;
    QString key_;
    std::optional<QString> url_;
    FigureImage* image_;
};

}  // namespace app
