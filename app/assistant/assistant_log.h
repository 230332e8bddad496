#pragma once
// The assistant's logging categories: the chat ("kelvora.assistant") and the voice, dictation and spoken
// conversation alike ("kelvora.voice"). Silent unless switched on with QT_LOGGING_RULES: the application writes no
// log of its own, but a failure the assistant absorbs must still be findable.
#include <QLoggingCategory>

namespace app {

Q_DECLARE_LOGGING_CATEGORY(lcAssistant)  // kelvora.assistant
Q_DECLARE_LOGGING_CATEGORY(lcVoice)      // kelvora.voice

}  // namespace app
