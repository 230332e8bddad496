// The routes into the assistant.
#include "app/assistant/assistant_log.h"
#include "app/assistant/chat_page.h"
#include "app/assistant/voice_screen.h"
#include "app/routes/routes.h"
#include "core/error.h"

namespace app::routes {

void openChat(QWidget* from, const ChatScope& scope) { show(from, new ChatPage(scope.recordingId, scope.folderId)); }

// Opens the voice screen in its talk mode over the window, with no recording or folder.
void openFreeTalk(QWidget* from, std::function<void()> onClosed) {
    auto* page = new VoiceScreen(std::nullopt, std::nullopt, nullptr, QStringLiteral("talk"));
    // With from as the receiver, the callback is dropped if from is destroyed first. An exception
    // thrown by onClosed is logged rather than let out of the slot.
    QObject::connect(page, &kit::Page::closed, from, [onClosed = std::move(onClosed)](const QVariant&) {
        if (!onClosed) return;
        try {
            onClosed();
        } catch (...) {
            qCWarning(lcAssistant) << "after the free talk:" << core::errorText(std::current_exception());
        }
    });
    showOverWindow(from, page);
}

}  // namespace app::routes
