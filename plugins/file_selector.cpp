#include "plugins/file_selector.h"

#include "engine/plugin_registry.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace plugins {
namespace {

QString filterText(const QList<FileTypeGroup>& types) {
    QStringList filters;
    for (const auto& g : types) {
        QStringList globs;
        for (const auto& e : g.extensions) globs << QStringLiteral("*.") + e;
        filters << QStringLiteral("%1 (%2)").arg(g.label, globs.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

// Non-blocking dialogs (open(), never exec()), so the event loop and the screens keep running. They are deleted
// after their answer, not on close: a dialog that deletes itself on close is gone before its finished() reaches
// the queued resumption of the awaiting coroutine, which then never comes.
class DialogFileSelector : public FileSelector {
public:
    QCoro::Task<std::optional<QStringList>> openFiles(OpenFileOptions options) override {
        QPointer<QFileDialog> dlg = new QFileDialog(QApplication::activeWindow(), options.title);
        dlg->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        if (!options.types.isEmpty()) dlg->setNameFilter(filterText(options.types));
        dlg->open();
        const int result = co_await qCoro(dlg.data(), &QDialog::finished);
        if (!dlg) co_return std::nullopt;
        dlg->deleteLater();
        const QStringList files = dlg->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
        co_return files;
    }

    QCoro::Task<std::optional<QString>> saveFile(SaveFileOptions options) override {
        QPointer<QFileDialog> dlg = new QFileDialog(QApplication::activeWindow(), options.title);
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        if (!options.types.isEmpty()) dlg->setNameFilter(filterText(options.types));
        dlg->selectFile(options.suggestedName);
        if (!options.defaultSuffix.isEmpty()) dlg->setDefaultSuffix(options.defaultSuffix);
        dlg->open();
        const int result = co_await qCoro(dlg.data(), &QDialog::finished);
        if (!dlg) co_return std::nullopt;
        dlg->deleteLater();
        const QStringList files = dlg->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
        co_return files.constFirst();
    }
};

}  // namespace

void registerFileSelector(engine::PluginRegistrar* registrar) {
    registrar->publish(std::static_pointer_cast<void>(std::make_shared<DialogFileSelector>()));
}

}  // namespace plugins
