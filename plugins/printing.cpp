#include "plugins/printing.h"

#include "core/error.h"
#include "plugins/lazy_library.h"
#include "plugins/platform_plugins.h"

namespace plugins {
namespace {

// Loads the print-support library at the first print and keeps it.
class LibraryPrinting : public Printing {
public:
    explicit LibraryPrinting(QString path) : create_(std::move(path), kPrintingCreateEntry) {}

    QCoro::Task<bool> print(QWidget* parent, QString jobName,
                            std::function<void(QPagedPaintDevice& device)> paint) override {
        Printing* impl = loaded();
        if (!impl) throw core::Error(QStringLiteral("Печать недоступна на этом компьютере"));
        const bool printed = co_await impl->print(parent, std::move(jobName), std::move(paint));
        co_return printed;
    }

private:
    Printing* loaded() {
        if (!impl_)
            if (const auto create = reinterpret_cast<PrintingCreate>(create_.get())) impl_.reset(create());
        return impl_.get();
    }

    LibraryEntry create_;
    std::unique_ptr<Printing> impl_;
};

}  // namespace

void registerPrinting(engine::PluginRegistrar* registrar) {
    registrar->publish(std::static_pointer_cast<void>(
        std::make_shared<LibraryPrinting>(libraryBesideApp(registrar, kPrintingLibrary))));
}

}  // namespace plugins
