#pragma once
#include <QUrl>
#include <memory>

namespace engine { class PluginRegistrar; }

namespace plugins {

// Opens an address with the desktop's default handler; a local file (file: URL) opens in its default program.
class UrlLauncher {
public:
    static constexpr const char* kName = "url_launcher";
    virtual ~UrlLauncher() = default;
    virtual bool launch(const QUrl& url) = 0;
};

std::shared_ptr<UrlLauncher> urlLauncher();
void registerUrlLauncher(engine::PluginRegistrar* registrar);

}  // namespace plugins
