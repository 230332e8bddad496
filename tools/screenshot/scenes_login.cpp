// The login screen: at start (the e-mail field has the keyboard), while the code request runs (the button shows
// its indicator alone), and when the start-up refused the backend address (the error under the field).
#include "app/data/repo/repo.h"
#include "app/login/login_screen.h"
#include "backend/client.h"
#include "core/config.h"
#include "kit/button.h"
#include "kit/field.h"
#include "tools/screenshot/scene_registry.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QTcpServer>
#include <memory>

namespace {

QWidget* login() {
    app::Repo::setClient(nullptr);
    return new app::LoginScreen;
}

void typeAndSend(QWidget* view) {
    auto* screen = static_cast<app::LoginScreen*>(view);
    screen->state().email->lineEdit()->setText(QStringLiteral("anna@example.com"));
    screen->mainButton()->click();
}

// A backend that takes the connection and never answers: the request stays under way while the picture is taken.
// Both live as long as the application, which deletes them before it goes.
void silentBackend() {
    static backend::Client* client = nullptr;
    if (!client) {
        auto* server = new QTcpServer(qApp);
        server->listen(QHostAddress::LocalHost);
        backend::ClientOptions options;
        options.store = std::make_unique<backend::MemorySessionStore>();
        client = new backend::Client(QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort()),
                                     QStringLiteral("screenshot-anon-key"), std::move(options));
        client->setParent(qApp);
    }
    app::Repo::setClient(client);
}

QWidget* loginBusy() {
    silentBackend();
    return new app::LoginScreen;
}

QWidget* loginRefused() {
    app::Repo::setClient(nullptr);
    core::mutableConfig().backendUrl = QStringLiteral("http://203.0.113.7:8000");
    return new app::LoginScreen;
}

// Reached by Tab: the main button shows it has the keyboard, in the colour drawn on it.
void focusMainButton(QWidget* view) {
    static_cast<app::LoginScreen*>(view)->mainButton()->setFocus(Qt::TabFocusReason);
}

SHOT_SCENE(login, {.build = login});
SHOT_SCENE(login_keyboard, {.build = login, .after = focusMainButton});
SHOT_SCENE(login_busy, {.build = loginBusy, .after = typeAndSend});
SHOT_SCENE(login_refused, {.build = loginRefused, .after = typeAndSend});

}  // namespace
