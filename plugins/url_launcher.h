#pragma once
#include "engine/plugin_registry.h"

#include <QUrl>
#include <memory>

namespace plugins {

// Opens an address with the desktop's default handler; a local file (file: URL) opens in its default program.
class UrlLauncher {
public:
    static constexpr const char* kName = "url_launcher";
    virtual ~UrlLauncher() = default;
    virtual bool launch(const QUrl& url) = 0;
};

// The registered implementation (a fake under tests); none before the host has registered it.
inline std::shared_ptr<UrlLauncher> urlLauncher() { return engine::PluginRegistry::instance().get<UrlLauncher>(); }
void registerUrlLauncher(engine::PluginRegistrar* registrar);

}  // namespace plugins
