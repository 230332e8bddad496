/*
 * Warnings and debug output stay off by default; only critical messages pass.
 */
#include "app/organiser/organiser_log.h"

namespace app {

Q_LOGGING_CATEGORY(lcOrganiser, "kelvora.organiser", QtCriticalMsg)

}  // namespace app
