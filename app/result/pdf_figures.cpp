#include "app/result/pdf_figures.h"

#include "app/data/repo/repo.h"
#include "app/result/image_loader.h"
#include "app/result/result_log.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace app::pdf {
namespace {

constexpr qint64 kReadSlice = 256 * 1024;

// Photos are made fit for print two at a time: ten decodes side by side would hold ten large pictures at once.
QThreadPool& photoPool() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

// Photo bodies are taken in on a thread of their own: the first touch of a few megabytes of fresh memory costs
// the thread that makes it tens of milliseconds on some machines, and ten photos side by side would make the
// window stutter while "Готовлю PDF…" shows.
class FetchThread {
public:
    static FetchThread& instance() {
        static FetchThread* fetch = [] {
            auto* f = new FetchThread;
            // Before the application object goes: a running thread may not outlive it.
            qAddPostRoutine([] { delete fetch; });
            return f;
        }();
        return *fetch;
    }

    // Runs fn on the fetch thread, with its network manager.
    template <typename Fn>
    void post(Fn fn) {
        QMetaObject::invokeMethod(
            context_,
            [this, fn = std::move(fn)]() mutable {
                if (!network_) network_ = new QNetworkAccessManager(context_);
                fn(*network_);
            },
            Qt::QueuedConnection);
    }

    ~FetchThread() {
        QMetaObject::invokeMethod(context_, [this] { delete context_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

private:
    FetchThread() {
        thread_.setObjectName(QStringLiteral("photo fetch"));
        context_->moveToThread(&thread_);
        thread_.start();
    }

    QThread thread_;
    QObject* context_ = new QObject;
    QNetworkAccessManager* network_ = nullptr;  // lives on the fetch thread, a child of the context
};

// One download, shared by the coroutine that waits for it and the fetch thread that runs it.
struct Transfer {
    QPromise<std::optional<QByteArray>> promise;
    QPointer<QNetworkReply> reply;  // touched on the fetch thread only
    bool givenUp = false;           // likewise
};

void start(const std::shared_ptr<Transfer>& transfer, QUrl url, QNetworkAccessManager& network) {
    transfer->promise.start();
    if (transfer->givenUp) {
        transfer->promise.addResult(std::nullopt);
        transfer->promise.finish();
        return;
    }
    QNetworkRequest request{url};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    transfer->reply = reply;
    // The body is taken a slice at a time as it comes, straight into its place.
    reply->setReadBufferSize(kReadSlice);
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > 0 && announced <= ImageLoader::kMaxBytes) body->reserve(announced);
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, body] {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0) return;
        const qsizetype at = body->size();
        body->resize(at + available);
        body->resize(at + std::max<qint64>(reply->read(body->data() + at, available), 0));
    });
    // A body past the viewer's cap is cut off as soon as it is known, announced or not.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > ImageLoader::kMaxBytes || total > ImageLoader::kMaxBytes) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [transfer, reply, body] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
        if (ok) body->append(reply->readAll());
        transfer->promise.addResult(ok ? std::optional<QByteArray>(std::move(*body)) : std::nullopt);
        transfer->promise.finish();
    });
}

// Gives the transfer up once its time is over, whether bytes still trickle in or not (a transfer time-out fires
// only when nothing arrives). It does not keep an ended transfer, whose result holds the whole body.
QCoro::Task<> giveUpAfter(std::weak_ptr<Transfer> weak, std::chrono::milliseconds limit) {
    co_await core::delay(limit);
    const std::shared_ptr<Transfer> transfer = weak.lock();
    if (!transfer) co_return;
    FetchThread::instance().post([transfer](QNetworkAccessManager&) {
        transfer->givenUp = true;
        if (transfer->reply && transfer->reply->isRunning()) transfer->reply->abort();
    });
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> download(QUrl url, std::chrono::milliseconds limit) {
    auto transfer = std::make_shared<Transfer>();
    QFuture<std::optional<QByteArray>> done = transfer->promise.future();
    FetchThread::instance().post([transfer, url](QNetworkAccessManager& network) { start(transfer, url, network); });
    core::launch(giveUpAfter(transfer, std::max(limit, std::chrono::milliseconds(0))));
    co_await done;
    co_return done.result();
}

namespace {

PictureSource& source() {
    static PictureSource s;
    return s;
}

// The address and the body within one time limit.
QCoro::Task<std::optional<QByteArray>> fromStorage(QString key) {
    QElapsedTimer spent;
    spent.start();
    const std::optional<QString> url = co_await Repo::photoUrl(key);
    if (!url) co_return std::nullopt;
    const auto left = std::chrono::milliseconds(kFetchTimeoutMs - spent.elapsed());
    if (left <= std::chrono::milliseconds(0)) co_return std::nullopt;
    co_return co_await download(QUrl(*url), left);
}

QCoro::Task<std::optional<Picture>> fetchOne(QString key) {
    const PictureSource fetch = source() ? source() : PictureSource(fromStorage);
    const std::optional<QByteArray> body = co_await fetch(key);
    if (!body || body->isEmpty()) co_return std::nullopt;
    // Kept in a local: awaiting the temporary would let it go before the result is read.
    QFuture<std::optional<Picture>> preparing = QtConcurrent::run(&photoPool(), [bytes = *body] { return preparePicture(bytes); });
    co_return co_await preparing;
}

// A JPEG is decoded straight at a power-of-two reduction (the decoder's own scaling, a fraction of the work and
// the memory of a full decode); other formats are scaled to the limit.
QSize scaledSize(QSize size, const QByteArray& format) {
    if (format != "jpeg") return size.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio);
    int k = 2;
    while (k < 8 && std::max(size.width(), size.height()) > kPictureSide * k) k *= 2;
    return {(size.width() + k - 1) / k, (size.height() + k - 1) / k};
}

}  // namespace

std::optional<Picture> preparePicture(const QByteArray& body) {
    QBuffer buffer;
    buffer.setData(body);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    const QSize announced = reader.size();
    if (!announced.isValid()) return std::nullopt;
    const bool scale = announced.width() > kPictureSide || announced.height() > kPictureSide;
    // What the decoder allocates: a JPEG is decoded straight at the reduced size, other formats whole first. A
    // header announcing more than a decode may allocate is refused before anything is allocated.
    const QSize decoded = scale && reader.supportsOption(QImageIOHandler::ScaledSize) ? scaledSize(announced, format) : announced;
    if (qint64(decoded.width()) * decoded.height() * 4 > qint64(ImageLoader::kAllocationLimitMb) * 1024 * 1024)
        return std::nullopt;
    if (scale) reader.setScaledSize(scaledSize(announced, format));
    QImage img = reader.read();
    if (img.isNull()) return std::nullopt;
    if (img.width() > kPictureSide || img.height() > kPictureSide)
        img = img.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A picture the reader turned (its orientation tag) or scaled is encoded afresh; one that is already fit
    // keeps its own bytes when they are a format the document can take as they are.
    const bool asIs = !scale && reader.transformation() == QImageIOHandler::TransformationNone &&
                      (format == "jpeg" || format == "png");
    if (asIs) return Picture{body, img.size()};
    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, img.hasAlphaChannel() ? "png" : "jpeg");
    writer.setQuality(90);
    if (!writer.write(img)) return std::nullopt;
    return Picture{encoded, img.size()};
}

void setPictureSource(PictureSource s) { source() = std::move(s); }

QImage decodePicture(const Picture& picture) { return QImage::fromData(picture.encoded); }

QCoro::Task<Pictures> fetchPictures(QList<Figure> figures) {
    QStringList keys;
    for (const auto& f : figures)
        if (f.key && !f.key->isEmpty() && !keys.contains(*f.key)) keys.append(*f.key);
    // Every fetch is started before the first is awaited, so they run side by side.
    std::vector<QCoro::Task<std::optional<Picture>>> tasks;
    tasks.reserve(size_t(keys.size()));
    for (const auto& k : keys) tasks.push_back(fetchOne(k));
    Pictures out;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        std::optional<Picture> p;
        try {
            p = co_await std::move(tasks[size_t(i)]);
        } catch (...) {
            // A figure that cannot be fetched is left out; the document goes on without it.
            qCWarning(lcActions) << "a figure was left out of the document:" << core::errorText(std::current_exception());
        }
        if (p) out.insert(keys[i], std::move(*p));
    }
    co_return out;
}

}  // namespace app::pdf
