#include "app/result/image_loader.h"

#include "app/data/repo/repo.h"
#include "core/error.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>
#include <memory>
#include <png.h>
#include <vector>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace app {
namespace {

QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> c(ImageLoader::kCacheKb);
    return c;
}

qint64 costOf(const QImage& img) { return qMax<qint64>(1, img.sizeInBytes() / 1024); }

// Counts the clearings: a download that began before one does not put its picture back into memory.
quint64& generation() {
    static quint64 g = 0;
    return g;
}

// One manager for every download, owned by the application object so it goes before the network stack does.
QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) nam = new QNetworkAccessManager(QCoreApplication::instance());
    return *nam;
}

// The pictures of one account are not shown to the next.
void watchSignOut() {
    static const bool hooked = [] {
        QObject::connect(&Repo::account(), &AccountEvents::signedOut, &Repo::account(), [] { ImageLoader::clear(); });
        return true;
    }();
    Q_UNUSED(hooked);
}

// The limit is process-wide in QImageReader: set once, before the first decode (which load() makes on the UI
// thread, ahead of any decode aside).
void limitAllocations() {
    static const bool limited = [] {
        QImageReader::setAllocationLimit(ImageLoader::kAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(limited);
}

}  // namespace

namespace {

QString cacheKey(const QString& key, const ImageLoader::Fit& fit) {
    return key + QLatin1Char('\n') + QString::number(fit.box.width()) + QLatin1Char('x') + QString::number(fit.box.height()) +
           (fit.cover ? QLatin1Char('c') : QLatin1Char('f'));
}

// ---- PNG, a row at a time ----

struct PngSource {
    const uchar* data;
    size_t size;
    size_t at = 0;
};

void readPng(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->at + n > src->size) png_error(png, "truncated");
    std::memcpy(out, src->data + src->at, n);
    src->at += n;
}

void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarned(png_structp, png_const_charp) {}

// The picture boxed down to target (each pixel the mean of the source pixels under it), reading one source row at
// a time. Null for an interlaced picture (its rows come in passes) or a broken one: the caller decodes it whole.
QImage scaledPng(const QByteArray& bytes, QSize target) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    PngSource src{reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size())};
    // Made before the jump point and only filled after it, so a failure in the reader leaves nothing half built.
    std::vector<png_byte> row;
    std::vector<quint64> sums;
    std::vector<int> column;
    QImage out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &src, readPng);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || w == 0 || h == 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    // Every kind of PNG as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    const int tw = target.width(), th = target.height();
    out = QImage(target, QImage::Format_RGBA8888);
    if (out.isNull()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    row.resize(size_t(w) * 4);
    sums.assign(size_t(tw) * 5, 0);
    column.resize(w);
    for (png_uint_32 x = 0; x < w; ++x) column[x] = int(qint64(x) * tw / w);
    const auto emitRow = [&](int y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < tw; ++x) {
            quint64* s = &sums[size_t(x) * 5];
            const quint64 n = std::max<quint64>(s[4], 1);
            for (int c = 0; c < 4; ++c) line[x * 4 + c] = uchar(s[c] / n);
        }
        std::fill(sums.begin(), sums.end(), 0);
    };
    int current = 0;
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        const int ty = int(qint64(y) * th / h);
        if (ty != current) {
            emitRow(current);
            current = ty;
        }
        for (png_uint_32 x = 0; x < w; ++x) {
            quint64* s = &sums[size_t(column[x]) * 5];
            const png_byte* p = &row[size_t(x) * 4];
            s[0] += p[0];
            s[1] += p[1];
            s[2] += p[2];
            s[3] += p[3];
            ++s[4];
        }
    }
    emitRow(current);
    png_destroy_read_struct(&png, &info, nullptr);
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whole decodes of large pictures take turns: six photos decoded side by side would hold six full pictures.
QMutex& wholeDecodes() {
    static QMutex m;
    return m;
}
constexpr qint64 kWholeDecodeAlone = 64LL * 1024 * 1024;

}  // namespace

QSize ImageLoader::decodedSize(QSize size, Fit fit) {
    if (fit.box.isEmpty()) fit = {QSize(kMaxSide, kMaxSide), false};
    QSize t = size.scaled(fit.box, fit.cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    if (t.width() > kMaxSide || t.height() > kMaxSide) t = t.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio);
    if (t.width() >= size.width() || t.height() >= size.height()) return size;
    return t.expandedTo(QSize(1, 1));
}

QImage ImageLoader::decode(const QByteArray& bytes, Fit fit) {
    limitAllocations();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    QSize target;
    if (size.isValid()) {
        target = decodedSize(size, fit);
        if (target != size && reader.format() == "png") {
            const QImage img = scaledPng(bytes, target);
            if (!img.isNull()) return img;
        }
        // What the decoder allocates: a JPEG is decoded straight at the smaller size, other formats whole first.
        // A header announcing more than the limit allows is refused before anything is allocated.
        const QSize decoded = reader.supportsOption(QImageIOHandler::ScaledSize) && reader.format() == "jpeg" ? target : size;
        if (qint64(decoded.width()) * decoded.height() * 4 > qint64(kAllocationLimitMb) * 1024 * 1024) return {};
        if (target != size) reader.setScaledSize(target);
        if (qint64(decoded.width()) * decoded.height() * 4 >= kWholeDecodeAlone) {
            const QMutexLocker alone(&wholeDecodes());
            QImage img = reader.read();
            return img.isNull() || img.size() == target ? img : img.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    QImage img = reader.read();
    if (img.isNull()) return {};
    // A reader that could not scale while decoding leaves it to us.
    if (target.isValid() && img.size() != target && (img.width() > target.width() || img.height() > target.height()))
        img = img.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

std::optional<QImage> ImageLoader::cached(const QString& key, std::optional<Fit> fit) {
    if (fit) {
        if (const QImage* img = cache().object(cacheKey(key, *fit))) return *img;
        return std::nullopt;
    }
    const QString prefix = key + QLatin1Char('\n');
    for (const QString& k : cache().keys())
        if (k.startsWith(prefix))
            if (const QImage* img = cache().object(k)) return *img;
    return std::nullopt;
}

void ImageLoader::clear() {
    cache().clear();
    ++generation();
}

QCoro::Task<QImage> ImageLoader::load(QString key, QUrl url, Fit fit) {
    watchSignOut();
    limitAllocations();
    if (auto hit = cached(key, fit)) co_return *hit;
    const quint64 started = generation();

    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = network().get(request);
    // The body is cut off as soon as it is known to exceed the cap, announced or not. The flag outlives this
    // frame should the awaiting task be dropped.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
        if (reply && (received > kMaxBytes || total > kMaxBytes)) {
            *tooLarge = true;
            reply->abort();
        }
    });
    co_await reply.data();
    if (!reply) throw core::Error(QStringLiteral("Загрузка фото прервана"));
    reply->deleteLater();
    if (*tooLarge) throw core::Error(QStringLiteral("Фото слишком большое"));
    if (reply->error() != QNetworkReply::NoError)
        throw core::Error(QStringLiteral("Фото не загрузилось: %1").arg(reply->errorString()));
    const QByteArray body = reply->readAll();
    if (body.size() > kMaxBytes) throw core::Error(QStringLiteral("Фото слишком большое"));

    QImage img;
    if (body.size() >= kDecodeAsideFrom) {
        // Kept in a local: awaiting the temporary would let it go before the result is read.
        QFuture<QImage> decoding = QtConcurrent::run([body, fit] { return decode(body, fit); });
        img = co_await decoding;
    } else {
        img = decode(body, fit);
    }
    if (img.isNull()) throw core::Error(QStringLiteral("Фото не читается"));
    // A sign-out meanwhile: the picture still answers whoever asked, but the next account will not find it.
    if (started == generation()) cache().insert(cacheKey(key, fit), new QImage(img), costOf(img));
    co_return img;
}

}  // namespace app
