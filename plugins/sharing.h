#pragma once
// Handing a text or a file to another program. Where the platform has no share sheet (Linux), a text goes to the
// clipboard and a file is opened with the default application; the caller tells the user which happened.
#include "engine/plugin_registry.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace plugins {

class Sharing {
public:
    static constexpr const char* kName = "sharing";
    enum class Outcome {
        Shared,  // a share sheet took it
        Copied,  // the text is on the clipboard
        Opened,  // the file was opened with the default application
    };
    virtual ~Sharing() = default;
    // Throws core::Error when nothing could take it.
    virtual QCoro::Task<Outcome> shareText(QString text, QString subject) = 0;
    // A file of the application's own (a PDF in a private folder); mime as "application/pdf".
    virtual QCoro::Task<Outcome> shareFile(QString path, QString mime, QString subject) = 0;
};

inline std::shared_ptr<Sharing> sharing() { return engine::PluginRegistry::instance().get<Sharing>(); }

}  // namespace plugins
