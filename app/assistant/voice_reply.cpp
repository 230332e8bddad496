/*
 * Turns the server's JSON for a spoken turn and for an English talk's feedback into plain structs,
 * reading each field by key so that a missing or mistyped value becomes an empty string or is
 * skipped. It also formats a turn's stage timings and rounds a talk's length to minutes.
 */
#include "app/assistant/voice_reply.h"

#include <QJsonArray>

namespace app {

namespace {

QString textOf(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }

}  // namespace

VoiceTurnReply VoiceTurnReply::fromJson(const QJsonObject& o) {
    VoiceTurnReply r;
    r.heard = textOf(o, "heard");
    r.reply = textOf(o, "reply");
    r.audio = textOf(o, "audio");
    // Timing is set only when "ms" is an object; inside it a missing stage reads as 0.
    if (o.value(QLatin1String("ms")).isObject()) {
        const QJsonObject ms = o.value(QLatin1String("ms")).toObject();
        r.ms = Timing{ms.value(QLatin1String("stt")).toDouble(), ms.value(QLatin1String("llm")).toDouble(),
                      ms.value(QLatin1String("tts")).toDouble()};
    }
    return r;
}

QString VoiceTurnReply::timingLine() const {
    if (!ms) return {};
    // Milliseconds to seconds with one decimal: 1234 gives "1.2".
    const auto sec = [](double v) { return QString::number(v / 1000.0, 'f', 1); };
    return QStringLiteral("распознавание %1 с · ответ %2 с · голос %3 с").arg(sec(ms->stt), sec(ms->llm), sec(ms->tts));
}

TalkFeedback TalkFeedback::fromJson(const QJsonObject& o) {
    TalkFeedback f;
    // A "good" that is not an array gives no entries, and non-string entries are skipped.
    for (const QJsonValue& v : o.value(QLatin1String("good")).toArray())
        if (v.isString()) f.good.append(v.toString());
    for (const QJsonValue& v : o.value(QLatin1String("mistakes")).toArray()) {
        const QJsonObject m = v.toObject();
        // A non-object entry converts to an empty object and is skipped; an object with only some
        // keys keeps empty strings for the rest.
        if (!m.isEmpty()) f.mistakes.append({textOf(m, "said"), textOf(m, "correct"), textOf(m, "note")});
    }
    for (const QJsonValue& v : o.value(QLatin1String("words")).toArray()) {
        const QJsonObject w = v.toObject();
        if (!w.isEmpty()) f.words.append({textOf(w, "word"), textOf(w, "translation")});
    }
    f.next = textOf(o, "next");
    return f;
}

// Integer division rounds up after adding 59: 61 s gives 120 / 60 = 2, 60 s gives 119 / 60 = 1;
// zero or less gives 0.
int talkMinutes(qint64 seconds) { return seconds <= 0 ? 0 : int((seconds + 59) / 60); }

}  // namespace app
