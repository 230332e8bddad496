#pragma once
// Pictures loaded from a network address (a signed photo address), kept in memory by their storage key: the
// address changes at every signing, the picture behind the key does not. A download is bounded in time and size
// and a decode in memory, so a hostile or broken body can neither stall nor exhaust the application.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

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

    // The picture of the storage key: from memory, else downloaded from url and decoded. Throws core::Error when
    // the download fails, the body is too large or is not a picture that can be decoded within the limits.
    static QCoro::Task<QImage> load(QString key, QUrl url);
    // The picture in memory for the key, if any.
    [[nodiscard]] static std::optional<QImage> cached(const QString& key);
    // Decodes a body within the limits (longer side scaled down to kMaxSide); a null image when it cannot.
    [[nodiscard]] static QImage decode(const QByteArray& bytes);
    // Forgets every picture (the user signed out).
    static void clear();
};

}  // namespace app
