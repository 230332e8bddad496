#pragma once
// Access rights the platform grants the user's programs (the microphone).
#include "engine/plugin_registry.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace plugins {

class Permissions {
public:
    static constexpr const char* kName = "permissions";
    virtual ~Permissions() = default;
    // Whether the program may use the microphone, asking the user where the platform asks.
    virtual QCoro::Task<bool> requestMicrophone() = 0;
};

inline std::shared_ptr<Permissions> permissions() { return engine::PluginRegistry::instance().get<Permissions>(); }

}  // namespace plugins
