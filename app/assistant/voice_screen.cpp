#include "app/assistant/voice_screen.h"

namespace app {

struct VoiceScreen::Impl {};

VoiceScreen::VoiceScreen(std::optional<Recording>, std::optional<Folder>, std::shared_ptr<ChatConversation>,
                         std::optional<QString>, QWidget* parent)
    : QWidget(parent), d(new Impl) {}
VoiceScreen::~VoiceScreen() { delete d; }

}  // namespace app
