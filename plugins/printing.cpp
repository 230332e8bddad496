#include "plugins/printing.h"

#include "core/error.h"
#include "engine/engine.h"
#include "plugins/platform_plugins.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

namespace plugins {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcPrinting, "kelvora.plugins.printing", QtCriticalMsg)

// Loads the print-support library at the first print and keeps it (never unloaded: print support's statics
// outlive any safe point for that). A library that fails to load is not tried again.
class LibraryPrinting : public Printing {
public:
    explicit LibraryPrinting(QString path) : library_(std::move(path)) {}

    QCoro::Task<bool> print(QWidget* parent, QString jobName,
                            std::function<void(QPagedPaintDevice& device)> paint) override {
        Printing* impl = loaded();
        if (!impl) throw core::Error(QStringLiteral("Печать недоступна на этом компьютере"));
        const bool printed = co_await impl->print(parent, std::move(jobName), std::move(paint));
        co_return printed;
    }

private:
    Printing* loaded() {
        if (!impl_ && !failed_) {
            PrintingCreate create = nullptr;
            if (library_.load()) create = reinterpret_cast<PrintingCreate>(library_.resolve(kPrintingCreateEntry));
            if (create) impl_.reset(create());
            failed_ = !impl_;
            if (failed_) qCWarning(lcPrinting) << "the printing library did not load:" << library_.errorString();
        }
        return impl_.get();
    }

    QLibrary library_;
    std::unique_ptr<Printing> impl_;
    bool failed_ = false;
};

}  // namespace

void registerPrinting(engine::PluginRegistrar* registrar) {
    const QString appLibrary = registrar->engine()->project().appLibraryPath;
    const QString path = QFileInfo(appLibrary).dir().filePath(QString::fromLatin1(kPrintingLibrary));
    registrar->publish(std::static_pointer_cast<void>(std::make_shared<LibraryPrinting>(path)));
}

}  // namespace plugins
