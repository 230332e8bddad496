#pragma once
// The backend client's logging category, kelvora.backend: silent unless switched on with QT_LOGGING_RULES. Only
// failure texts go here, never a token or a code.
#include <QLoggingCategory>

namespace backend {

Q_DECLARE_LOGGING_CATEGORY(lcBackend)

}  // namespace backend
