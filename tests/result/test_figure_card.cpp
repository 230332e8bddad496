// Board photo cards, the shared signed addresses and the image loader, with the real repository against the fake
// backend's storage over loopback; time from the manual clock.
#include "app/result/figure_card.h"
#include "app/result/image_loader.h"
#include "app/result/photo_viewer.h"
#include "core/clock.h"
#include "core/error.h"
#include "data/repo/repo_rig.h"
#include "kit/button.h"
#include "kit/navigator.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QWheelEvent>
#include <QtEndian>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <memory>

using app::FigureCard;
using app::FigureImage;
using app::ImageLoader;
using app::PhotoAddresses;
using State = app::FigureImage::State;
using namespace std::chrono_literals;

namespace {

QByteArray png(QSize size, QColor fill = QColor(0x2E, 0xC4, 0xB6)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(fill);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small, valid PNG whose header announces width × height pixels (a decompression bomb's first step).
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray bytes = png({1, 1});
    // Signature (8), IHDR length (4), "IHDR" (4), width and height (4 + 4) …, its CRC after 13 data bytes.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

app::Figure figure(const QString& key, std::optional<qint64> t = std::nullopt, QString caption = {}) {
    app::Figure f;
    f.key = key;
    f.tSec = t;
    f.caption = std::move(caption);
    return f;
}

}  // namespace

class FigureCardTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    std::unique_ptr<core::ManualClock> clock_;
    std::vector<std::unique_ptr<FigureCard>> cards_;

    QString key(int n) const { return QStringLiteral("%1/r1/%2.jpg").arg(rig_->uid).arg(n); }
    void store(int n, const QByteArray& bytes) { rig_->backend->putObject(QStringLiteral("photos"), key(n), bytes); }
    int signRequests(int n) const {
        return rig_->backend->countPath("POST", QStringLiteral("/storage/v1/object/sign/photos/") + key(n));
    }
    FigureCard* card(int n, app::SeekFn seek = {}) {
        cards_.push_back(std::make_unique<FigureCard>(figure(key(n), 65, QStringLiteral("Вывод формулы")), std::move(seek)));
        cards_.back()->resize(360, cards_.back()->heightForWidth(360));
        return cards_.back().get();
    }
    static bool settled(FigureCard* c) { return c->imageState() != State::Asking && c->imageState() != State::Loading; }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() {
        clock_ = std::make_unique<core::ManualClock>();
        core::setClock(clock_.get());
        rig_ = std::make_unique<testing::RepoRig>();
        PhotoAddresses::clear();
        ImageLoader::clear();
    }
    void cleanup() {
        cards_.clear();
        rig_.reset();
        core::setClock(nullptr);
        clock_.reset();
    }

    void cardShowsThePictureCaptionAndTime() {
        store(1, png({800, 600}));
        QList<qint64> seeks;
        FigureCard* c = card(1, [&](qint64 ms) { seeks << ms; });
        QCOMPARE(c->imageState(), State::Asking);
        QTRY_COMPARE(c->imageState(), State::Shown);
        QCOMPARE(c->findChild<FigureImage*>()->heightForWidth(360), FigureImage::kShownHeight);
        QCOMPARE(c->findChild<kit::TextLabel*>(QStringLiteral("figureCaption"))->text(), QStringLiteral("Вывод формулы"));
        auto* mark = c->findChild<app::TimeMark*>();
        QCOMPARE(mark->text(), QStringLiteral("01:05"));
        QTest::mouseClick(mark, Qt::LeftButton);
        QCOMPARE(seeks, QList<qint64>{65000});

        cards_.push_back(std::make_unique<FigureCard>(app::Figure{.key = key(1)}, app::SeekFn{}));
        QCOMPARE(cards_.back()->findChild<kit::TextLabel*>(QStringLiteral("figureCaption"))->text(), QStringLiteral("Фото доски"));
        QVERIFY(!cards_.back()->findChild<app::TimeMark*>());
    }

    // However often the same photo shows, its address is asked for once while it is fresh.
    void cardsOfOneKeyShareOneRequest() {
        store(1, png({400, 300}));
        FigureCard* a = card(1);
        FigureCard* b = card(1);
        QVERIFY(PhotoAddresses::pending(key(1)));
        QTRY_VERIFY(a->imageState() == State::Shown && b->imageState() == State::Shown);
        QCOMPARE(signRequests(1), 1);
        // A later card, once answered: the address and the picture come from memory at once.
        FigureCard* c = card(1);
        QCOMPARE(c->imageState(), State::Shown);
        QCOMPARE(signRequests(1), 1);
    }

    // Signed addresses last an hour: one asked for 55 minutes ago or earlier is asked for again.
    void anAgedAddressIsAskedForAgain() {
        store(1, png({400, 300}));
        QTRY_COMPARE(card(1)->imageState(), State::Shown);
        clock_->advance(54min);
        QTRY_VERIFY(settled(card(1)));
        QCOMPARE(signRequests(1), 1);
        clock_->advance(2min);
        FigureCard* late = card(1);
        QVERIFY(PhotoAddresses::pending(key(1)));
        QTRY_COMPARE(late->imageState(), State::Shown);
        QCOMPARE(signRequests(1), 2);
    }

    // A request without an address is remembered only briefly, so a photo stored later still shows.
    void aFailedRequestIsRetriedAfterThirtySeconds() {
        FigureCard* first = card(1);
        QTRY_COMPARE(first->imageState(), State::Unavailable);
        QCOMPARE(first->findChild<FigureImage*>()->heightForWidth(360), 270);
        QCOMPARE(signRequests(1), 1);
        store(1, png({400, 300}));
        clock_->advance(29s);
        QCOMPARE(card(1)->imageState(), State::Unavailable);
        QCOMPARE(signRequests(1), 1);
        clock_->advance(1s);
        FigureCard* retry = card(1);
        QTRY_COMPARE(retry->imageState(), State::Shown);
        QCOMPARE(signRequests(1), 2);
    }

    void signingOutForgetsAddressesAndPictures() {
        store(1, png({400, 300}));
        QTRY_COMPARE(card(1)->imageState(), State::Shown);
        QVERIFY(ImageLoader::cached(key(1)));
        testing::run(rig_->client->auth().signOut());
        QVERIFY(!ImageLoader::cached(key(1)));
        QCOMPARE(rig_->signIn(QStringLiteral("ann@example.com")), rig_->uid);
        QTRY_COMPARE(card(1)->imageState(), State::Shown);
        QCOMPARE(signRequests(1), 2);

        // A download still on its way at the sign-out answers its card but leaves nothing for the next account.
        store(2, png({400, 300}));
        // Signing and the download share the path: each takes this long.
        rig_->backend->setDelay(QStringLiteral("/storage/v1/object/sign/photos/") + key(2), 300);
        FigureCard* slow = card(2);
        QTRY_COMPARE(slow->imageState(), State::Loading);
        testing::run(rig_->client->auth().signOut());
        QTRY_COMPARE(slow->imageState(), State::Shown);
        QVERIFY(!ImageLoader::cached(key(2)));
    }

    void aBodyThatIsNoPictureShowsTheBrokenIcon() {
        store(1, QByteArrayLiteral("<html>not a picture</html>"));
        FigureCard* c = card(1);
        QTRY_COMPARE(c->imageState(), State::Broken);
        QCOMPARE(c->findChild<FigureImage*>()->heightForWidth(360), FigureImage::kBrokenHeight);
    }

    // A tap on a shown picture opens the viewer over the window, with the picture already in memory.
    void aTapOpensTheZoomableViewer() {
        store(1, png({1600, 1200}));
        kit::Navigator nav;
        nav.resize(390, 800);
        auto* page = new QWidget;
        auto* c = new FigureCard(figure(key(1), std::nullopt, QStringLiteral("Схема <b>решения</b>")), {}, page);
        c->resize(360, 400);
        nav.setRoot(page);
        nav.show();
        QTRY_COMPARE(c->imageState(), State::Shown);
        QTest::mouseClick(c->findChild<FigureImage*>(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(nav.depth(), 2);
        auto* viewer = qobject_cast<app::PhotoViewer*>(nav.top());
        QVERIFY(viewer);
        QCOMPARE(viewer->findChild<kit::TextLabel*>(QStringLiteral("photoCaption"))->text(),
                 QStringLiteral("Схема <b>решения</b>"));
        app::PhotoView* view = viewer->view();
        QTRY_VERIFY(view->hasImage());
        const double fitted = view->zoom();
        QVERIFY(fitted < 1.0);
        const QPointF at = view->viewport()->rect().center();
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QVERIFY(view->zoom() > fitted);
        view->zoomBy(1e-3);
        QCOMPARE(view->zoom(), fitted);
        view->zoomBy(1e6);
        QCOMPARE(view->zoom(), app::PhotoView::kMaxZoom);
        QCOMPARE(view->dragMode(), QGraphicsView::ScrollHandDrag);
        viewer->findChild<kit::IconButton*>()->click();
        QTRY_COMPARE(nav.depth(), 1);
    }

    // A card holds its picture at the size it shows, the viewer at the screen's: a large photo is not kept whole.
    void picturesAreKeptAtTheSizeTheyShow() {
        store(1, png({3000, 3000}));
        kit::Navigator nav;
        nav.resize(390, 800);
        auto* page = new QWidget;
        auto* c = new FigureCard(figure(key(1)), {}, page);
        c->resize(360, 400);
        nav.setRoot(page);
        nav.show();
        QTRY_COMPARE(c->imageState(), State::Shown);
        const std::optional<QImage> kept = ImageLoader::cached(key(1));
        QVERIFY(kept);
        // Covering a card of at most 640 pixels at the shown height: a square photo at 640 × 640.
        const qreal dpr = c->devicePixelRatioF();
        QCOMPARE(kept->size(), QSize(qCeil(640 * dpr), qCeil(640 * dpr)));

        QTest::mouseClick(c->findChild<FigureImage*>(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(nav.depth(), 2);
        QTRY_VERIFY(qobject_cast<app::PhotoViewer*>(nav.top())->view()->hasImage());
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize pixels = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
        const std::optional<QImage> shown = ImageLoader::cached(key(1), ImageLoader::Fit{pixels, false});
        QVERIFY(shown);
        QCOMPARE(shown->size(), QSize(3000, 3000).scaled(pixels, Qt::KeepAspectRatio));
    }

    // PNGs of every kind read a row at a time into the smaller picture: the colours of each half stay.
    void pngsAreReadSmall_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("RGB") << int(QImage::Format_RGB32);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8);
        QTest::newRow("palette") << int(QImage::Format_Indexed8);
        QTest::newRow("16 bits a channel") << int(QImage::Format_RGBA64);
        QTest::newRow("with transparency") << int(QImage::Format_ARGB32);
    }
    void pngsAreReadSmall() {
        QFETCH(int, format);
        QImage img(3000, 2000, QImage::Format_ARGB32);
        const QColor left(200, 40, 40), right = format == QImage::Format_ARGB32 ? QColor(20, 60, 220, 128) : QColor(20, 60, 220);
        img.fill(left);
        for (int y = 0; y < img.height(); ++y)
            for (int x = img.width() / 2; x < img.width(); ++x) img.setPixelColor(x, y, right);
        img = img.convertToFormat(QImage::Format(format), Qt::ThresholdDither | Qt::AvoidDither);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QVERIFY(img.save(&buf, "PNG"));
        const QImage small = ImageLoader::decode(bytes, ImageLoader::Fit{QSize(300, 300), false});
        QCOMPARE(small.size(), QSize(300, 200));
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3 &&
                   std::abs(a.alpha() - b.alpha()) <= 3;
        };
        const QColor l = img.pixelColor(10, 10), r = img.pixelColor(2990, 10);
        QVERIFY2(near(small.pixelColor(75, 100), l), qPrintable(small.pixelColor(75, 100).name(QColor::HexArgb)));
        QVERIFY2(near(small.pixelColor(225, 100), r), qPrintable(small.pixelColor(225, 100).name(QColor::HexArgb)));
        // A picture smaller than the box stays as it is.
        QCOMPARE(ImageLoader::decode(bytes, ImageLoader::Fit{QSize(4000, 4000), false}).size(), QSize(3000, 2000));
    }

    // A body past the cap is cut off; a picture whose header announces too many pixels is refused unread.
    void theLoaderRefusesOversizedBodiesAndPictures() {
        store(1, QByteArray(int(ImageLoader::kMaxBytes) + 1024, 'x'));
        const auto url1 = testing::run(app::Repo::photoUrl(key(1)));
        QVERIFY(url1);
        QCOMPARE(testing::failureOf(ImageLoader::load(key(1), QUrl(*url1))), QStringLiteral("Фото слишком большое"));

        const QByteArray bomb = pngClaiming(60000, 60000);
        QBuffer sound;
        sound.setData(bomb);
        sound.open(QIODevice::ReadOnly);
        QCOMPARE(QImageReader(&sound).size(), QSize(60000, 60000));
        QVERIFY(ImageLoader::decode(bomb).isNull());
        store(2, bomb);
        const auto url2 = testing::run(app::Repo::photoUrl(key(2)));
        QCOMPARE(testing::failureOf(ImageLoader::load(key(2), QUrl(*url2))), QStringLiteral("Фото не читается"));
        QVERIFY(!ImageLoader::cached(key(2)));

        // A large but sound picture is decoded, no larger than the loader keeps.
        const QImage wide = ImageLoader::decode(png({6000, 300}));
        QCOMPARE(wide.size(), QSize(6000, 300).scaled(ImageLoader::kMaxSide, ImageLoader::kMaxSide, Qt::KeepAspectRatio));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FigureCardTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_figure_card.moc"
