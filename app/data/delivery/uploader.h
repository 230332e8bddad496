#pragma once
// Sends a recording's audio to the backend's storage with the tus resumable-upload protocol, chunk by chunk from
// disk, remembers where each upload lives across restarts, retries with growing waits and finally marks the
// recording row as queued for processing.
#include "app/data/records/recording.h"
#include "core/observable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

struct UploadState {
    double progress = 0.0;
    // The user-facing text of the last failure.
    std::optional<QString> error;

    bool operator==(const UploadState& o) const { return progress == o.progress && error == o.error; }
};

using UploadStates = QMap<QString, UploadState>;

class Uploader {
public:
    Uploader() = delete;

    // Progress and last error per recording id; every change publishes a fresh map.
    static core::Observable<UploadStates>& state();

    // Uploads the file for the recording, with up to five attempts; never throws. A second call for the same
    // recording while its upload runs does nothing.
    static QCoro::Task<> start(QString recordingId, QString path);
    // Restarts the uploads of the recordings still "uploading" whose file is on this device; not waited for.
    static void resumePending(const QList<Recording>& recordings);

    [[nodiscard]] static bool isRunning(const QString& recordingId);

    // The largest piece sent in one request.
    static constexpr qint64 kChunkBytes = 6 * 1024 * 1024;
};

}  // namespace app
