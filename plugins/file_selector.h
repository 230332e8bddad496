#pragma once
#include "engine/plugin_registry.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace plugins {

struct FileTypeGroup {
    QString label;           // "Аудио"
    QStringList extensions;  // without the dot: "mp3", "m4a"
};

struct OpenFileOptions {
    QString title;
    QList<FileTypeGroup> types;
    bool multiple = false;
};

struct SaveFileOptions {
    QString title;
    QString suggestedName;
    QList<FileTypeGroup> types;
    // Appended by the dialog to a typed name without a suffix ("pdf", no dot), so that its own question before
    // replacing a file covers the final name; empty: none.
    QString defaultSuffix;
};

// The desktop's open and save dialogs. None means the user cancelled.
class FileSelector {
public:
    static constexpr const char* kName = "file_selector";
    virtual ~FileSelector() = default;
    virtual QCoro::Task<std::optional<QStringList>> openFiles(OpenFileOptions options) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(SaveFileOptions options) = 0;
};

// The registered implementation (a fake under tests); none before the host has registered it.
inline std::shared_ptr<FileSelector> fileSelector() { return engine::PluginRegistry::instance().get<FileSelector>(); }
void registerFileSelector(engine::PluginRegistrar* registrar);

}  // namespace plugins
