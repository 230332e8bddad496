/*
 * Defines both result logging categories; by default only critical messages pass.
 */
#include "app/result/result_log.h"

namespace app {

Q_LOGGING_CATEGORY(lcReady, "kelvora.result", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcActions, "kelvora.result.actions", QtCriticalMsg)

}  // namespace app
