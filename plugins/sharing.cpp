#include "plugins/sharing.h"

#include "core/error.h"
#include "plugins/platform_plugins.h"
#include "plugins/url_launcher.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace plugins {
namespace {

// The desktop has no share sheet: a text goes to the clipboard, a file to its default application (through the
// URL-launching plugin, as every local file the application opens).
class DesktopSharing : public Sharing {
public:
    QCoro::Task<Outcome> shareText(QString text, QString /*subject*/) override {
        QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::clipboard()
                                    : nullptr;
        if (!clipboard) throw core::Error(QStringLiteral("Буфер обмена недоступен"));
        clipboard->setText(text);
        co_return Outcome::Copied;
    }

    QCoro::Task<Outcome> shareFile(QString path, QString /*mime*/, QString /*subject*/) override {
        const QFileInfo file(path);
        if (!file.isFile()) throw core::Error(QStringLiteral("Файл «%1» не найден").arg(file.fileName()));
        const std::shared_ptr<UrlLauncher> launcher = urlLauncher();
        if (!launcher || !launcher->launch(QUrl::fromLocalFile(file.absoluteFilePath())))
            throw core::Error(QStringLiteral("Не удалось открыть файл «%1»").arg(file.fileName()));
        co_return Outcome::Opened;
    }
};

}  // namespace

void registerSharing(engine::PluginRegistrar* registrar) {
    registrar->publish(std::static_pointer_cast<void>(std::make_shared<DesktopSharing>()));
}

}  // namespace plugins
