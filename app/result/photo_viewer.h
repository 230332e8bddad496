#pragma once
// A board photo over the whole window, on black: the picture fills the space above its caption and can be zoomed
// with the wheel and panned by dragging.
#include "app/result/image_loader.h"
#include "kit/navigator.h"

#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QGraphicsPixmapItem;

namespace kit {
class ProgressRing;
class TextLabel;
class Icon;
}  // namespace kit

namespace app {

// The picture's view: fitted to the view until the user zooms; the wheel zooms about the pointer, between the
// fitted size and kMaxZoom times the picture's own pixels.
class PhotoView : public QGraphicsView {
    Q_OBJECT
public:
    explicit PhotoView(QWidget* parent = nullptr);
    void setImage(const QImage& img);
    [[nodiscard]] bool hasImage() const;
    // The current scale against the picture's own pixels.
    [[nodiscard]] double zoom() const;
    // Zooms by factor about the view's centre (the wheel's steps do it about the pointer).
    void zoomBy(double factor);

    static constexpr double kMaxZoom = 8.0;
    static constexpr double kWheelStep = 1.2;

protected:
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    [[nodiscard]] double fittedZoom() const;
    void fit();
    QGraphicsPixmapItem* item_;
    bool fitted_ = true;
};

class PhotoViewer : public kit::Page {
    Q_OBJECT
public:
    // key: the photo's storage key (its picture is usually in memory already); url: its signed address.
    PhotoViewer(QString key, QString url, QString caption, QWidget* parent = nullptr);
    [[nodiscard]] PhotoView* view() const { return view_; }
    [[nodiscard]] QString caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static QCoro::Task<> load(QPointer<PhotoViewer> self);
    [[nodiscard]] ImageLoader::Fit screenFit() const;

    QString key_;
    QString url_;
    QString caption_;
    PhotoView* view_;
    kit::ProgressRing* ring_;
    kit::Icon* broken_;
};

}  // namespace app
