#pragma once
// The board photos of a PDF: fetched all at once before the layout, each bounded in time and size, and kept
// encoded at a size fit for print, so ten photos do not hold ten decoded pictures in memory.
#include "app/data/records/summary.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QUrl>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace app::pdf {

struct Picture {
    QByteArray encoded;  // JPEG, or PNG for a picture with transparency
    QSize size;
};
// By storage key.
using Pictures = QHash<QString, Picture>;

// Pictures are kept no larger than this on their longer side.
inline constexpr int kPictureSide = 1600;
// A fetch (its address and its body) that has not ended after this long is given up.
inline constexpr int kFetchTimeoutMs = 20000;

// The body at url with status 200, or none; given up after limit (the injectable clock's wait) even while bytes
// still arrive.
QCoro::Task<std::optional<QByteArray>> download(QUrl url, std::chrono::milliseconds limit);

// Where the bodies of the figures come from: by default the photo storage (a signed address each, fetched within
// the time limit); a tool that renders fixtures without a backend installs its own. Empty: the storage again.
using PictureSource = std::function<QCoro::Task<std::optional<QByteArray>>(QString key)>;
void setPictureSource(PictureSource source);

// The pictures of every figure with a key, fetched in parallel; a figure without an address, answered with a
// status other than 200, timed out or not a picture is left out without a message.
QCoro::Task<Pictures> fetchPictures(QList<Figure> figures);

// A body made fit for print (longer side at most kPictureSide, re-encoded only when scaled); none when the body is
// not a picture that decodes within the limits.
std::optional<Picture> preparePicture(const QByteArray& body);
QImage decodePicture(const Picture& picture);

}  // namespace app::pdf
