#include "app/startup.h"

#include "app/data/repo/repo.h"
#include "backend/client.h"
#include "core/config.h"
#include "core/error.h"

#include <memory>

namespace app {

// Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own.
Q_LOGGING_CATEGORY(lcStartup, "kelvora.startup", QtCriticalMsg)

namespace {

std::unique_ptr<backend::Client>& theClient() {
    static std::unique_ptr<backend::Client> client;
    return client;
}

}  // namespace

QCoro::Task<> startBackend() {
    auto& client = theClient();
    if (!client) {
        const auto& cfg = core::config();
        try {
            client = std::make_unique<backend::Client>(cfg.backendUrl, cfg.anonKey);
        } catch (const core::Error& e) {
            // A build whose backend address would carry tokens in the clear gets no client: the login screen shows
            // and nothing is sent.
            qCCritical(lcStartup) << "backend client not started:" << e.message();
            co_return;
        }
        Repo::setClient(client.get());
    }
    co_await client->auth().initialize();
}

bool hasSession() { return Repo::hasClient() && Repo::sb().auth().currentSession().has_value(); }

}  // namespace app
