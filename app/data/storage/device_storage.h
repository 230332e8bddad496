#pragma once
// The audio retention setting, the space the recordings folder takes, and the clean-up of old local audio.
#include "app/data/records/recording.h"
#include "core/observable.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

class DeviceStorage {
public:
    DeviceStorage() = delete;

    // Days that local audio of a finished recording is kept; 30 until loaded, negative = without limit.
    static core::Observable<int>& keepDays();

    // Reads "audio_keep_days" into keepDays (30 when missing or not a number). Never fails: start-up awaits it.
    static QCoro::Task<> load();
    // Publishes the value, then stores it; throws core::Error when the preferences cannot be written.
    static QCoro::Task<> setKeepDays(int days);

    // Bytes held by the plain files directly in the recordings folder; 0 when it cannot be listed.
    static QCoro::Task<qint64> usedBytes();
    // Free bytes on the volume that holds the recordings folder, or none when that cannot be measured (on
    // Linux the volume is asked; elsewhere the figure is unknown and the low-space checks stand aside).
    static QCoro::Task<std::optional<qint64>> freeBytes();
    // The platform's measure of the free bytes on the volume holding a folder. Tests install their own figure;
    // an empty function puts the platform's back.
    using VolumeQuery = std::function<std::optional<qint64>(const QString& folder)>;
    static void setVolumeQuery(VolumeQuery query);

    // "<n> МБ" below 1 GiB (halves away from zero), else "<x.y> ГБ" with a point whatever the locale.
    static QString fmt(qint64 bytes);

    // Deletes the local audio and the uploaded photos of "ready" recordings made no later than now − days (the
    // given days, else keepDays) and answers the bytes freed. Only plain files inside the recordings folder are
    // touched, whatever paths the rows name: the rows come from the backend and are shared by every device of
    // the account. One file's failure never stops the others.
    static QCoro::Task<qint64> cleanup(QList<Recording> recordings, std::optional<int> days = std::nullopt);
};

}  // namespace app
