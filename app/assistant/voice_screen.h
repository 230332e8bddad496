#pragma once
// The spoken conversation with Орви: listen to one utterance, send the turn, play the answer, listen again.
// Opened from a chat (its turns join that chat's conversation) or, with english = "talk", as the English free
// talk, where Орви speaks first and closing the page asks for feedback.
#include "app/assistant/chat_history.h"
#include "app/data/records/models.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace app {

class VoiceScreen : public QWidget {
    Q_OBJECT
public:
    // history: the opener's conversation, shared; none gives the page a list of its own.
    VoiceScreen(std::optional<Recording> recording, std::optional<Folder> folder,
                std::shared_ptr<ChatConversation> history, std::optional<QString> english = std::nullopt,
                QWidget* parent = nullptr);
    ~VoiceScreen() override;

private:
    struct Impl;
    Impl* d;
};

}  // namespace app
