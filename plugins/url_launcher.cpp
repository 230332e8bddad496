#include "plugins/url_launcher.h"

#include "engine/plugin_registry.h"
#include "plugins/file_revealer.h"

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
    // Showing a file in its folder hands a local address to the desktop too: it comes with this plugin.
    registerFileRevealer();
}

}  // namespace plugins
