#pragma once
// One ready recording of three hours as the backend holds it: a lecture with a long Russian title, 3,000 transcript
// segments of four speakers, a summary with 40 key points of every kind, sections, ten board figures, events,
// explanations, decisions and open questions, and the recording's tasks. The rows are the same on every call, so
// tests, the screenshot tool and the benchmarks see one recording.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace fakes {

class FakeBackend;

struct LongRecording {
    static constexpr int kSegments = 3000;
    static constexpr int kSpeakers = 4;
    static constexpr int kDurationSec = 3 * 60 * 60;
    static constexpr int kKeyPoints = 40;
    static constexpr int kFigures = 10;

    // The `recordings` row: status "ready", mode "lecture", no shelf, no local audio.
    QJsonObject recording;
    // The `summaries` row.
    QJsonObject summary;
    // The `segments` rows in order ("idx" from 0, "start_ms" rising to just under three hours).
    QJsonArray segments;
    // The `tasks` rows of the recording.
    QJsonArray tasks;
};

// The rows for the user's recording with the given id. Other lengths than three hours (for benchmarks that follow
// the growth) keep the summary and speak at the same pace: a thousand segments an hour.
LongRecording longRecording(const QString& userId, const QString& id = QStringLiteral("rec-three-hours"), int hours = 3);

// Puts the rows into the backend (as the service role); the recording's id.
QString seedLongRecording(FakeBackend& backend, const QString& userId,
                          const QString& id = QStringLiteral("rec-three-hours"), int hours = 3);

}  // namespace fakes
