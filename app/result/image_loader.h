#pragma once
// Pictures loaded from a network address (a signed photo address), kept in memory by their storage key: the
// address changes at every signing, the picture behind the key does not. A download is bounded in time and size
// and a decode in memory, so a hostile or broken body can neither stall nor exhaust the application.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// The size a picture is decoded to: within box (its proportions kept), or covering it (cover); never larger than
// its own pixels nor than ImageLoader::kMaxSide on a side. An empty box is kMaxSide on both sides.
struct ImageFit {
    QSize box;
    bool cover = false;
};

class ImageLoader {
public:
    ImageLoader() = delete;

    // A body larger than this is refused (announced by Content-Length or found while it arrives).
    static constexpr qint64 kMaxBytes = 20LL * 1024 * 1024;
    // No single decode may allocate more (QImageReader's allocation limit, in megabytes).
    static constexpr int kAllocationLimitMb = 256;
    // Pictures are decoded no larger than this on their longer side: more than the viewer needs to zoom in.
    static constexpr int kMaxSide = 4096;
    // A download that stalls this long is given up.
    static constexpr int kTransferTimeoutMs = 30000;
    // Bodies from this size on are decoded off the UI thread.
    static constexpr qint64 kDecodeAsideFrom = 256 * 1024;
    // What the memory cache may hold, in kilobytes of decoded pixels.
    static constexpr qint64 kCacheKb = 96 * 1024;

    using Fit = ImageFit;

    // The picture of the storage key at fit: from memory, else downloaded from url and decoded. Throws core::Error
    // when the download fails, the body is too large or is not a picture that can be decoded within the limits.
    static QCoro::Task<QImage> load(QString key, QUrl url, Fit fit = {});
    // The picture in memory for the key at fit, if any; without a fit, at any.
    [[nodiscard]] static std::optional<QImage> cached(const QString& key, std::optional<Fit> fit = std::nullopt);
    // Decodes a body within the limits at fit; a null image when it cannot. A PNG is read a row at a time into
    // the smaller picture, so a large photo never lies decoded whole in memory.
    [[nodiscard]] static QImage decode(const QByteArray& bytes, Fit fit = {});
    // The size a picture of size decodes to at fit.
    [[nodiscard]] static QSize decodedSize(QSize size, Fit fit);
    // Forgets every picture (the user signed out).
    static void clear();
};

}  // namespace app
