#include "app/result/image_loader.h"

#include "app/data/repo/repo.h"
#include "core/error.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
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

QImage ImageLoader::decode(const QByteArray& bytes) {
    limitAllocations();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        // A header announcing more pixels than the limit allows is refused before anything is allocated.
        if (qint64(size.width()) * size.height() * 4 > qint64(kAllocationLimitMb) * 1024 * 1024) return {};
        if (size.width() > kMaxSide || size.height() > kMaxSide)
            reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    }
    QImage img = reader.read();
    if (img.isNull()) return {};
    // A reader that could not scale while decoding leaves it to us.
    if (img.width() > kMaxSide || img.height() > kMaxSide)
        img = img.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

std::optional<QImage> ImageLoader::cached(const QString& key) {
    if (const QImage* img = cache().object(key)) return *img;
    return std::nullopt;
}

void ImageLoader::clear() {
    cache().clear();
    ++generation();
}

QCoro::Task<QImage> ImageLoader::load(QString key, QUrl url) {
    watchSignOut();
    limitAllocations();
    if (auto hit = cached(key)) co_return *hit;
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
        QFuture<QImage> decoding = QtConcurrent::run([body] { return decode(body); });
        img = co_await decoding;
    } else {
        img = decode(body);
    }
    if (img.isNull()) throw core::Error(QStringLiteral("Фото не читается"));
    // A sign-out meanwhile: the picture still answers whoever asked, but the next account will not find it.
    if (started == generation()) cache().insert(key, new QImage(img), costOf(img));
    co_return img;
}

}  // namespace app
