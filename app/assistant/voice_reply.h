#pragma once
// What the server answers to a spoken turn and at the end of an English free talk, read leniently: a missing
// field is empty, a list of the wrong kind is no list.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct VoiceTurnReply {
    QString heard;   // what the server recognised; empty when it heard nothing
    QString reply;   // Орви's answer
    QString audio;   // the answer's speech, Base64 MP3; empty when there is none
    // The time each stage took, in milliseconds; none when the reply carries no "ms".
    struct Timing {
        double stt = 0;
        double llm = 0;
        double tts = 0;
    };
    std::optional<Timing> ms;

    static VoiceTurnReply fromJson(const QJsonObject& o);
    // "распознавание 1.2 с · ответ 0.8 с · голос 0.5 с" (a decimal point, whatever the locale); empty without
    // "ms".
    [[nodiscard]] QString timingLine() const;
};

struct TalkFeedback {
    struct Mistake {
        QString said;
        QString correct;
        QString note;
    };
    struct Word {
        QString word;
        QString translation;
    };
    QStringList good;
    QList<Mistake> mistakes;
    QList<Word> words;
    QString next;

    static TalkFeedback fromJson(const QJsonObject& o);
};

// The minutes a talk of this many whole seconds counts as: rounded up (61 s is 2 minutes, 60 s is 1).
int talkMinutes(qint64 seconds);

}  // namespace app
