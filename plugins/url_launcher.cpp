#include "plugins/url_launcher.h"

#include "engine/plugin_registry.h"

#include <QDesktopServices>

namespace plugins {
namespace {
class DesktopUrlLauncher : public UrlLauncher {
public:
    bool launch(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};
}  // namespace

void registerUrlLauncher(engine::PluginRegistrar* registrar) {
    registrar->publish(std::static_pointer_cast<void>(std::make_shared<DesktopUrlLauncher>()));
}

}  // namespace plugins
