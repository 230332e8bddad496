/*
 * Reads a recordings row into Recording and answers three questions about it: whether processing
 * is still under way, how many photo marks wait for upload, and which name to show for a speaker.
 * Mode, status and stage pass through pooled, so many rows share one copy of each value, and both
 * times are turned into local time.
 */
#include "app/data/records/recording.h"

#include "app/data/records/local_time.h"
#include "app/data/records/row_reading.h"
#include "core/json.h"

namespace app {

using namespace core::json;
using namespace records;

Recording Recording::fromMap(const QJsonObject& m) {
    Recording r;
    r.id = reqString(m, QStringLiteral("id"));
    r.title = stringOr(m, QStringLiteral("title"), QStringLiteral("Новая запись"));
    // The fallback mode depends on the source: a row with source "call" and no mode reads as
    // "call", any other row as "meeting"; the comparison is exact, so "Call" gives "meeting".
    const bool fromCall = m.value(QStringLiteral("source")) == QJsonValue(QStringLiteral("call"));
    r.mode = pooled(stringOr(m, QStringLiteral("mode"), fromCall ? QStringLiteral("call") : QStringLiteral("meeting")));
    r.status = pooled(stringOr(m, QStringLiteral("status"), QStringLiteral("uploading")));
    r.stage = pooled(optString(m, QStringLiteral("stage")));
    r.error = optString(m, QStringLiteral("error"));
    r.localAudio = optString(m, QStringLiteral("local_audio"));
    r.audioPath = optString(m, QStringLiteral("audio_path"));
    r.durationSec = optInt(m, QStringLiteral("duration_sec"));
    r.speakerNames = objectOr(m, QStringLiteral("speaker_names"));
    r.folderId = optString(m, QStringLiteral("folder_id"));
    r.suggestedFolderId = optString(m, QStringLiteral("suggested_folder_id"));
    r.favorite = boolOr(m, QStringLiteral("favorite"), false);
    // recorded_at is required, so a row without it fails as a whole.
    r.recordedAt = localTime(reqDateTime(m, QStringLiteral("recorded_at"), Zone::AsWritten));
    r.processedAt = optLocalTime(m, QStringLiteral("processed_at"));
    r.marks = mapsOnly(arrayOr(m, QStringLiteral("marks")));
    return r;
}

bool Recording::inProgress() const {
    return status == QLatin1String("uploading") || status == QLatin1String("queued") ||
           status == QLatin1String("processing");
}

int Recording::pendingPhotos() const {
    int n = 0;
    for (const auto& v : marks) {
        const auto mark = v.toObject();
        // A mark counts when its device path is present and its storage key is not; a null key
        // counts as absent too.
        if (mark.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("photo")) &&
            !absent(mark.value(QStringLiteral("path"))) && absent(mark.value(QStringLiteral("key"))))
            ++n;
    }
    return n;
}

QString Recording::speakerName(int i) const {
    const auto v = speakerNames.value(QString::number(i));
    if (!absent(v)) {
        const QString name = textForm(v);
        if (!name.trimmed().isEmpty()) return name;
    }
    return QStringLiteral("Спикер %1").arg(i);
}

}  // namespace app
