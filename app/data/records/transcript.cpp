/*
 * Reads segments rows, in which all four fields are required, and folds an ordered list of
 * segments into speaker turns.
 */
#include "app/data/records/transcript.h"

#include "core/json.h"

namespace app {

using namespace core::json;

Segment Segment::fromMap(const QJsonObject& m) {
    Segment s;
    s.id = reqInt(m, QStringLiteral("id"));
    s.speaker = static_cast<int>(reqInt(m, QStringLiteral("speaker")));
    s.startMs = reqInt(m, QStringLiteral("start_ms"));
    s.text = reqString(m, QStringLiteral("text"));
    return s;
}

QList<Turn> groupTurns(const QList<Segment>& segments) {
    QList<Turn> turns;
    for (const auto& s : segments) {
        // Only neighbours merge: speakers 1, 1, 2, 1 give three turns, and each turn keeps the
        // start time of its first segment.
        if (!turns.isEmpty() && turns.last().speaker == s.speaker)
            turns.last().texts.append(s.text);
        else
            turns.append(Turn{s.speaker, s.startMs, QStringList{s.text}});
    }
    return turns;
}

}  // namespace app
