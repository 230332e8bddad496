#pragma once
// A stand-in for the meeting browser's debugging endpoint on loopback, for what a real browser will not do on
// demand: a target list that names any address, page sockets that answer Runtime.evaluate with what the test
// says, hold a reply back, or close as soon as a request arrives. Like the browser it announces its port and its
// browser endpoint in the profile folder of the launch it gives.
#include "app/data/meeting/meeting_link.h"
#include "fakes/http_front.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testing {

class FakeDevtools {
public:
    // How a page answers one expression: a value ("result.result.value"), or none to hold the reply back.
    using Answer = std::function<std::optional<QJsonValue>(const QString& expression)>;

    FakeDevtools() {
        port = front.listen();
        if (port == 0) qFatal("the fake debugging endpoint cannot listen");
        front.addHandler(QStringLiteral("/json/list"), [this](fakes::Exchange& x) {
            ++listRequests;
            x.json(200, targets);
        });
        front.addHandler(QStringLiteral("/json/version"), [this](fakes::Exchange& x) {
            ++versionRequests;
            x.json(200, QJsonObject{{"Browser", "Chrome/156.0"}, {"webSocketDebuggerUrl", browserSocket}});
        });
        browserSocket = QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(browserPath);
        announce(QStringLiteral("%1\n%2\n").arg(port).arg(browserPath));
        front.addWebSocket(QStringLiteral("/devtools/page/1"), [this](std::unique_ptr<QWebSocket> ws) {
            QWebSocket* socket = ws.release();
            socket->setParent(&front);
            ++sockets;
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString& text) {
                const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
                const int id = request.value(QStringLiteral("id")).toInt();
                const QString expression =
                    request.value(QStringLiteral("params")).toObject().value(QStringLiteral("expression")).toString();
                expressions << expression;
                if (closeOnRequest) {
                    socket->close();
                    return;
                }
                const std::optional<QJsonValue> value =
                    answer ? answer(expression) : std::optional<QJsonValue>(QJsonValue(QJsonValue::Null));
                if (value)
                    reply(socket, id, *value);
                else
                    held.push_back({socket, id});
            });
        });
    }

    // The launch whose profile folder names this endpoint, as the browser started on it would.
    [[nodiscard]] app::MeetingLink::TestLaunch launch() const { return {profile.path(), {}}; }
    // Writes what the browser writes into its profile once it listens: its port and its browser endpoint.
    void announce(const QString& text) const {
        QFile f(QDir(profile.path()).filePath(QStringLiteral("DevToolsActivePort")));
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) qFatal("the port file cannot be written");
    }

    // The address of the page socket this endpoint serves.
    [[nodiscard]] QString pageSocket() const { return QStringLiteral("ws://127.0.0.1:%1/devtools/page/1").arg(port); }

    // Lists one page with the given debugger address.
    void listPage(const QString& debuggerUrl, const QString& url = QStringLiteral("https://meet.example.org/r")) {
        targets = QJsonArray{QJsonObject{{"type", "page"}, {"url", url}, {"webSocketDebuggerUrl", debuggerUrl}}};
    }

    // Sends the replies held back so far, each with the value given.
    void release(const QJsonValue& value) {
        for (const auto& [socket, id] : std::exchange(held, {}))
            if (socket) reply(socket, id, value);
    }

    static void reply(QWebSocket* socket, int id, const QJsonValue& value) {
        const QJsonObject inner{{"type", value.isString() ? "string" : "object"}, {"value", value}};
        const QJsonObject message{{"id", id}, {"result", QJsonObject{{"result", inner}}}};
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // A probe's answer as the page's script gives it: JSON text.
    static QJsonValue probeText(const QStringList& speaking, const QStringList& all, const QString& me) {
        const QJsonObject o{{"sp", QJsonArray::fromStringList(speaking)}, {"all", QJsonArray::fromStringList(all)}, {"me", me}};
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

    fakes::HttpFront front;
    quint16 port = 0;
    QTemporaryDir profile;
    QString browserPath = QStringLiteral("/devtools/browser/6d3f0c1e-2b7a-4e4e-9a51-0d8c1f2e7b40");
    // What /json/version names as the browser's endpoint.
    QString browserSocket;
    int versionRequests = 0;
    QJsonArray targets;
    Answer answer;
    bool closeOnRequest = false;
    std::vector<std::pair<QPointer<QWebSocket>, int>> held;
    QStringList expressions;
    int listRequests = 0;
    int sockets = 0;
};

}  // namespace testing
