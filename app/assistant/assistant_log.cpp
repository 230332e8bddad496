/*
 * Defines the two logging categories the header declares; both show only critical messages unless
 * the rules enable more.
 */
#include "app/assistant/assistant_log.h"

namespace app {

Q_LOGGING_CATEGORY(lcAssistant, "kelvora.assistant", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcVoice, "kelvora.voice", QtCriticalMsg)

}  // namespace app
