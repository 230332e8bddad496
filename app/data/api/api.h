#pragma once
#include "backend/transport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// A failure's text with its first "Exception: " taken out, as the screens show the API's failures.
QString withoutExceptionPrefix(QString text);

// The client of the application API server. Stateless: the access token is read from the backend client's
// session at each call. Every failure is a core::Error whose text is "Exception: " followed by its message: the
// reply's "detail" or "Ошибка сервера <status>", or the network failure.
class Api {
public:
    // GET: 30 s in all; POST: 300 s in all. A reply after the deadline is dropped. A reply longer than maxBytes
    // (by default what a text answer needs; a spoken reply and the lists get more) fails without being read whole.
    static QCoro::Task<QJsonObject> get(QString path, qint64 maxBytes = backend::limits::kText);
    static QCoro::Task<QJsonObject> post(QString path, QJsonObject body, qint64 maxBytes = backend::limits::kText);

    static QCoro::Task<QString> chat(std::optional<QString> recordingId, std::optional<QString> folderId, QString question,
                                     QJsonArray history);
    static QCoro::Task<QString> voiceStt(QString audioBase64, QString lang = QStringLiteral("ru"));

    struct VoiceTurn {
        std::optional<QJsonValue> english;  // the English-practice mode, only when given
        QString audio;                      // base64 WAV; empty when there is no audio
        std::optional<QString> text;
        QString lang = QStringLiteral("ru");
        QJsonArray history;
        std::optional<QString> recordingId;
        std::optional<QString> folderId;
        bool practice = false;
    };
    static QCoro::Task<QJsonObject> voiceTurn(VoiceTurn turn);
    static QCoro::Task<QJsonObject> voiceEnd(QString folderId, QJsonArray history);
    static QCoro::Task<QJsonObject> englishFinish(QJsonArray history, qint64 seconds);
    static QCoro::Task<QJsonArray> prepare(QString kind, std::optional<QString> recordingId, std::optional<QString> folderId,
                                           QString tickets, int count);
    static QCoro::Task<QJsonObject> resummarize(QString recordingId, QString mode);
    static QCoro::Task<QJsonObject> spacesLearn(QString recordingId);
    // The address of the account's calendar feed: the one it has, or a new one that replaces it (the old one stops
    // working).
    enum class CalendarLink { Current, Reset };
    static QCoro::Task<QString> calendarLink(CalendarLink which = CalendarLink::Current);
    static QCoro::Task<QJsonObject> support(QString text, QString device);
    static QCoro::Task<QJsonObject> adminStats();
    static QCoro::Task<QJsonArray> adminUsers(QString query);

    // The search text as a query component: UTF-8, percent-encoded, a space as "+".
    static QString encodeQuery(const QString& text);
    // Tests shorten the deadlines.
    static void setDeadlines(std::chrono::milliseconds get, std::chrono::milliseconds post);
};

}  // namespace app
