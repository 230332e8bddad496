#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace backend {

// What a reply may hold at most, by what its endpoint can send. Past its cap a reply is refused as soon as that is
// known (announced or not) and never read whole: a hostile or broken server cannot fill the memory.
namespace limits {
// Session, one-time code and storage answers; resumable-upload answers; the update feed.
constexpr qint64 kSmall = 256 * 1024;
// Texts of the API server (an answer, a transcript of speech, counts, a link).
constexpr qint64 kText = 1024 * 1024;
// Lists made by the API server (preparation items, users).
constexpr qint64 kList = 4 * 1024 * 1024;
// A spoken reply: a few minutes of MP3 as base64, with its texts.
constexpr qint64 kAudio = 8 * 1024 * 1024;
// REST rows and remote procedures: a whole list of recordings with their marks and timelines.
constexpr qint64 kRows = 12 * 1024 * 1024;
}  // namespace limits

// The text of a refused reply.
QString tooLargeText();

struct Reply {
    int status = 0;  // 0: no HTTP answer at all
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QString errorString;
    bool timedOut = false;
    // The body ran past the cap it was sent with: it was not read, and status is 0.
    bool tooLarge = false;
    // A large JSON body is decoded while it is received, off the UI thread; json() then gives that.
    std::optional<QJsonValue> decoded;

    [[nodiscard]] bool answered() const { return status != 0; }
    [[nodiscard]] bool success() const { return status >= 200 && status < 300; }
    [[nodiscard]] QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    // The body as JSON; an undefined value when it does not parse.
    [[nodiscard]] QJsonValue json() const;
};

// One HTTP exchange with a total deadline: when the time passes first the request is aborted and the reply
// reports timedOut, whatever arrives later is dropped. A body past maxBytes (announced or as it arrives) aborts
// the exchange and the reply reports tooLarge. A JSON body above a few hundred kilobytes is decoded on a worker
// thread before the reply is handed back.
QCoro::Task<Reply> send(QNetworkAccessManager* nam, QByteArray verb, QNetworkRequest request, QByteArray body,
                        std::chrono::milliseconds deadline, qint64 maxBytes);

// The body as JSON (an object or a list), decoded on a worker thread when it is large; undefined otherwise.
QCoro::Task<QJsonValue> decodeJson(QByteArray body);

// Whether a base address may carry tokens: HTTPS, or plain HTTP to this machine only.
bool isSecureOrLoopback(const QUrl& url);

}  // namespace backend
