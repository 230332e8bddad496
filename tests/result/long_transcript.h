#pragma once
// The three-hour lecture of the fake backend's fixture as the segments the application reads, so the tab tests,
// the transcript benchmark and the screenshots see the same text as the result view's tests and benchmark.
#include "app/data/records/transcript.h"
#include "fakes/long_recording.h"

#include <QList>

namespace testing {

// The fixture's first `segments` segments (all 3,000 by default).
inline QList<app::Segment> longTranscript(int segments = fakes::LongRecording::kSegments) {
    const QJsonArray rows = fakes::longRecording(QStringLiteral("user")).segments;
    QList<app::Segment> out;
    out.reserve(segments);
    for (int i = 0; i < segments && i < rows.size(); ++i) out.append(app::Segment::fromMap(rows[i].toObject()));
    return out;
}

}  // namespace testing
