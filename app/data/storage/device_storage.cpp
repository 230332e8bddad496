#include "app/data/storage/device_storage.h"

#include "app/data/log.h"
#include "app/data/storage/local_files.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <climits>
#include <cmath>

namespace app {

namespace {

const QString kKeepDaysKey = QStringLiteral("audio_keep_days");
constexpr int kDefaultKeepDays = 30;
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kGiB = kMiB * 1024;

// Only Linux measures the volume. An invalid or unready volume, or a negative figure, gives none,
// as does every other platform.
std::optional<qint64> platformFreeBytes(const QString& folder) {
#ifdef Q_OS_LINUX
    const QStorageInfo volume(folder);
    if (!volume.isValid() || !volume.isReady()) return std::nullopt;
    const qint64 free = volume.bytesAvailable();
    if (free < 0) return std::nullopt;
    return free;
#else
    Q_UNUSED(folder);
    return std::nullopt;
#endif
}

// The query lives in a function-local static, so a replacement installed by setVolumeQuery is the
// one every later freeBytes call runs.
DeviceStorage::VolumeQuery& volumeQuery() {
    static DeviceStorage::VolumeQuery query = platformFreeBytes;
    return query;
}

}  // namespace

// An empty function cannot be called, so it is swapped for platformFreeBytes instead of being
// stored.
void DeviceStorage::setVolumeQuery(VolumeQuery query) { volumeQuery() = query ? std::move(query) : platformFreeBytes; }

core::Observable<int>& DeviceStorage::keepDays() {
    static core::Observable<int> v(kDefaultKeepDays);
    return v;
}

QCoro::Task<> DeviceStorage::load() {
    // A stored value of another type reads as missing.
    const auto stored = core::Preferences::instance().integer(kKeepDaysKey);
    // The stored integer is clamped into int range before narrowing. For example, 5000000000
    // becomes INT_MAX, and a negative value stays negative, which means no limit.
    keepDays().set(stored ? static_cast<int>(std::clamp<qint64>(*stored, INT_MIN, INT_MAX)) : kDefaultKeepDays);
    co_return;
}

QCoro::Task<> DeviceStorage::setKeepDays(int days) {
    keepDays().set(days);
    core::Preferences::instance().set(kKeepDaysKey, days);
    co_return;
}

QCoro::Task<qint64> DeviceStorage::usedBytes() {
    QString folder;
    try {
        folder = co_await LocalFiles::dir();
    } catch (...) {
        qCWarning(lcStorage) << "used space not counted:" << core::errorText(std::current_exception());
        co_return 0;
    }
    qint64 total = 0;
    // Hidden files count, but links and subfolders do not, so audio kept in nested folders adds
    // nothing to the total.
    const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& fi : entries) {
        if (!fi.isFile()) continue;
        total += fi.size();
    }
    co_return total;
}

QCoro::Task<std::optional<qint64>> DeviceStorage::freeBytes() {
    QString folder;
    try {
        folder = co_await LocalFiles::dir();
    } catch (...) {
        qCWarning(lcStorage) << "free space not read:" << core::errorText(std::current_exception());
        co_return std::nullopt;
    }
    co_return volumeQuery()(folder);
}

QString DeviceStorage::fmt(qint64 bytes) {
    // Below 1 GiB the value is rounded to whole MiB: 1572864 bytes is 1.5 MiB, which gives "2 МБ".
    // From 1073741824 bytes on it is one decimal of GiB, so that value gives "1.0 ГБ".
    if (bytes < kGiB) return QString::number(std::llround(double(bytes) / double(kMiB))) + QStringLiteral(" МБ");
    // QString::number never uses the locale: the separator is always a point.
    return QString::number(double(bytes) / double(kGiB), 'f', 1) + QStringLiteral(" ГБ");
}

QCoro::Task<qint64> DeviceStorage::cleanup(QList<Recording> recordings, std::optional<int> days) {
    const int keep = days ? *days : keepDays().value();
    if (keep < 0) co_return 0;
    // With keep 30 the cutoff is now minus 2592000 seconds. With keep 0 every ready recording made
    // up to now qualifies.
    const QDateTime cutoff = core::now().addSecs(-qint64(keep) * 24 * 3600);

    QStringList paths;
    for (const Recording& r : recordings) {
        if (r.status != QLatin1String("ready") || !r.recordedAt.isValid() || r.recordedAt > cutoff) continue;
        if (r.localAudio && !r.localAudio->isEmpty()) paths << *r.localAudio;
        for (const auto& v : r.marks) {
            const QJsonObject m = v.toObject();
            if (m.value(QStringLiteral("type")).toString() != QLatin1String("photo")) continue;
            // Only photos that carry a storage key are removed. Those without a key have not
            // reached the server, and their local file is the only copy.
            if (!m.value(QStringLiteral("key")).isString()) continue;
            const QJsonValue path = m.value(QStringLiteral("path"));
            if (path.isString() && !path.toString().isEmpty()) paths << path.toString();
        }
    }
    if (paths.isEmpty()) co_return 0;

    const QStringList folders = co_await LocalFiles::ownFolders();
    // Without a known recordings folder no path can be proven to lie inside it, so nothing is
    // deleted.
    if (folders.isEmpty()) co_return 0;
    qint64 freed = 0;
    for (const QString& path : paths) {
        if (!LocalFiles::isOwnFile(path, folders)) {
            if (QFileInfo::exists(path)) qCWarning(lcStorage) << "not deleting a file outside the recordings folder";
            continue;
        }
        const QFileInfo fi(path);
        // The size is read before the removal, since afterwards there is no file left to measure.
        freed += fi.size();
        if (!QFile::remove(fi.absoluteFilePath())) qCWarning(lcStorage) << "could not delete an old recording file";
    }
    co_return freed;
}

}  // namespace app
