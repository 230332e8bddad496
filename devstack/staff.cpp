/*
 * Adds one HTTP route that writes an outgoing support message for an account, checking the method,
 * the anonymous key, the e-mail and the text in that order.
 */
#include "staff.h"

#include <QJsonDocument>

namespace {

QJsonObject message(const QString& text) { return QJsonObject{{QStringLiteral("message"), text}}; }

}  // namespace

void mountStaffReplies(fakes::FakeServer& server) {
    fakes::FakeBackend& backend = server.backend();
    server.http().addHandler(QStringLiteral("/dev/support/reply"), [&backend](fakes::Exchange& ex) {
        if (ex.method != "POST") return ex.json(405, message(QStringLiteral("POST only")));
        // The header is compared byte for byte with the key encoded as UTF-8.
        if (ex.header("apikey") != backend.anonKey().toUtf8()) return ex.json(401, message(QStringLiteral("Invalid API key")));
        const QJsonObject body = QJsonDocument::fromJson(ex.body).object();
        const QString email = body.value(QStringLiteral("email")).toString().trimmed();
        const QString text = body.value(QStringLiteral("text")).toString();
        // The e-mail is trimmed before the lookup; an empty one skips the lookup and fails as
        // unknown with 404.
        const QString uid = email.isEmpty() ? QString() : backend.userId(email);
        if (uid.isEmpty()) return ex.json(404, message(QStringLiteral("no account with that e-mail")));
        // Whitespace-only text is refused, though a non-empty text is stored untrimmed.
        if (text.trimmed().isEmpty()) return ex.json(422, message(QStringLiteral("the reply has no text")));
        const QJsonObject row = backend.insertRow(QStringLiteral("support_messages"),
                                                  QJsonObject{{QStringLiteral("user_id"), uid},
                                                              {QStringLiteral("direction"), QStringLiteral("out")},
                                                              {QStringLiteral("text"), text},
                                                              {QStringLiteral("read_at"), QJsonValue()}});
        // The reply is the inserted row as the backend returned it, with status 201.
        ex.json(201, row);
    });
}
