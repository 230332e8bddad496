#pragma once
// The chat with Орви as a page of its own, opened by its route with the ids of its scope: a shelf is found among
// the loaded shelves; a recording is read from its row (at once when it is the one open in the desktop centre
// pane), and until the row is there the page waits.
#include "app/assistant/chat_screen.h"
#include "app/data/repo/repo.h"
#include "kit/navigator.h"

#include <QPointer>
#include <optional>

class QVBoxLayout;

namespace app {

class ChatPage : public kit::Page {
    Q_OBJECT
public:
    ChatPage(std::optional<QString> recordingId, std::optional<QString> folderId, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& recordingId() const { return recordingId_; }
    [[nodiscard]] const std::optional<QString>& folderId() const { return folderId_; }
    // None while the recording's row is awaited.
    [[nodiscard]] ChatScreen* screen() const { return screen_; }

private:
    void showChat(ChatScreen* screen);

    std::optional<QString> recordingId_;
    std::optional<QString> folderId_;
    QVBoxLayout* box_;
    QWidget* waiting_ = nullptr;
    QPointer<ChatScreen> screen_;
    QPointer<LiveSubscription> stream_;
};

}  // namespace app
