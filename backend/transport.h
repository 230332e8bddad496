#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace backend {

struct Reply {
    int status = 0;  // 0: no HTTP answer at all
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QString errorString;
    bool timedOut = false;

    [[nodiscard]] bool answered() const { return status != 0; }
    [[nodiscard]] bool success() const { return status >= 200 && status < 300; }
    [[nodiscard]] QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    // The body as JSON; an undefined value when it does not parse.
    [[nodiscard]] QJsonValue json() const;
};

// One HTTP exchange with a total deadline: when the time passes first the request is aborted and the reply
// reports timedOut, whatever arrives later is dropped.
QCoro::Task<Reply> send(QNetworkAccessManager* nam, QByteArray verb, QNetworkRequest request, QByteArray body,
                        std::chrono::milliseconds deadline);

// Whether a base address may carry tokens: HTTPS, or plain HTTP to this machine only.
bool isSecureOrLoopback(const QUrl& url);

}  // namespace backend
