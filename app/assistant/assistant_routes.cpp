// The routes into the assistant.
#include "app/assistant/chat_page.h"
#include "app/shell/routes.h"

namespace app::routes {

void openChat(QWidget* from, const ChatScope& scope) { show(from, new ChatPage(scope.recordingId, scope.folderId)); }

}  // namespace app::routes
