#pragma once
// Printing pages that the application paints itself. The print dialog and the printer come from Qt's print
// support, which only this plugin's implementation links: a library of its own beside the application library,
// loaded at the first print, so that a start of the program never loads print support.
#include "engine/plugin_registry.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QPagedPaintDevice;
class QWidget;

namespace plugins {

class Printing {
public:
    static constexpr const char* kName = "printing";
    virtual ~Printing() = default;
    // Asks for a printer (the system's print dialog, over parent's window) and, unless the user cancels, lets
    // paint draw every page onto it (an A4 page set up without margins) and sends the job. False when cancelled;
    // throws core::Error when printing failed or paint reported a failure by throwing.
    virtual QCoro::Task<bool> print(QWidget* parent, QString jobName,
                                    std::function<void(QPagedPaintDevice& device)> paint) = 0;
};

inline std::shared_ptr<Printing> printing() { return engine::PluginRegistry::instance().get<Printing>(); }

// The implementation's library, without its platform suffix, and its one entry (the caller owns what it makes).
inline constexpr const char* kPrintingLibrary = "printing";
inline constexpr const char* kPrintingCreateEntry = "kelvora_printing_create";
using PrintingCreate = Printing* (*)();

}  // namespace plugins
