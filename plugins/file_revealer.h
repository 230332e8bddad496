#pragma once
// Showing a local file where it lies: the desktop's file manager with the file selected, else its folder opened.
// Part of the URL-launching plugin (a folder handed to the desktop is one more local address it opens), so the
// host registers it with that plugin, in that plugin's place of the fixed order.
#include "engine/plugin_registry.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace plugins {

class FileRevealer {
public:
    static constexpr const char* kName = "file_revealer";
    virtual ~FileRevealer() = default;
    // False when neither could be shown (no file manager and a folder opener that failed), so the caller can name
    // the path instead.
    virtual QCoro::Task<bool> reveal(QString path) = 0;
};

// Reveals the file with the registered implementation, kept alive while it works; false when none is registered.
QCoro::Task<bool> revealFile(QString path);
// Publishes the desktop's own revealer; the URL-launching plugin's registration calls it.
void registerFileRevealer();

}  // namespace plugins
